// Real windows under a window manager on a private Xvfb: what they ask of
// the manager (hints, states, activation) and where the focus goes. Without
// QV_TEST_WM the test's own manager runs and notes every request; under
// openbox it only watches, and openbox answers.
#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <X11/keysym.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "StateWindowManager.h"
#include "platform/os/MessageQueue.h"
#include "platform/ui/SApplication.h"
#include "platform/ui/SHostDialog.h"
#include "platform/ui/SMenu.h"
#include "platform/ui/SRenderTarget.h"
#include "platform/ui/controls/StandardControls.h"
#include "platform/ui/sdl/SdlDisplay.h"
#include "platform/ui/sdl/SdlWindow.h"
#include "tests/support/desktop/XScreen.h"
#include "tests/support/desktop/XvfbServer.h"

// libdbus (SDL's link to the session bus) keeps a buffer for the process's
// life on purpose.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace qv::ui::sdl {
namespace {

using qv::test::RunUntil;
using qv::test::StateWindowManager;

constexpr const char16_t* kOwnerLayout =
    u"<SOUI size=\"400,300\" title=\"owner\"><root colorBkgnd=\"#2A2C33\"/></SOUI>";
constexpr const char16_t* kDialogLayout =
    u"<SOUI size=\"160,120\" title=\"dialog\"><root colorBkgnd=\"#3DA9FC\"/></SOUI>";

// Waits on the calling thread (not one with windows) until done() holds.
bool WaitFor(const std::function<bool()>& done, int timeoutMs = 10000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// What a person and a task bar see of the screen, over a connection of
// their own (usable from any one thread).
class Peer {
public:
    explicit Peer(const std::string& display) : m_conn(xcb_connect(display.c_str(), nullptr)) {
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_conn)).data->root;
    }
    ~Peer() { xcb_disconnect(m_conn); }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    xcb_atom_t Atom(const char* name) {
        auto* reply = xcb_intern_atom_reply(
            m_conn, xcb_intern_atom(m_conn, 0, static_cast<std::uint16_t>(strlen(name)), name), nullptr);
        const xcb_atom_t atom = reply ? reply->atom : XCB_NONE;
        free(reply);
        return atom;
    }
    std::vector<std::uint32_t> Property(xcb_window_t w, const char* name) {
        auto* reply = xcb_get_property_reply(
            m_conn, xcb_get_property(m_conn, 0, w, Atom(name), XCB_GET_PROPERTY_TYPE_ANY, 0, 64), nullptr);
        std::vector<std::uint32_t> items;
        if (reply && reply->format == 32) {
            const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
            items.assign(data, data + xcb_get_property_value_length(reply) / 4);
        }
        free(reply);
        return items;
    }
    bool Has(xcb_window_t w, const char* property, const char* atom) {
        const std::vector<std::uint32_t> items = Property(w, property);
        return std::find(items.begin(), items.end(), Atom(atom)) != items.end();
    }
    bool IsViewable(xcb_window_t w) {
        auto* reply = xcb_get_window_attributes_reply(m_conn, xcb_get_window_attributes(m_conn, w), nullptr);
        const bool viewable = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
        free(reply);
        return viewable;
    }
    xcb_window_t FocusedWindow() {
        auto* reply = xcb_get_input_focus_reply(m_conn, xcb_get_input_focus(m_conn), nullptr);
        const xcb_window_t w = reply ? reply->focus : XCB_NONE;
        free(reply);
        return w;
    }
    // The keyboard focus to a window, as a click-to-focus manager gives it.
    void Focus(xcb_window_t w) {
        xcb_set_input_focus(m_conn, XCB_INPUT_FOCUS_POINTER_ROOT, w, XCB_CURRENT_TIME);
        free(xcb_get_input_focus_reply(m_conn, xcb_get_input_focus(m_conn), nullptr));
    }
    void Click(CPoint at) {
        xcb_test_fake_input(m_conn, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, m_root, static_cast<std::int16_t>(at.x),
                            static_cast<std::int16_t>(at.y), 0);
        xcb_flush(m_conn);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));  // SDL places presses where the pointer went
        for (std::uint8_t type : {XCB_BUTTON_PRESS, XCB_BUTTON_RELEASE})
            xcb_test_fake_input(m_conn, type, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(m_conn);
    }
    void MoveTo(CPoint at) {
        xcb_test_fake_input(m_conn, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, m_root, static_cast<std::int16_t>(at.x),
                            static_cast<std::int16_t>(at.y), 0);
        xcb_flush(m_conn);
    }
    void RightClick() {
        for (std::uint8_t type : {XCB_BUTTON_PRESS, XCB_BUTTON_RELEASE})
            xcb_test_fake_input(m_conn, type, 3, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(m_conn);
    }
    // Whether a viewable window of that name is on the screen (a manager's
    // frame looked into).
    bool Shows(const std::string& name) { return Shows(m_root, name, 3); }
    // A key typed into whichever window has the focus.
    void Tap(xcb_keysym_t keysym) {
        const xcb_keycode_t code = KeyCode(keysym);
        for (std::uint8_t type : {XCB_KEY_PRESS, XCB_KEY_RELEASE})
            xcb_test_fake_input(m_conn, type, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(m_conn);
    }
    CPoint Origin(xcb_window_t w) {
        auto* reply =
            xcb_translate_coordinates_reply(m_conn, xcb_translate_coordinates(m_conn, w, m_root, 0, 0), nullptr);
        const CPoint pt = reply ? CPoint(reply->dst_x, reply->dst_y) : CPoint(-1, -1);
        free(reply);
        return pt;
    }

private:
    bool Shows(xcb_window_t parent, const std::string& name, int depth) {
        auto* tree = xcb_query_tree_reply(m_conn, xcb_query_tree(m_conn, parent), nullptr);
        if (!tree) return false;
        const xcb_window_t* children = xcb_query_tree_children(tree);
        std::vector<xcb_window_t> list(children, children + xcb_query_tree_children_length(tree));
        free(tree);
        for (xcb_window_t w : list) {
            if (!IsViewable(w)) continue;
            auto* reply = xcb_get_property_reply(
                m_conn, xcb_get_property(m_conn, 0, w, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 64), nullptr);
            const std::string title = reply ? std::string(static_cast<const char*>(xcb_get_property_value(reply)),
                                                          static_cast<std::size_t>(xcb_get_property_value_length(reply)))
                                            : std::string();
            free(reply);
            if (title == name || (depth > 1 && Shows(w, name, depth - 1))) return true;
        }
        return false;
    }
    xcb_keycode_t KeyCode(xcb_keysym_t keysym) {
        const xcb_setup_t* setup = xcb_get_setup(m_conn);
        const int count = setup->max_keycode - setup->min_keycode + 1;
        auto* reply = xcb_get_keyboard_mapping_reply(
            m_conn, xcb_get_keyboard_mapping(m_conn, setup->min_keycode, static_cast<std::uint8_t>(count)), nullptr);
        xcb_keycode_t found = 0;
        if (reply) {
            const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply);
            for (int i = 0; i < count * reply->keysyms_per_keycode && !found; ++i)
                if (syms[i] == keysym)
                    found = static_cast<xcb_keycode_t>(setup->min_keycode + i / reply->keysyms_per_keycode);
            free(reply);
        }
        return found;
    }

    xcb_connection_t* m_conn;
    xcb_window_t m_root = 0;
};

xcb_window_t XWindowOf(const SHostWnd& host) {
    auto* native = dynamic_cast<SdlWindow*>(host.GetNativeWindow());
    return native ? static_cast<xcb_window_t>(native->GetX11Window()) : XCB_NONE;
}

// A dialog that notes its X window when it is made, and ends with kGaveUp
// when the test gives up on it.
constexpr INT_PTR kGaveUp = 99;
constexpr UINT kGiveUp = WM_USER + 7;

class NotingDialog : public SHostDialog {
public:
    std::atomic<xcb_window_t> xwin{XCB_NONE};
    std::atomic<HWND> handle{nullptr};

    BEGIN_MSG_MAP_EX(NotingDialog)
        if (uMsg == WM_INITDIALOG) {
            handle = GetHwnd();
            xwin = XWindowOf(*this);
        }
        if (uMsg == kGiveUp) {
            EndDialog(kGaveUp);
            return TRUE;
        }
        CHAIN_MSG_MAP(SHostDialog)
    END_MSG_MAP()
};

class WindowManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!m_xvfb.Start("640x480")) GTEST_SKIP() << "Xvfb is not available";
        setenv("DISPLAY", m_xvfb.Display().c_str(), 1);
        m_wm = std::make_unique<StateWindowManager>(m_xvfb.Display());
        // The test's manager runs unless another one has the screen.
        ASSERT_TRUE(m_wm->Managing() || !m_xvfb.WindowManager().empty());
        m_peer = std::make_unique<Peer>(m_xvfb.Display());
        m_app = std::make_unique<SApplication>(nullptr);
        RegisterStandardControls(m_app->GetWindowFactory());
        ASSERT_TRUE(m_app->AddResProvider(nullptr, u"uidef:xml_init"));
        SetDisplayBackend(&m_display);
    }
    void TearDown() override {
        SetDisplayBackend(nullptr);
        qv::test::RunFor(0);
        m_app.reset();
        qv::os::DestroyThreadQueue();
        SRenderTarget::ReleaseThreadFontCache();
    }

    bool Requested(xcb_window_t w, std::uint32_t action, const char* state) {
        const xcb_atom_t atom = m_peer->Atom(state);
        for (const StateWindowManager::StateRequest& r : m_wm->StateRequests())
            if (r.window == w && r.action == action && r.state == atom) return true;
        return false;
    }

    qv::test::XvfbServer m_xvfb;
    std::unique_ptr<StateWindowManager> m_wm;
    std::unique_ptr<Peer> m_peer;
    std::unique_ptr<SApplication> m_app;
    SdlDisplay m_display;
};

// A window opened top-most asks for it once mapped, with the client message
// a manager honours for mapped windows (one that reads the state at the map
// may never drop it again), and drops it the same way.
TEST_F(WindowManagerTest, TopMostIsAskedForOnceMappedAndDroppedTheSameWay) {
    SHostWnd host;
    ASSERT_NE(host.CreateFromXml(kOwnerLayout), nullptr);
    host.SetTopMost(true);
    host.SetWindowPos(CRect(40, 40, 440, 340));
    host.ShowWindow(SW_SHOW);
    const xcb_window_t xwin = XWindowOf(host);
    ASSERT_TRUE(RunUntil([&] { return m_peer->IsViewable(xwin); }, 10000)) << "the window did not show";
    if (m_wm->Managing()) {
        ASSERT_TRUE(m_wm->AskedToMap(xwin));
        const std::vector<xcb_atom_t> atMap = m_wm->StatesAtMap(xwin);
        EXPECT_EQ(std::count(atMap.begin(), atMap.end(), m_peer->Atom("_NET_WM_STATE_ABOVE")), 0)
            << "the state was set before the map";
    }
    EXPECT_TRUE(RunUntil(
        [&] {
            return Requested(xwin, 1, "_NET_WM_STATE_ABOVE") &&
                   m_peer->Has(xwin, "_NET_WM_STATE", "_NET_WM_STATE_ABOVE");
        },
        10000))
        << "the manager was not asked to keep the window above";

    host.SetTopMost(false);
    EXPECT_TRUE(RunUntil(
        [&] {
            return Requested(xwin, 0, "_NET_WM_STATE_ABOVE") &&
                   !m_peer->Has(xwin, "_NET_WM_STATE", "_NET_WM_STATE_ABOVE");
        },
        10000))
        << "the manager was not asked to drop the state";
    host.DestroyWindow();
}

// A modal dialog is a dialog of its owner to the manager, modal; a click
// on the owner it blocks (which a click-to-focus manager answers by
// focusing the owner) brings the dialog back with the keyboard, so Escape
// still reaches it.
TEST_F(WindowManagerTest, AModalDialogKeepsTheKeyboardThroughAClickOnItsOwner) {
    SHostWnd owner;
    ASSERT_NE(owner.CreateFromXml(kOwnerLayout), nullptr);
    owner.SetWindowPos(CRect(40, 40, 440, 340));
    owner.ShowWindow(SW_SHOW);
    const xcb_window_t ownerX = XWindowOf(owner);
    ASSERT_TRUE(RunUntil([&] { return m_peer->IsViewable(ownerX); }, 10000)) << "the owner did not show";
    qv::test::RunFor(300);

    NotingDialog dialog;
    std::atomic<bool> ended{false};
    std::thread person([&] {
        Peer peer(m_xvfb.Display());
        if (!WaitFor([&] { return dialog.xwin != XCB_NONE && peer.IsViewable(dialog.xwin); })) {
            ADD_FAILURE() << "the dialog did not show";
        } else {
            const xcb_window_t dialogX = dialog.xwin;
            const std::vector<std::uint32_t> transientFor = peer.Property(dialogX, "WM_TRANSIENT_FOR");
            EXPECT_EQ(transientFor, std::vector<std::uint32_t>{ownerX});
            EXPECT_TRUE(peer.Has(dialogX, "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_DIALOG"));
            EXPECT_TRUE(peer.Has(dialogX, "_NET_WM_STATE", "_NET_WM_STATE_MODAL"));
            EXPECT_TRUE(peer.Has(dialogX, "_NET_WM_STATE", "_NET_WM_STATE_SKIP_TASKBAR"));
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            if (m_wm->Managing()) peer.Focus(ownerX);
            const CPoint origin = peer.Origin(ownerX);
            peer.Click(CPoint(origin.x + 20, origin.y + 20));
            EXPECT_TRUE(WaitFor([&] { return peer.FocusedWindow() == dialogX; }))
                << "the keyboard stayed with the blocked owner";
            peer.Tap(XK_Escape);
        }
        // A dialog the keys do not reach is ended, to fail rather than hang.
        if (!WaitFor([&] { return ended.load(); }, 5000)) qv::os::PostMessage(dialog.handle, kGiveUp, 0, 0);
    });
    ASSERT_NE(dialog.CreateFromXml(kDialogLayout, owner.GetHwnd()), nullptr);
    const INT_PTR code = dialog.DoModal(owner.GetHwnd());
    ended = true;
    person.join();
    EXPECT_EQ(code, IDCANCEL) << "Escape did not reach the dialog";
    EXPECT_TRUE(owner.IsHostWindowEnabled());
    owner.DestroyWindow();
}

// A context menu over a control whose tip shows: the menu hides every tip
// and keeps the pointer's moves, so it stays open while the pointer goes on
// over the controls beneath it, and no tip shows beside it. Without a window
// manager (the test's own is not run) and under openbox.
TEST_F(WindowManagerTest, AContextMenuHidesTheTipsAndStaysWhileThePointerMoves) {
    if (m_wm->Managing()) m_wm.reset();
    SHostWnd host;
    ASSERT_NE(host.CreateFromXml(u"<SOUI size=\"400,300\" title=\"owner\"><root colorBkgnd=\"#2A2C33\">"
                                 u"<button name=\"b\" pos=\"20,30,@120,@32\" tip=\"Saved preset\">b</button>"
                                 u"<button name=\"c\" pos=\"200,30,@120,@32\" tip=\"Other preset\">c</button>"
                                 u"</root></SOUI>"),
              nullptr);
    host.SetWindowPos(CRect(40, 40, 440, 340));
    host.ShowWindow(SW_SHOW);
    ASSERT_TRUE(RunUntil([&] { return m_peer->IsViewable(XWindowOf(host)); }, 10000)) << "the window did not show";
    qv::test::RunFor(300);
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string("<menu itemHeight=\"24\"><item id=\"1\">Import</item><item id=\"2\">Export</item></menu>"));
    SMenu menu;
    ASSERT_TRUE(menu.LoadMenu(doc.document_element()));
    std::atomic<bool> tracking{false};
    std::atomic<bool> returned{false};
    std::atomic<bool> done{false};
    host.FindChildByName(u"b")->SubscribeEvent(EVT_CTXMENU, [&](EventArgs*) {
        tracking = true;
        const CPoint at = m_display.GetCursorPos();
        menu.TrackPopupMenu(TPM_RETURNCMD, at.x, at.y, host.GetHwnd(), 100);
        returned = true;
        return true;
    });
    constexpr UINT kEndMenu = WM_USER + 8;
    host.AddMessageHook([&](UINT msg, WPARAM wParam, LPARAM lParam, const SHostWnd::MessageHookNext& next) {
        if (msg != kEndMenu) return next(msg, wParam, lParam);
        menu.EndMenu();
        return LRESULT(0);
    });
    const HWND hwnd = host.GetHwnd();
    const CPoint origin = m_peer->Origin(XWindowOf(host));
    std::thread person([&] {
        Peer peer(m_xvfb.Display());
        peer.MoveTo(CPoint(origin.x + 70, origin.y + 44));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        peer.MoveTo(CPoint(origin.x + 72, origin.y + 46));
        if (!WaitFor([&] { return peer.Shows("tooltip"); })) {
            ADD_FAILURE() << "the button's tip did not show";
        } else {
            peer.RightClick();
            EXPECT_TRUE(WaitFor([&] { return tracking.load(); })) << "no menu opened";
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            EXPECT_FALSE(peer.Shows("tooltip")) << "the tip stayed beside the menu";
            // On over the button and the next one, resting there.
            for (int x : {76, 90, 240, 250}) {
                peer.MoveTo(CPoint(origin.x + x, origin.y + 46));
                std::this_thread::sleep_for(std::chrono::milliseconds(150));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1000));
            EXPECT_FALSE(returned.load()) << "the pointer's move ended the menu";
            EXPECT_FALSE(peer.Shows("tooltip")) << "a tip showed beside the menu";
        }
        qv::os::PostMessage(hwnd, kEndMenu, 0, 0);
        done = true;
    });
    // The menu's loop runs inside this one until the person is done with it.
    RunUntil([&] { return done.load() && (returned.load() || !tracking.load()); }, 30000);
    person.join();
    host.DestroyWindow();
}

}  // namespace
}  // namespace qv::ui::sdl
