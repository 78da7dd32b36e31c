/*
 * Keeps a list of the live volume popups so CloseAll and Current can find them; each popup adds
 * itself on construction and removes itself on destruction. ShowVolumeDlg creates, places and
 * shows one on the heap. Closing goes through Close, which hides and destroys the window once, and
 * OnFinalMessage hands the object over for later deletion. Slider moves and wheel steps both end
 * in SetVolume, which fires an asynchronous EventVolumeChange.
 */
#include "plugin/dialogs/SetVolumeDlg.h"

#include <algorithm>
#include <vector>

#include "platform/os/Log.h"
#include "platform/ui/SApplication.h"
#include "platform/ui/SwndDispatch.h"
#include "platform/ui/controls/SSliderBar.h"
#include "plugin/app/AppEvents.h"
#include "plugin/app/ResNames.h"

namespace {

std::vector<CSetVolumeDlg*>& OpenPopups() {
    static std::vector<CSetVolumeDlg*> popups;
    return popups;
}

}  // namespace

// The starting volume is clamped to 0..100, so 150 opens at 100.
CSetVolumeDlg::CSetVolumeDlg(int volume) : SHostWnd(res::layout::XML_SET_VOLUME), m_volume(std::clamp(volume, 0, 100)) {
    // Shown over its button as a menu is, whatever the desktop's manager
    // would do with a managed window.
    ModifyHostStyle(qv::ui::HostStyle_PopupMenu, 0);
    OpenPopups().push_back(this);
}

CSetVolumeDlg::~CSetVolumeDlg() { std::erase(OpenPopups(), this); }

BOOL CSetVolumeDlg::ShowVolumeDlg(const qv::ui::CPoint* anchor, int volume) {
    auto* popup = new CSetVolumeDlg(volume);
    if (!popup->Create(nullptr)) {
        QV_LOGE("the volume popup was not created");
        // Creation failed, so no window will bring a final message and the popup is deleted here.
        delete popup;
        return FALSE;
    }
    if (anchor) {
        const qv::ui::CRect rc = popup->GetScreenRect();
        // Example: anchor (500, 400) and a 40x160 popup give a top left corner of (480, 240).
        popup->MoveWindow(anchor->x - rc.Width() / 2, anchor->y - rc.Height(), rc.Width(), rc.Height());
    } else {
        qv::ui::SApplication* app = qv::ui::SApplication::getSingletonPtr();
        qv::ui::SHostWnd* main = app ? app->GetMainWnd() : nullptr;
        popup->CenterWindow(main ? main->GetHwnd() : nullptr);
    }
    popup->ShowWindow(SW_SHOWNORMAL);
    popup->SetForegroundWindow();
    // A click anywhere comes to the popup, with or without a window manager
    // that would move the activation.
    popup->HoldPointer(true);
    return TRUE;
}

void CSetVolumeDlg::CloseAll() {
    // A copy is walked so that changes to the list while windows are destroyed do not disturb the
    // loop.
    const std::vector<CSetVolumeDlg*> open = OpenPopups();
    for (CSetVolumeDlg* popup : open)
        if (popup->IsWindow()) popup->DestroyWindow();
}

CSetVolumeDlg* CSetVolumeDlg::Current() {
    for (CSetVolumeDlg* popup : OpenPopups())
        if (popup->IsWindow()) return popup;
    return nullptr;
}

BOOL CSetVolumeDlg::ProcessWindowMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    result = 0;
    switch (msg) {
    case WM_INITDIALOG:
        OnInitDialog();
        return TRUE;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN: {
        // Outside: it closes, and the click is used up here.
        qv::ui::CPoint at(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        ClientToScreen(at);
        // A click inside the popup goes on to the normal handling.
        if (GetScreenRect().PtInRect(at)) break;
        PostMessage(WM_CLOSE);
        return TRUE;
    }
    case WM_MOUSEWHEEL:
        // Without the slider the wheel goes on to the normal handling.
        if (!m_slider) break;
        // Only the sign of the wheel delta counts: each wheel message moves the volume by one.
        OnMouseWheel(static_cast<short>(HIWORD(wParam)));
        return TRUE;
    case WM_ACTIVATE:
        // A click elsewhere or a switch to another window.
        if (LOWORD(wParam) == WA_INACTIVE) PostMessage(WM_CLOSE);
        break;
    case WM_CLOSE:
        Close();
        return TRUE;
    case WM_DESTROY:
        // The slider goes with the window; clearing it keeps later wheel messages away from it.
        m_slider = nullptr;
        if (qv::ui::SApplication* app = qv::ui::SApplication::getSingletonPtr(); app && m_keyFilter)
            app->RemoveMessageFilter(m_keyFilter);
        m_keyFilter = 0;
        break;
    default:
        break;
    }
    return SHostWnd::ProcessWindowMessage(hwnd, msg, wParam, lParam, result);
}

BOOL CSetVolumeDlg::_HandleEvent(qv::ui::EventArgs* e) {
    if (e->GetID() == qv::ui::EVT_CMD && e->nameFrom == u"btn_close") {
        Close();
        return TRUE;
    }
    if (auto* moved = qv::ui::EventCast<qv::ui::EventSliderPos>(e); moved && e->nameFrom == u"slider_sound_volume") {
        SetVolume(moved->nPos);
        return TRUE;
    }
    return FALSE;
}

void CSetVolumeDlg::WatchSwitchKeys() {
    qv::ui::SApplication* app = qv::ui::SApplication::getSingletonPtr();
    // At most one filter is installed per popup.
    if (!app || m_keyFilter) return;
    m_keyFilter = app->AddMessageFilter([this](qv::os::MSG& msg) {
        if (msg.message != WM_KEYDOWN && msg.message != WM_KEYUP) return false;
        // Alt's state is tracked from its own key messages, so a Tab pressed while Alt is held
        // closes the popup.
        if (msg.wParam == VK_MENU) m_altDown = msg.message == WM_KEYDOWN;
        else if (msg.message == WM_KEYDOWN && msg.wParam == VK_TAB && m_altDown) PostMessage(WM_CLOSE);
        return false;
    });
}

void CSetVolumeDlg::OnInitDialog() {
    WatchSwitchKeys();
    m_slider = FindChildByName2<qv::ui::SSliderBar>(u"slider_sound_volume");
    if (!m_slider) return;
    m_slider->SetRange(0, 100);
    m_slider->SetValue(m_volume);
    m_slider->SetFocus();
}

void CSetVolumeDlg::OnMouseWheel(int delta) {
    const int volume = delta >= 0 ? m_volume + 1 : m_volume - 1;
    // At either end the wheel does nothing; at 100 a step up is dropped and no event is fired.
    if (volume < 0 || volume > 100) return;
    m_slider->SetValue(volume);
    SetVolume(volume);
}

void CSetVolumeDlg::SetVolume(int volume) {
    m_volume = volume;
    auto event = NewAppEvent<EventVolumeChange>();
    event->volume = volume;
    FireAppEventAsync(std::move(event));
}

void CSetVolumeDlg::Close() {
    // m_closing turns repeated requests into no-ops, such as the WM_CLOSE posted both by an
    // outside click and by the loss of activation.
    if (m_closing || !IsWindow()) return;
    m_closing = true;
    ShowWindow(SW_HIDE);
    DestroyWindow();
}

void CSetVolumeDlg::OnFinalMessage(HWND) {
    QV_TRACE("OnFinalMessage");
    // Deletion is left to the dispatch scope instead of being done while this window's message is
    // still being handled.
    qv::ui::DispatchScope::DeleteLater(this);
}
