/*
 * A top-most, non-activating popup host that shows one line of tip text and places itself next to
 * a control on screen. The layout name is global and guarded by a mutex. Each tip reads it when it
 * is constructed, so a change affects only tips created afterwards. SetText fills "txt_tip" and
 * resizes the window to fit. ShowBelow then places the window on the work area and shows it.
 */
#include "platform/ui/SToolTipWnd.h"

#include <algorithm>
#include <mutex>

#include "platform/os/Log.h"

namespace qv::ui {
namespace {

constexpr int kGapBelow = 4;  // between the control and the tip

std::mutex g_layoutLock;
SStringW g_layout = u"LAYOUT:XML_TOOLTIP";

}  // namespace

void SetToolTipLayout(const SStringW& layoutName) {
    std::lock_guard lock(g_layoutLock);
    g_layout = layoutName;
}

SStringW GetToolTipLayout() {
    std::lock_guard lock(g_layoutLock);
    return g_layout;
}

SToolTipWnd::SToolTipWnd() : SHostWnd(GetToolTipLayout()) {
    ModifyHostStyle(HostStyle_Popup | HostStyle_TopMost | HostStyle_ToolWindow | HostStyle_NoActivate | HostStyle_ToolTip,
                    0);
}

bool SToolTipWnd::Create() { return SHostWnd::Create() != nullptr; }

void SToolTipWnd::SetText(const SStringW& text) {
    m_text = text;
    SWindow* tip = FindChildByName(u"txt_tip");
    if (!tip) {
        QV_LOGE("tooltip layout without txt_tip");
        return;
    }
    tip->SetWindowText(text);
    SizeToContent();
}

void SToolTipWnd::ShowBelow(const SWindow& control, const SHostWnd& host) {
    if (!IsWindow()) return;
    // An empty tip hides the window instead of showing an empty one.
    if (m_text.IsEmpty()) {
        Hide();
        return;
    }
    CRect rc = control.GetWindowRect();
    CPoint at(rc.left, rc.bottom + kGapBelow);
    host.ClientToScreen(at);
    CRect own = GetScreenRect();
    CRect area = GetDisplayBackend().GetDisplayNear(CRect(at, own.Size())).work;
    // No room below: above the control instead.
    if (at.y + own.Height() > area.bottom) {
        CPoint above(rc.left, rc.top - kGapBelow - own.Height());
        host.ClientToScreen(above);
        at.y = above.y;
    }
    // Keeps the tip inside the work area horizontally. Example: right edge 1920, width 200, x 1800
    // becomes 1720. The max() stops a tip wider than the area from inverting the clamp range.
    at.x = std::clamp(at.x, area.left, std::max(area.left, area.right - own.Width()));
    at.y = std::max(at.y, area.top);
    SetWindowPos(CRect(at.x, at.y, at.x + own.Width(), at.y + own.Height()));
    ShowWindow(SW_SHOWNOACTIVATE);
}

}  // namespace qv::ui
