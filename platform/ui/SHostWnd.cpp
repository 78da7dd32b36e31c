/*
 * Runs a top-level host window that owns a native window, a render target and a tree of SWindow
 * children built from XML layout. Messages from the OS target go to WndProc, then through the
 * message hooks from newest to oldest, then to ProcessWindowMessage, which routes mouse and key
 * input to the hovered, captured or focused child. Invalidated areas build up in one dirty
 * rectangle, and a single posted UM_HOST_PAINT lays out, repaints and presents that area. The
 * active window of the thread lives in t_active and is kept in step by Activate, PassActivationOn
 * and TrackActivation. A window must be created before most calls take effect, and DestroyWindow
 * tears down in a fixed order that ends with OnFinalMessage.
 */
#include "platform/ui/SHostWnd.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>

#include "platform/os/Log.h"
#include "platform/os/MessageQueue.h"
#include "platform/ui/AttrParse.h"
#include "platform/ui/SApplication.h"
#include "platform/ui/SToolTipWnd.h"
#include "platform/ui/SwndDispatch.h"

namespace qv::ui {
namespace {

// The active window of each UI thread.
thread_local HWND t_active = nullptr;

// Resolves only hosts registered with the application, so a handle whose host has been destroyed
// gives null, as does a null handle or a missing application.
SHostWnd* FindHost(HWND hwnd) {
    SApplication* app = SApplication::getSingletonPtr();
    return app && hwnd ? app->FindHostWnd(hwnd) : nullptr;
}

}  // namespace

// The host acts as its own container, so children route their focus, capture, timer and
// invalidation requests back to this object.
SHostWnd::SHostWnd(const SStringW& layoutName) : m_layoutName(layoutName) { SetContainer(this); }

SHostWnd::~SHostWnd() {
    if (!m_hwnd) return;
    // By the time this destructor runs, a subclass's part of the object is gone, so the WM_DESTROY
    // sent below reaches only the SHostWnd handlers; this is logged when the window was created as
    // a derived type.
    if (m_createdAs && *m_createdAs != typeid(SHostWnd)) {
        int status = 0;
        // __cxa_demangle returns a malloc'd buffer, freed here with std::free; on failure it
        // returns null and the mangled name is logged instead.
        std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(m_createdAs->name(), nullptr, nullptr, &status),
                                                    std::free);
        QV_LOGE("%s ended while still a window: its maps miss WM_DESTROY", name ? name.get() : m_createdAs->name());
    }
    DestroyWindow();
}

// Destroys the window while the object is still whole, so derived handlers see WM_DESTROY, and
// only then deletes it.
void DestroyWindowFirst::operator()(SHostWnd* wnd) const {
    if (!wnd) return;
    if (wnd->IsWindow()) wnd->DestroyWindow();
    delete wnd;
}

// ---------------------------------------------------------------- creation

HWND SHostWnd::Create(HWND parent, int x, int y, int cx, int cy) {
    pugi::xml_document doc;
    SApplication* app = SApplication::getSingletonPtr();
    // With an empty layout name the document stays empty, first_child is null and a bare host is
    // created; a named layout that cannot be loaded fails with null.
    if (!m_layoutName.IsEmpty() && (!app || !app->LoadXmlResource(doc, m_layoutName, u"LAYOUT"))) {
        QV_LOGE("layout %s not found", m_layoutName.ToUtf8().c_str());
        return nullptr;
    }
    HWND hwnd = CreateFromNode(doc.first_child(), parent);
    // When either extent is positive, the window is placed at (x, y) with exactly the given
    // extents, overriding the layout's size.
    if (hwnd && (cx > 0 || cy > 0)) SetWindowPos(CRect(x, y, x + cx, y + cy));
    return hwnd;
}

HWND SHostWnd::CreateFromXml(const SStringW& xml, HWND parent) {
    pugi::xml_document doc;
    std::string utf8 = xml.ToUtf8();
    // pugixml parses the UTF-8 form; a parse failure returns null before any window exists.
    if (!doc.load_buffer(utf8.data(), utf8.size())) {
        QV_LOGE("bad layout XML");
        return nullptr;
    }
    return CreateFromNode(doc.first_child(), parent);
}

HWND SHostWnd::CreateFromNode(pugi::xml_node top, HWND parent) {
    // A second call returns the existing handle and ignores the new node.
    if (m_hwnd) return m_hwnd;
    m_hwnd = qv::os::CreateTarget([this](HWND, UINT msg, WPARAM wp, LPARAM lp) { return WndProc(msg, wp, lp); });
    if (!m_hwnd) return nullptr;
    m_native = GetDisplayBackend().CreateNativeWindow();
    m_native->SetInputTarget(m_hwnd);
    if (!m_imeEnabled) m_native->EnableIme(false);
    // Records the dynamic type for the destructor's check.
    m_createdAs = &typeid(*this);
    // Registration must come before any WM_* is sent, since FindHost and GetHostWnds only see
    // registered hosts.
    if (SApplication* app = SApplication::getSingletonPtr()) app->RegisterHostWnd(this);
    if (parent && parent != m_hwnd) SetOwnerWnd(parent);
    DispatchScope scope;
    if (top) {
        InitHostAttributes(top);
        // Children are read from a "root" child element when there is one, otherwise from the top
        // element itself; host attributes always come from the top.
        pugi::xml_node root = top.child("root");
        InitFromXml(root ? root : top);
    }
    m_native->SetTitle(m_title);
    if (SApplication* app = SApplication::getSingletonPtr(); app && !app->GetWindowIcon().empty())
        m_native->SetIcon(app->GetWindowIcon());
    m_native->SetStyle(m_style);
    // Remembered so that SizeToContent later resizes only hosts whose layout left an extent unset.
    m_contentSized = m_size.cx <= 0 || m_size.cy <= 0;
    if (m_size.cx <= 0 || m_size.cy <= 0) {
        // Content-sized host: as large as its children need.
        CSize desired = GetDesiredSize();
        // An unset extent takes the children's desired size, at least 1; for example, a width of 0
        // with a desired width of 0 becomes 1, and a set height stays as given.
        if (m_size.cx <= 0) m_size.cx = std::max(1, desired.cx);
        if (m_size.cy <= 0) m_size.cy = std::max(1, desired.cy);
    }
    m_native->SetRect(CRect(0, 0, m_size.cx, m_size.cy));
    ResizeClient(m_size);
    SendMessage(WM_CREATE, 0, 0);
    // A WM_CREATE handler may call DestroyWindow, which clears m_hwnd.
    if (!m_hwnd) return nullptr;  // destroyed by its own WM_CREATE
    // Sent last, once layout and size are final; SHostDialog::DoModal checks m_ended right after
    // Create to catch an EndDialog made here.
    SendMessage(WM_INITDIALOG, 0, 0);
    return m_hwnd;
}

void SHostWnd::InitHostAttributes(pugi::xml_node top) {
    // size is read first, then width and height each override a single axis when present.
    if (auto size = ParseSize(XmlText(XmlAttrNoCase(top, "size").value()))) m_size = *size;
    if (auto w = ParseInt(XmlText(XmlAttrNoCase(top, "width").value()))) m_size.cx = *w;
    if (auto h = ParseInt(XmlText(XmlAttrNoCase(top, "height").value()))) m_size.cy = *h;
    // The title is always replaced and becomes empty when the attribute is absent.
    m_title = XmlText(XmlAttrNoCase(top, "title").value());
    if (const char* name = XmlAttrNoCase(top, "name").value(); *name) SetName(XmlText(name));
    static constexpr struct {
        const char* attr;
        DWORD style;
    } kStyles[] = {{"popup", HostStyle_Popup},
                   {"topmost", HostStyle_TopMost},
                   {"toolWindow", HostStyle_ToolWindow},
                   {"noActivate", HostStyle_NoActivate},
                   {"hidden", HostStyle_Hidden}};
    for (const auto& s : kStyles) {
        pugi::xml_attribute a = XmlAttrNoCase(top, s.attr);
        if (!a) continue;
        // A present attribute sets the bit when its integer value is nonzero and clears it
        // otherwise, including when the value does not parse; an absent attribute leaves the
        // current bit.
        bool on = ParseInt(XmlText(a.value())).value_or(0) != 0;
        m_style = on ? (m_style | s.style) : (m_style & ~s.style);
    }
}

void SHostWnd::SetTitle(const SStringW& title) {
    m_title = title;
    if (m_native) m_native->SetTitle(m_title);
}

void SHostWnd::ModifyHostStyle(DWORD add, DWORD remove) {
    // remove is applied before add, so a bit named in both ends up set; the native window is not
    // touched when nothing changes.
    DWORD style = (m_style & ~remove) | add;
    if (style == m_style) return;
    m_style = style;
    if (m_native) m_native->SetStyle(m_style);
}

void SHostWnd::SizeToContent() {
    if (!m_native || !m_contentSized) return;
    DispatchScope scope;
    CSize desired = GetDesiredSize();
    CRect rc = m_native->GetRect();
    // Keeps the current top-left and resizes to the desired size, at least 1x1, then lays out the
    // children at once rather than waiting for the next paint.
    SetWindowPos(CRect(rc.left, rc.top, rc.left + std::max(1, desired.cx), rc.top + std::max(1, desired.cy)));
    UpdateLayout();
}

void SHostWnd::ResizeClient(CSize size) {
    m_size = size;
    // The render target is reallocated only when its dimensions differ; the whole client area is
    // then marked dirty.
    if (!m_rt || m_rt->Width() != size.cx || m_rt->Height() != size.cy) {
        m_rt = std::make_unique<SRenderTarget>(size.cx, size.cy);
    }
    Move(CRect(0, 0, size.cx, size.cy));
    m_relayoutPending = false;
    m_invalid = CRect(0, 0, size.cx, size.cy);
}

BOOL SHostWnd::DestroyWindow() {
    if (!m_hwnd) return FALSE;
    DispatchScope scope;
    HWND hwnd = m_hwnd;
    // Activation moves to the owner before teardown, while the owner link is still set.
    if (t_active == hwnd) PassActivationOn();
    // Sent while the handle, children and timers still exist, so handlers can still reach them.
    SendMessage(WM_DESTROY, 0, 0);
    qv::os::KillTimer(hwnd, kTimelineTimerId);
    qv::os::KillTimer(hwnd, kToolTipTimerId);
    if (m_toolTip) m_toolTip->DestroyWindow();
    m_toolTip.reset();
    for (auto& [nativeId, t] : m_swndTimers) qv::os::KillTimer(hwnd, nativeId);
    m_swndTimers.clear();
    m_timeline.clear();
    // These pointers would otherwise keep referring to children destroyed on the next line.
    m_focus = m_capture = m_hover = nullptr;
    while (SWindow* child = GetWindow(GSW_FIRSTCHILD)) child->SWindow::DestroyWindow();
    qv::os::DestroyTarget(hwnd);
    m_hwnd = nullptr;
    m_ownerWnd = nullptr;
    m_hooks.clear();
    m_native.reset();
    // After unregistering, FindHost no longer resolves this host, and it is cleared as the main
    // window if it was one.
    if (SApplication* app = SApplication::getSingletonPtr()) {
        app->UnregisterHostWnd(this);
        if (app->GetMainWnd() == this) app->SetMainWnd(nullptr);
    }
    // Receives the old handle, because m_hwnd is already null at this point.
    OnFinalMessage(hwnd);
    return TRUE;
}

// ---------------------------------------------------------------- messages

LRESULT SHostWnd::SendMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    // Before creation or after destruction this returns 0 without sending.
    if (!m_hwnd) return 0;
    return qv::os::SendMessage(m_hwnd, msg, wParam, lParam);
}

BOOL SHostWnd::PostMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!m_hwnd) return FALSE;
    return qv::os::PostMessage(m_hwnd, msg, wParam, lParam);
}

// Each message first passes framework-only handling here, then goes through the hook chain to the
// message maps.
LRESULT SHostWnd::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    DispatchScope scope;
    // The framework's own timers and repaints never reach the message maps.
    if (msg == WM_TIMER && wParam >= kFrameworkTimerBase) {
        OnTimerMessage(wParam);
        return 0;
    }
    if (msg == UM_HOST_PAINT) {
        // The flag is cleared before painting, so an invalidation made during the paint posts a
        // fresh paint message.
        m_paintPosted = false;
        UpdateWindow();
        return 0;
    }
    // The render target follows the size whatever the maps answer.
    if (msg == WM_SIZE && wParam != SIZE_MINIMIZED) ResizeClient(CSize(LOWORD(lParam), HIWORD(lParam)));
    // Runs before the hooks so they already see the updated active window.
    if (msg == WM_ACTIVATE) TrackActivation(wParam);
    return DispatchToHooks(m_hooks.size(), msg, wParam, lParam);
}

LRESULT SHostWnd::DispatchToHooks(size_t index, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Index counts the hooks not yet run; at 0 the message reaches the maps.
    if (index == 0) return DispatchToMaps(msg, wParam, lParam);
    // A hook may remove itself (or others) while it runs.
    std::shared_ptr<MessageHook> hook = m_hooks[index - 1].hook;
    MessageHookNext next = [this, index](UINT m, WPARAM w, LPARAM l) {
        // The index is clamped to the current size so removals during a hook never leave it past
        // the end of m_hooks.
        return DispatchToHooks(std::min(index - 1, m_hooks.size()), m, w, l);
    };
    return (*hook)(msg, wParam, lParam, next);
}

LRESULT SHostWnd::DispatchToMaps(UINT msg, WPARAM wParam, LPARAM lParam) {
    // Key, character and IME messages, and mouse messages up to the wheel, are recognised by
    // numeric ranges.
    const bool input = (msg >= WM_KEYDOWN && msg <= WM_IME_COMPOSITION) || (msg >= WM_MOUSEMOVE && msg <= WM_MOUSEWHEEL);
    const bool press = msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN || msg == WM_LBUTTONDBLCLK;
    if (!m_hwnd) return 0;
    // A host with input disabled swallows all input, and a press on it brings forward the modal
    // dialog that blocks it.
    if (input && !m_inputEnabled) {
        if (press) ActivateBlockingDialog();
        return 0;
    }
    // A click activates the window it lands in, as a window manager does on
    // its own; without one nothing else would tell the window that was
    // active (a box that closes when it loses the activation).
    if (press && !m_shownNoActivate && !(m_style & HostStyle_NoActivate) && !IsActiveWindow()) {
        Activate();
        // An activation handler may destroy this host, for example a popup that closes on
        // WM_ACTIVATE.
        if (!m_hwnd) return 0;
    }
    LRESULT result = 0;
    ProcessWindowMessage(m_hwnd, msg, wParam, lParam, result);
    return result;
}

std::uint64_t SHostWnd::AddMessageHook(MessageHook hook) {
    // An empty hook is rejected and 0 is returned.
    if (!hook) return 0;
    std::uint64_t token = m_nextHook++;
    m_hooks.push_back({token, std::make_shared<MessageHook>(std::move(hook))});
    return token;
}

bool SHostWnd::RemoveMessageHook(std::uint64_t token) {
    // Returns true only when an entry with that token existed.
    return std::erase_if(m_hooks, [token](const HookEntry& h) { return h.token == token; }) != 0;
}

BOOL SHostWnd::ProcessWindowMessage(HWND /*hwnd*/, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    result = 0;
    switch (msg) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        HideToolTip();
        // The click that closes a popup is used up by it, as under a capture.
        if (DeactivatePopupsElsewhere() || !m_hwnd) return TRUE;
        DispatchMouse(msg, wParam, CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
        return TRUE;
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
    case WM_MOUSEWHEEL:
        DispatchMouse(msg, wParam, CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
        return TRUE;
    case WM_MOUSELEAVE:
        UpdateHover(nullptr, {});
        return TRUE;
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
        // A result of 1 means the focused control took the key; SHostDialog relies on this to
        // decide whether Escape should close the dialog.
        result = DispatchKey(msg, wParam) ? 1 : 0;
        return TRUE;
    case WM_KILLFOCUS:
    case WM_ACTIVATE:
        // Key-ups of modifiers released in another window never come.
        if (msg == WM_KILLFOCUS || LOWORD(wParam) == WA_INACTIVE) m_modifiers = 0;
        // FALSE lets derived maps still handle activation and focus loss.
        return FALSE;
    case WM_IME_STARTCOMPOSITION:
        // When the IME is disabled, the start of a composition is reported as handled, which
        // suppresses it.
        return !m_imeEnabled;
    case WM_IME_COMPOSITION:
        if (!m_imeEnabled) return TRUE;
        // lParam points to a null-terminated UTF-16 string; a null lParam clears the composition.
        DispatchComposition(lParam ? SStringW(std::u16string(reinterpret_cast<const char16_t*>(lParam))) : SStringW());
        return TRUE;
    case WM_IME_ENDCOMPOSITION:
        if (!m_imeEnabled) return TRUE;
        DispatchComposition({});
        return TRUE;
    case WM_SIZE:  // the render target followed in WndProc
        return TRUE;
    case WM_CLOSE:
        // The default close destroys the window; SHostDialog handles WM_CLOSE itself and ends the
        // dialog instead.
        DestroyWindow();
        return TRUE;
    case WM_SYSCOMMAND:
        // As in Win32, the low four bits of the command value are masked off before comparing.
        switch (wParam & 0xFFF0) {
        case SC_MINIMIZE: ShowWindow(SW_SHOWMINIMIZED); return TRUE;
        case SC_MAXIMIZE: ShowWindow(SW_SHOWMAXIMIZED); return TRUE;
        case SC_RESTORE: ShowWindow(SW_RESTORE); return TRUE;
        case SC_CLOSE: SendMessage(WM_CLOSE); return TRUE;
        default: return FALSE;
        }
    default:
        return FALSE;
    }
}

// ---------------------------------------------------------------- input

void SHostWnd::UpdateHover(SWindow* target, CPoint pt) {
    // Repeating the same target does nothing, so the tooltip timer is not restarted on every mouse
    // move.
    if (target == m_hover) return;
    SWindow* old = m_hover;
    m_hover = target;
    HideToolTip();
    // The tooltip timer starts only for a target that has text; the old target is told it was left
    // before the new one is told it is hovered.
    if (target && !target->GetToolTipText().IsEmpty() && m_hwnd) qv::os::SetTimer(m_hwnd, kToolTipTimerId, kToolTipDelayMs);
    if (old) old->OnMouseLeave();
    if (target) target->OnMouseHover(pt);
}

void SHostWnd::DispatchMouse(UINT msg, WPARAM wParam, CPoint pt) {
    // While a child holds capture, it receives every mouse message, and hover is not updated.
    SWindow* target = m_capture;
    if (!target) {
        target = SwndFromPoint(pt);
        if (target && target->IsDisabled(true)) target = nullptr;
        UpdateHover(target, pt);
        // PressTarget may redirect a left press or double click to another window.
        if (msg == WM_LBUTTONDOWN || msg == WM_LBUTTONDBLCLK) target = PressTarget(target);
    }
    UpdateCursor(target);
    if (!target) return;
    UINT flags = static_cast<UINT>(wParam);
    switch (msg) {
    case WM_MOUSEMOVE: target->OnMouseMove(pt, flags); break;
    case WM_LBUTTONDOWN: target->OnLButtonDown(pt, flags); break;
    case WM_LBUTTONUP: target->OnLButtonUp(pt, flags); break;
    case WM_LBUTTONDBLCLK: target->OnLButtonDblClk(pt, flags); break;
    case WM_RBUTTONDOWN: target->OnRButtonDown(pt, flags); break;
    // The wheel delta is the signed high word of wParam.
    case WM_MOUSEWHEEL: target->OnMouseWheel(static_cast<short>(HIWORD(wParam)), pt); break;
    default: break;
    }
}

void SHostWnd::UpdateCursor(SWindow* target) {
    CursorId cursor = CursorId::Arrow;
    // The nearest window, from the target up through its ancestors, that defines a cursor decides
    // it; Arrow is used when none does.
    for (SWindow* w = target; w; w = w->GetParent()) {
        if (auto c = w->GetCursor()) {
            cursor = *c;
            break;
        }
    }
    // The native cursor is changed only when it differs from the last one shown.
    if (cursor == m_cursorShown || !m_native) return;
    m_cursorShown = cursor;
    m_native->SetCursor(cursor);
}

void SHostWnd::HoldPointer(bool hold) {
    if (m_native) m_native->HoldPointer(hold);
}

bool SHostWnd::BeginDesktopMove(CPoint screen) { return m_native && m_native->BeginDesktopMove(screen); }

void SHostWnd::EnableIme(bool enable) {
    if (enable == m_imeEnabled) return;
    m_imeEnabled = enable;
    // A composition under way ends for the focused control.
    if (!enable) DispatchComposition({});
    if (m_native) m_native->EnableIme(enable);
}

void SHostWnd::ShowToolTip() {
    // Killing the timer makes the delayed show happen once.
    if (m_hwnd) qv::os::KillTimer(m_hwnd, kToolTipTimerId);
    if (!m_hover || m_hover->GetToolTipText().IsEmpty()) return;
    if (!m_toolTip) {
        m_toolTip = std::make_unique<SToolTipWnd>();
        // The tooltip window is created on first use; if creation fails, it is tried again on the
        // next show.
        if (!m_toolTip->Create()) {
            m_toolTip.reset();
            return;
        }
    }
    m_toolTip->SetText(m_hover->GetToolTipText());
    m_toolTip->ShowBelow(*m_hover, *this);
}

void SHostWnd::HideToolTip() {
    if (m_hwnd) qv::os::KillTimer(m_hwnd, kToolTipTimerId);
    if (m_toolTip && m_toolTip->IsWindowVisible()) m_toolTip->Hide();
}

UINT SHostWnd::KeyFlags() const { return m_modifiers; }

void SHostWnd::TrackModifier(UINT msg, WPARAM vk) {
    UINT bit = 0;
    switch (vk) {
    // The extra codes beside each generic key update the same modifier bit; any other key leaves
    // m_modifiers alone.
    case VK_SHIFT: case 0xA0: case 0xA1: bit = MK_SHIFT; break;
    case VK_CONTROL: case 0xA2: case 0xA3: bit = MK_CONTROL; break;
    case VK_MENU: case 0xA4: case 0xA5: bit = MK_ALT; break;
    default: return;
    }
    // Only key-down and key-up change the state; WM_CHAR leaves it as it is.
    if (msg == WM_KEYDOWN) m_modifiers |= bit;
    else if (msg == WM_KEYUP) m_modifiers &= ~bit;
}

void SHostWnd::DispatchComposition(const SStringW& text) {
    if (m_focus && !m_focus->IsDisabled(true)) m_focus->SetCompositionText(text);
}

bool SHostWnd::DeactivatePopupsElsewhere() {
    SApplication* app = SApplication::getSingletonPtr();
    if (!app) return false;
    DWORD thread = qv::os::GetCurrentThreadId();
    std::vector<HWND> popups;
    for (SHostWnd* h : app->GetHostWnds()) {
        // Candidates are the other visible hosts on this thread that were shown without activation
        // or carry the NoActivate style.
        if (h == this || !h->m_hwnd || !h->IsWindowVisible()) continue;
        if (!h->m_shownNoActivate && !(h->m_style & HostStyle_NoActivate)) continue;
        if (qv::os::GetTargetThreadId(h->m_hwnd) != thread) continue;
        popups.push_back(h->m_hwnd);
    }
    // Each may close (and unregister) as it is told; look it up again.
    bool closed = false;
    // The handles are collected first, because each WA_INACTIVE may close a popup and change the
    // host list during the loop.
    for (HWND popup : popups) {
        if (!app->FindHostWnd(popup)) continue;
        qv::os::SendMessage(popup, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(m_hwnd));
        SHostWnd* still = app->FindHostWnd(popup);
        // Reports true if any popup was destroyed or hidden by the message, so the click is
        // treated as used up.
        closed = closed || !still || !still->IsWindowVisible();
    }
    return closed;
}

void SHostWnd::ActivateBlockingDialog() {
    SApplication* app = SApplication::getSingletonPtr();
    if (!app) return;
    SHostWnd* blocked = this;
    SHostWnd* dialog = nullptr;
    // Each dialog may itself be blocked by one it opened; the chain is short.
    for (int depth = 0; depth < 16 && blocked && !blocked->m_inputEnabled; ++depth) {
        SHostWnd* next = nullptr;
        for (SHostWnd* h : app->GetHostWnds())
            if (h->m_modal && h->m_hwnd && h->m_ownerWnd == blocked->m_hwnd && h->IsWindowVisible()) next = h;
        if (next) dialog = next;
        blocked = next;
    }
    // The deepest dialog found is brought forward; if none is found, nothing happens.
    if (dialog) dialog->SetForegroundWindow();
}

bool SHostWnd::DispatchKey(UINT msg, WPARAM wParam) {
    TrackModifier(msg, wParam);
    // Tab moves the focus before any control sees the key.
    if (msg == WM_KEYDOWN && wParam == VK_TAB) {
        // The Tab key-down moves focus forward and is reported as handled; no control receives it.
        FocusNext(false);
        return true;
    }
    SWindow* target = m_focus;
    // Returning false for no focus, or a disabled focus, lets callers such as SHostDialog handle
    // the key themselves.
    if (!target || target->IsDisabled(true)) return false;
    if (msg == WM_KEYDOWN) return target->OnKeyDown(static_cast<UINT>(wParam), 1, KeyFlags());
    if (msg == WM_KEYUP) return target->OnKeyUp(static_cast<UINT>(wParam), 1, KeyFlags());
    return target->OnChar(static_cast<char16_t>(wParam));
}

void SHostWnd::FocusNext(bool backwards) {
    std::vector<SWindow*> order;
    // Depth-first pre-order walk over the children; the host itself is never added.
    std::vector<SWindow*> stack{this};
    while (!stack.empty()) {
        SWindow* w = stack.back();
        stack.pop_back();
        if (w != this && w->IsFocusable() && w->IsVisible(true) && !w->IsDisabled(true)) order.push_back(w);
        std::vector<SWindow*> children;
        for (SWindow* c = w->GetWindow(GSW_FIRSTCHILD); c; c = c->GetWindow(GSW_NEXTSIBLING)) children.push_back(c);
        // Children are pushed in reverse so they pop in sibling order: with children A (containing
        // B) and C, the order is A, B, C.
        for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
    }
    if (order.empty()) return;
    auto it = std::find(order.begin(), order.end(), m_focus);
    size_t index = 0;
    // When the current focus is not in the list, focus goes to the first entry.
    if (it != order.end()) {
        size_t cur = static_cast<size_t>(it - order.begin());
        // Wraps at both ends; going backwards, the size is added before subtracting 1 so the
        // unsigned value never goes below 0, e.g. cur 0 with size 3 gives 2.
        index = backwards ? (cur + order.size() - 1) % order.size() : (cur + 1) % order.size();
    }
    OnSetSwndFocus(order[index]);
}

// ---------------------------------------------------------------- container

bool SHostWnd::OnFireEvent(EventArgs& e) { return _HandleEvent(&e) != FALSE || e.handled != 0; }

void SHostWnd::OnSetSwndFocus(SWindow* wnd) {
    if (wnd == m_focus) return;
    SWindow* old = m_focus;
    // m_focus changes before the callbacks run.
    m_focus = wnd;
    if (old) {
        old->ModifyState(0, WndState_Focus, true);
        old->OnKillFocus();
    }
    // An OnKillFocus handler may move the focus elsewhere, in which case wnd is not told it gained
    // focus.
    if (wnd && m_focus == wnd) {
        wnd->ModifyState(WndState_Focus, 0, true);
        wnd->OnSetFocus();
    }
}

void SHostWnd::OnSetSwndCapture(SWindow* wnd) {
    SWindow* old = m_capture;
    m_capture = wnd;
    // The previous holder is told only when capture actually passes to a different window.
    if (old && old != wnd) old->OnCaptureLost();
}

void SHostWnd::OnReleaseSwndCapture(SWindow* wnd) {
    // Releasing does nothing unless wnd is the current holder.
    if (m_capture == wnd) m_capture = nullptr;
}

void SHostWnd::InvalidateHostRect(const CRect& rc) {
    CRect clipped;
    // The rectangle is clipped to the client area: on a 100x100 host, (90,90,200,200) becomes
    // (90,90,100,100); an area fully outside is ignored.
    if (!clipped.Intersect(rc, CRect(0, 0, m_size.cx, m_size.cy))) return;
    m_invalid.Union(m_invalid, clipped);
    // At most one paint message is outstanding; later invalidations only grow m_invalid.
    if (m_hwnd && !m_paintPosted) m_paintPosted = PostMessage(UM_HOST_PAINT) != FALSE;
}

void SHostWnd::RequestRelayout() {
    m_relayoutPending = true;
    // A full invalidation guarantees that a paint runs, and UpdateWindow performs the pending
    // layout first.
    InvalidateHostRect(CRect(0, 0, m_size.cx, m_size.cy));
}

void SHostWnd::OnSwndDestroyed(SWindow* wnd) {
    // A window counts as gone when it is wnd itself or a descendant of it.
    auto gone = [wnd](SWindow* w) { return w && (w == wnd || w->IsDescendant(wnd)); };
    if (gone(m_focus)) m_focus = nullptr;
    if (gone(m_capture)) m_capture = nullptr;
    if (gone(m_hover)) m_hover = nullptr;
    for (auto it = m_swndTimers.begin(); it != m_swndTimers.end();) {
        if (gone(it->second.wnd)) {
            if (m_hwnd) qv::os::KillTimer(m_hwnd, it->first);
            it = m_swndTimers.erase(it);
        } else {
            ++it;
        }
    }
    // Timeline handlers that are windows in the destroyed subtree are dropped; other handlers
    // stay.
    std::erase_if(m_timeline, [&](ITimelineHandler* h) {
        auto* w = dynamic_cast<SWindow*>(h);
        return w && gone(w);
    });
}

bool SHostWnd::SetSwndTimer(SWindow* wnd, UINT id, UINT elapseMs) {
    if (!m_hwnd) return false;
    UINT_PTR nativeId = 0;
    // Setting the same (wnd, id) again reuses its native id, so the timer is restarted rather than
    // duplicated.
    for (auto& [n, t] : m_swndTimers) {
        if (t.wnd == wnd && t.id == id) nativeId = n;
    }
    // New ids start at kFrameworkTimerBase, so WndProc sends them to OnTimerMessage rather than to
    // the maps.
    if (!nativeId) nativeId = kFrameworkTimerBase + (m_nextSwndTimer++);
    if (!qv::os::SetTimer(m_hwnd, nativeId, elapseMs)) return false;
    // The map changes only after the OS timer is set.
    m_swndTimers[nativeId] = {wnd, id};
    return true;
}

void SHostWnd::KillSwndTimer(SWindow* wnd, UINT id) {
    for (auto it = m_swndTimers.begin(); it != m_swndTimers.end(); ++it) {
        if (it->second.wnd == wnd && it->second.id == id) {
            if (m_hwnd) qv::os::KillTimer(m_hwnd, it->first);
            m_swndTimers.erase(it);
            return;
        }
    }
}

void SHostWnd::OnTimerMessage(UINT_PTR id) {
    if (id == kTimelineTimerId) {
        OnNextFrame();
        return;
    }
    if (id == kToolTipTimerId) {
        ShowToolTip();
        return;
    }
    auto it = m_swndTimers.find(id);
    if (it == m_swndTimers.end()) return;
    // Unknown ids are ignored; known ones reach the child with its own timer id.
    it->second.wnd->OnTimer(it->second.id);
}

bool SHostWnd::RegisterTimelineHandler(ITimelineHandler* handler) {
    // Null and duplicate handlers are rejected with false.
    if (!handler || std::find(m_timeline.begin(), m_timeline.end(), handler) != m_timeline.end()) return false;
    m_timeline.push_back(handler);
    // The shared frame timer starts when the first handler is added and stops when the last one is
    // removed.
    if (m_timeline.size() == 1 && m_hwnd) qv::os::SetTimer(m_hwnd, kTimelineTimerId, kTimelineIntervalMs);
    return true;
}

bool SHostWnd::UnregisterTimelineHandler(ITimelineHandler* handler) {
    auto it = std::find(m_timeline.begin(), m_timeline.end(), handler);
    if (it == m_timeline.end()) return false;
    m_timeline.erase(it);
    if (m_timeline.empty() && m_hwnd) qv::os::KillTimer(m_hwnd, kTimelineTimerId);
    return true;
}

void SHostWnd::OnNextFrame() {
    DispatchScope scope;
    // A snapshot is iterated, and membership is checked again before each call.
    std::vector<ITimelineHandler*> snapshot = m_timeline;
    for (ITimelineHandler* h : snapshot) {
        // A handler may unregister others during the frame.
        if (std::find(m_timeline.begin(), m_timeline.end(), h) != m_timeline.end()) h->OnNextFrame();
    }
}

// ---------------------------------------------------------------- native window

UINT_PTR SHostWnd::SetTimer(UINT_PTR id, UINT elapseMs) {
    // Application timers must use ids below kFrameworkTimerBase so they reach the maps as ordinary
    // WM_TIMER; other ids return 0.
    if (!m_hwnd || id >= kFrameworkTimerBase) return 0;
    return qv::os::SetTimer(m_hwnd, id, elapseMs);
}

BOOL SHostWnd::KillTimer(UINT_PTR id) {
    if (!m_hwnd) return FALSE;
    return qv::os::KillTimer(m_hwnd, id);
}

BOOL SHostWnd::ShowWindow(int showCmd) {
    if (!m_native) return FALSE;
    BOOL wasVisible = m_native->IsVisible();
    // A host with the Hidden style refuses every show and just reports its current visibility.
    if (m_style & HostStyle_Hidden && showCmd != SW_HIDE) return wasVisible;
    // Remembered so that clicks and DeactivatePopupsElsewhere treat the host as a popup.
    if (showCmd != SW_HIDE) m_shownNoActivate = showCmd == SW_SHOWNOACTIVATE;
    m_native->Show(showCmd);
    if (showCmd != SW_HIDE) InvalidateHostRect(CRect(0, 0, m_size.cx, m_size.cy));
    // Hiding or minimizing the active host hands activation to its owner; other show commands
    // activate it unless it is shown without activation or has the NoActivate style.
    if (showCmd == SW_HIDE || showCmd == SW_SHOWMINIMIZED || showCmd == SW_MINIMIZE) {
        if (t_active == m_hwnd) PassActivationOn();
    } else if (showCmd != SW_SHOWNOACTIVATE && !(m_style & HostStyle_NoActivate)) {
        Activate();
    }
    // As in Win32, the return value is whether the window was visible before the call.
    return wasVisible;
}

BOOL SHostWnd::IsWindowVisible() const { return m_native && m_native->IsVisible(); }
BOOL SHostWnd::IsIconic() const { return m_native && m_native->IsIconic(); }

void SHostWnd::CenterWindow(HWND parent) {
    if (!m_native) return;
    SHostWnd* owner = FindHost(parent ? parent : m_ownerWnd);
    if (owner == this) owner = nullptr;
    CRect rc = m_native->GetRect();
    IDisplayBackend& display = GetDisplayBackend();
    CRect over;
    CRect work;
    // The window is centred over a visible, non-minimized owner; otherwise it is centred in the
    // work area of the display nearest the owner, or nearest the window itself.
    if (owner && owner->IsWindowVisible() && !owner->IsIconic()) {
        over = owner->GetScreenRect();
        work = display.GetDisplayNear(over).work;
    } else {
        work = display.GetDisplayNear(owner ? owner->GetScreenRect() : rc).work;
        over = work;
    }
    // With an owner at (100,100,900,700) and a 400x300 window, x = 100 + (800-400)/2 = 300 and y =
    // 100 + (600-300)/2 = 250.
    int x = over.left + (over.Width() - rc.Width()) / 2;
    int y = over.top + (over.Height() - rc.Height()) / 2;
    // Inside the work area; a window larger than it keeps its top-left corner there.
    x = std::max(work.left, std::min(x, work.right - rc.Width()));
    y = std::max(work.top, std::min(y, work.bottom - rc.Height()));
    SetWindowPos(nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL SHostWnd::SetWindowPos(HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    if (!m_native) return FALSE;
    const CRect before = m_native->GetRect();
    WINDOWPOS wp{m_hwnd, insertAfter, x, y, cx, cy, flags};
    // A NOMOVE or NOSIZE flag keeps the current position or size, so handlers of the changing
    // message see the full rectangle.
    if (flags & SWP_NOMOVE) {
        wp.x = before.left;
        wp.y = before.top;
    }
    if (flags & SWP_NOSIZE) {
        wp.cx = before.Width();
        wp.cy = before.Height();
    }
    if (!(flags & SWP_NOSENDCHANGING)) {
        // WM_WINDOWPOSCHANGING handlers may edit wp; the values after the message are the ones
        // applied.
        SendMessage(WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));
        if (!m_native) return FALSE;  // destroyed by a handler
    }
    // Negative extents are clamped to 0.
    const CRect after(wp.x, wp.y, wp.x + std::max(0, wp.cx), wp.y + std::max(0, wp.cy));
    // TOPMOST and NOTOPMOST switch the TopMost style; HWND_TOP raises the window without
    // activating it.
    if (!(wp.flags & SWP_NOZORDER)) {
        if (wp.hwndInsertAfter == HWND_TOPMOST) ModifyHostStyle(HostStyle_TopMost, 0);
        else if (wp.hwndInsertAfter == HWND_NOTOPMOST) ModifyHostStyle(0, HostStyle_TopMost);
        else if (wp.hwndInsertAfter == HWND_TOP) m_native->Raise(false);
    }
    const bool moved = after.TopLeft() != before.TopLeft();
    const bool sized = after.Size() != before.Size();
    if (moved || sized) m_native->SetRect(after);
    if (wp.flags & SWP_SHOWWINDOW) ShowWindow((wp.flags & SWP_NOACTIVATE) ? SW_SHOWNOACTIVATE : SW_SHOW);
    if (wp.flags & SWP_HIDEWINDOW) ShowWindow(SW_HIDE);
    // The changed, move and size notifications are sent only when the rectangle really changed;
    // the WM_SIZE goes through WndProc, which resizes the render target.
    if (!m_native || !(moved || sized)) return m_native != nullptr;
    WINDOWPOS done{m_hwnd, wp.hwndInsertAfter, after.left, after.top, after.Width(), after.Height(), wp.flags};
    SendMessage(WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&done));
    if (moved) SendMessage(WM_MOVE, 0, MAKELPARAM(after.left, after.top));
    if (sized) SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(after.Width(), after.Height()));
    return TRUE;
}

BOOL SHostWnd::SetWindowPos(const CRect& screenRect) {
    return SetWindowPos(nullptr, screenRect.left, screenRect.top, screenRect.Width(), screenRect.Height(),
                        SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL SHostWnd::MoveWindow(int x, int y, int cx, int cy) {
    return SetWindowPos(nullptr, x, y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
}

void SHostWnd::SetOwnerWnd(HWND owner) {
    // Only another registered host can become the owner; anything else clears it.
    SHostWnd* host = owner == m_hwnd ? nullptr : FindHost(owner);
    m_ownerWnd = host ? owner : nullptr;
    if (m_native) m_native->SetOwner(host ? host->GetNativeWindow() : nullptr);
}

void SHostWnd::SetModalWindow(bool modal) {
    m_modal = modal;
    if (m_native) m_native->SetModal(modal);
}

BOOL SHostWnd::SetForegroundWindow() {
    if (!m_native) return FALSE;
    // The window is raised, and activated as well unless it has the NoActivate style.
    m_native->Raise(!(m_style & HostStyle_NoActivate));
    if (!(m_style & HostStyle_NoActivate)) Activate();
    return TRUE;
}

BOOL SHostWnd::BringWindowToTop() { return SetForegroundWindow(); }

bool SHostWnd::IsActiveWindow() const { return m_hwnd && t_active == m_hwnd; }

void SHostWnd::Activate() {
    if (!m_hwnd || t_active == m_hwnd) return;
    HWND old = t_active;
    // t_active is set before the old window is notified, so its handlers already see the new
    // active window.
    t_active = m_hwnd;
    // The old window is notified only if it is still a registered host.
    if (FindHost(old)) qv::os::SendMessage(old, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(m_hwnd));
    // Skipped when a handler destroyed this host or moved activation elsewhere in the meantime.
    if (m_hwnd && t_active == m_hwnd) SendMessage(WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<LPARAM>(old));
}

void SHostWnd::PassActivationOn() {
    SHostWnd* owner = FindHost(m_ownerWnd);
    // Activation passes to a visible, non-minimized owner; otherwise the thread has no active
    // window and this host is told it is inactive.
    if (owner && owner->IsWindowVisible() && !owner->IsIconic()) {
        owner->Activate();
        return;
    }
    t_active = nullptr;
    SendMessage(WM_ACTIVATE, WA_INACTIVE, 0);
}

void SHostWnd::TrackActivation(WPARAM wParam) {
    // Keeps t_active in step with WM_ACTIVATE messages sent directly, as DeactivatePopupsElsewhere
    // does.
    if (LOWORD(wParam) != WA_INACTIVE) t_active = m_hwnd;
    else if (t_active == m_hwnd) t_active = nullptr;
}

// A handle left from a destroyed host reads as no active window.
HWND GetActiveWindow() { return FindHost(t_active) ? t_active : nullptr; }

BOOL SetForegroundWindow(HWND hwnd) {
    SHostWnd* host = FindHost(hwnd);
    return host ? host->SetForegroundWindow() : FALSE;
}

BOOL BringWindowToTop(HWND hwnd) {
    SHostWnd* host = FindHost(hwnd);
    return host ? host->BringWindowToTop() : FALSE;
}

CRect SHostWnd::GetScreenRect() const { return m_native ? m_native->GetRect() : CRect(); }

void SHostWnd::ClientToScreen(CPoint& pt) const {
    // Converts using the window's screen rectangle; with no native window the offset is 0.
    CRect rc = GetScreenRect();
    pt.x += rc.left;
    pt.y += rc.top;
}

void SHostWnd::ScreenToClient(CPoint& pt) const {
    CRect rc = GetScreenRect();
    pt.x -= rc.left;
    pt.y -= rc.top;
}

// ---------------------------------------------------------------- drawing

void SHostWnd::UpdateLayout() {
    // The pending flag is cleared first so that a child asking for relayout during layout
    // schedules another pass.
    m_relayoutPending = false;
    UpdateChildrenPosition();
}

void SHostWnd::UpdateWindow() {
    if (!m_rt) return;
    DispatchScope scope;
    // Layout happens before painting so the dirty area is drawn with final positions.
    if (m_relayoutPending) UpdateLayout();
    if (m_invalid.IsRectEmpty()) return;
    CRect dirty = m_invalid;
    // The dirty area is reset before painting, so an invalidation made during Paint is kept for
    // the next frame.
    m_invalid = CRect();
    m_rt->PushClipRect(dirty);
    // Only the clipped dirty area is cleared to transparent, repainted and presented.
    m_rt->Clear(RGBA(0, 0, 0, 0));
    Paint(*m_rt, dirty);
    m_rt->PopClip();
    if (m_native) m_native->Present(*m_rt->GetBitmap(), dirty);
}

}  // namespace qv::ui
