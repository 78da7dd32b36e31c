/*
 * Shows either a bitmap from src, stretched over the client area, or one frame of its skin chosen
 * by iconIndex. A bitmap takes precedence over the skin.
 */
#include "platform/ui/controls/SImageWnd.h"

#include <algorithm>

#include "platform/ui/AttrParse.h"
#include "platform/ui/SApplication.h"
#include "platform/ui/SRenderTarget.h"
#include "platform/ui/SSkin.h"

namespace qv::ui {

std::span<const AttrRow> SImageWnd::AttrRows() {
    static constexpr AttrRow kRows[] = {
        AttrCall<&SImageWnd::SetSrcAttr>(u"src", AttrEffect::Relayout),
        AttrMember<&SImageWnd::m_iconIndex, 0>(u"iconIndex"),
    };
    return kRows;
}

HRESULT SImageWnd::SetSrcAttr(const SStringW& value, bool) {
    BitmapPtr image = LoadAttrImage(value);
    if (!image) return E_FAIL;
    m_image = std::move(image);
    return S_OK;
}

CSize SImageWnd::GetDesiredSize() {
    if (!m_image) return SWindow::GetDesiredSize();
    // E.g. a 16 by 16 image with padding 2 on each side wants 20 by 20.
    return CSize(m_image->Width() + m_padding.left + m_padding.right, m_image->Height() + m_padding.top + m_padding.bottom);
}

void SImageWnd::SetImage(BitmapPtr image) {
    m_image = std::move(image);
    RequestRelayout();
    Invalidate();
}

bool SImageWnd::SetIcon(int index) {
    ISkinObj* skin = GetSkin();
    // Without a skin any non-negative index is kept.
    if (index < 0 || (skin && index >= skin->GetStates())) return false;
    m_iconIndex = index;
    Invalidate();
    return true;
}

void SImageWnd::OnPaint(SRenderTarget& rt) {
    CRect rc = GetClientRect();
    if (m_image) {
        rt.DrawBitmapEx(rc, *m_image, CRect(CPoint(), m_image->Size()));
    } else if (ISkinObj* skin = GetSkin()) {
        // The index is clamped to the skin's last frame, e.g. index 5 with 3 frames draws frame 2.
        skin->Draw(rt, rc, std::min(m_iconIndex, std::max(0, skin->GetStates() - 1)));
    }
}

}  // namespace qv::ui
