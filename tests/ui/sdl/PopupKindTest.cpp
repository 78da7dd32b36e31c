// Menus, drop-downs, the popup panel and tips on a private Xvfb with the SDL2
// backend, under a window manager that carries out no request of the
// program's (as a compositor's places managed windows itself): each is
// override-redirect, typed for a compositor, where the program put it and
// above the window it opened from. The main window stays managed.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "SlowWindowManager.h"
#include "platform/os/MessageQueue.h"
#include "platform/ui/SApplication.h"
#include "platform/ui/SHostWnd.h"
#include "platform/ui/SMenuWnd.h"
#include "platform/ui/SRenderTarget.h"
#include "platform/ui/controls/SDropDownWnd.h"
#include "platform/ui/sdl/SdlDisplay.h"
#include "platform/ui/sdl/SdlWindow.h"
#include "tests/support/desktop/XScreen.h"
#include "tests/support/desktop/XvfbServer.h"

namespace qv::ui {
namespace {

using qv::test::RunFor;
using qv::test::RunUntil;

// A plain 120x90 layout shared by the main window and the test popups.
constexpr const char16_t* kLayout = u"<SOUI size=\"120,90\"><root colorBkgnd=\"#2A2C33\"/></SOUI>";

// Returns the X11 id of a host's SDL window, or XCB_NONE when its native window is not an SDL one.
xcb_window_t XWindowOf(SHostWnd& host) {
    auto* native = dynamic_cast<sdl::SdlWindow*>(host.GetNativeWindow());
    return native ? static_cast<xcb_window_t>(native->GetX11Window()) : XCB_NONE;
}

// An owner with no owner window and no-op callbacks, which is enough for SDropDownWnd to be
// created on its own.
class DropDownOwner : public ISDropDownOwner {
public:
    SWindow* GetDropDownOwner() override { return nullptr; }
    void OnCreateDropDown(SDropDownWnd*) override {}
    void OnDestroyDropDown(SDropDownWnd*) override {}
};

class PopupKindTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The test plays the window manager itself.
        const std::string wm = qv::test::RequestedWindowManager();
        // QV_TEST_WM is cleared while Xvfb starts and then restored either way, so the server
        // comes up without another manager and SlowWindowManager is the only one.
        unsetenv("QV_TEST_WM");
        const bool started = m_xvfb.Start();
        if (!wm.empty()) setenv("QV_TEST_WM", wm.c_str(), 1);
        if (!started) GTEST_SKIP() << "Xvfb is not available";
        setenv("DISPLAY", m_xvfb.Display().c_str(), 1);
        // A separate XCB connection for the test's own queries of attributes, properties and
        // stacking.
        m_conn = xcb_connect(m_xvfb.Display().c_str(), nullptr);
        m_screen = std::make_unique<qv::test::XScreen>(m_xvfb.Display());
        // Hold leaves the program's requests unapplied unless the test calls Apply, which these
        // tests never do.
        m_wm = std::make_unique<qv::test::SlowWindowManager>(m_xvfb.Display(),
                                                             qv::test::SlowWindowManager::Policy::Hold);
        ASSERT_TRUE(m_wm->Managing());
        m_app = std::make_unique<SApplication>(nullptr);
        SetDisplayBackend(&m_display);
        m_main = std::make_unique<SHostWnd>();
        ASSERT_NE(m_main->CreateFromXml(kLayout), nullptr);
        m_main->ShowWindow(SW_SHOW);
        // Waits until the server has the main window viewable before any popup opens over it.
        ASSERT_TRUE(RunUntil([&] { return Viewable(XWindowOf(*m_main)); })) << "the main window did not show";
    }
    void TearDown() override {
        // Tears down in reverse: the window, the backend, a final pump, the application, then the
        // manager and the test's connection.
        if (m_main) m_main->DestroyWindow();
        m_main.reset();
        SetDisplayBackend(nullptr);
        RunFor(0);
        m_app.reset();
        m_wm.reset();
        if (m_conn) xcb_disconnect(m_conn);
        qv::os::DestroyThreadQueue();
        SRenderTarget::ReleaseThreadFontCache();
    }

    // Viewable means the window and all its ancestors are mapped; a failed query, as for a window
    // that is already gone, counts as not viewable.
    bool Viewable(xcb_window_t w) {
        xcb_get_window_attributes_reply_t* a = xcb_get_window_attributes_reply(m_conn, xcb_get_window_attributes(m_conn, w), nullptr);
        const bool viewable = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
        free(a);
        return viewable;
    }
    // A set override_redirect means the window manager does not manage the window.
    bool OverrideRedirect(xcb_window_t w) {
        xcb_get_window_attributes_reply_t* a = xcb_get_window_attributes_reply(m_conn, xcb_get_window_attributes(m_conn, w), nullptr);
        const bool set = a && a->override_redirect;
        free(a);
        return set;
    }
    // With only_if_exists at 0 the server creates the atom if it lacks it, so a type name is
    // always comparable.
    xcb_atom_t Atom(const char* name) {
        xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(
            m_conn, xcb_intern_atom(m_conn, 0, static_cast<std::uint16_t>(std::string(name).size()), name), nullptr);
        const xcb_atom_t atom = r ? r->atom : XCB_NONE;
        free(r);
        return atom;
    }
    // Reads the first 32-bit atom of _NET_WM_WINDOW_TYPE; a missing property or a value of another
    // format gives XCB_NONE.
    xcb_atom_t WindowType(xcb_window_t w) {
        xcb_get_property_reply_t* r = xcb_get_property_reply(
            m_conn, xcb_get_property(m_conn, 0, w, Atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 0, 1), nullptr);
        const xcb_atom_t type =
            r && r->format == 32 && xcb_get_property_value_length(r) >= 4 ? *static_cast<xcb_atom_t*>(xcb_get_property_value(r)) : XCB_NONE;
        free(r);
        return type;
    }
    // The viewable top-level window on top of the others.
    xcb_window_t Topmost() {
        // query_tree lists the root's children from bottom to top, so scanning from the end stops
        // at the highest viewable one.
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_conn)).data->root;
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(m_conn, xcb_query_tree(m_conn, root), nullptr);
        xcb_window_t top = XCB_NONE;
        if (tree) {
            const xcb_window_t* children = xcb_query_tree_children(tree);
            for (int i = xcb_query_tree_children_length(tree) - 1; i >= 0 && top == XCB_NONE; --i)
                if (Viewable(children[i])) top = children[i];
        }
        free(tree);
        return top;
    }
    // Whether a is stacked above b.
    bool IsAbove(xcb_window_t a, xcb_window_t b) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_conn)).data->root;
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(m_conn, xcb_query_tree(m_conn, root), nullptr);
        // Compares the two positions in the bottom-to-top list; a window that is not a direct
        // child of the root makes the result false.
        int at = -1;
        int below = -1;
        if (tree) {
            const xcb_window_t* children = xcb_query_tree_children(tree);
            for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
                if (children[i] == a) at = i;
                if (children[i] == b) below = i;
            }
        }
        free(tree);
        return at >= 0 && below >= 0 && at > below;
    }
    // The popup shows where the program has it, its kind on the server.
    void ExpectShownAsAsked(SHostWnd& popup, CPoint asked, const char* type) {
        // Waits until the server has the window viewable at the asked point, then checks that the
        // program agrees on its place, that it bypasses the manager, its window type, and that it
        // is the highest viewable top-level window.
        const xcb_window_t w = XWindowOf(popup);
        EXPECT_TRUE(RunUntil([&] { return Viewable(w) && m_screen->Origin(w) == asked; }))
            << "at " << m_screen->Origin(w).x << "," << m_screen->Origin(w).y;
        EXPECT_EQ(popup.GetScreenRect().TopLeft(), asked);
        EXPECT_TRUE(OverrideRedirect(w));
        EXPECT_EQ(WindowType(w), Atom(type));
        EXPECT_EQ(Topmost(), w) << "not above the main window";
    }

    qv::test::XvfbServer m_xvfb;
    xcb_connection_t* m_conn = nullptr;
    std::unique_ptr<qv::test::XScreen> m_screen;
    std::unique_ptr<qv::test::SlowWindowManager> m_wm;
    std::unique_ptr<SApplication> m_app;
    sdl::SdlDisplay m_display;
    std::unique_ptr<SHostWnd> m_main;
};

TEST_F(PopupKindTest, AMenuAndItsSubMenuShowWhereAsked) {
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string("<menu><item id=\"1\">one</item><item id=\"2\">two<item id=\"3\">three</item></item></menu>"));
    // The second item holds a sub-item, so hovering it opens a submenu.
    SMenuTracker tracker(doc.first_child(), 100);
    ASSERT_TRUE(tracker.Open(CPoint(300, 200)));
    ASSERT_EQ(tracker.GetWindows().size(), 1u);
    ExpectShownAsAsked(*tracker.GetWindows()[0], CPoint(300, 200), "_NET_WM_WINDOW_TYPE_POPUP_MENU");
    // The manager raises the main window it activates above every window
    // (as XWayland's does): the menu goes back on top, or X would give its
    // clicks to the main window.
    m_wm->Raise(XWindowOf(*m_main));
    // After the manager raises the main window, the program must restack the menu above it again.
    EXPECT_TRUE(RunUntil([&] { return IsAbove(XWindowOf(*tracker.GetWindows()[0]), XWindowOf(*m_main)); }))
        << "left below the main window";
    SMenuItemWnd* item = tracker.GetWindows()[0]->FindItem(2);
    ASSERT_NE(item, nullptr);
    // Hovering item 2 opens its submenu as the tracker's second window.
    tracker.HoverItem(item, 0);
    ASSERT_EQ(tracker.GetWindows().size(), 2u);
    SMenuWnd& sub = *tracker.GetWindows()[1];
    // The submenu is checked against its own place, since the program chooses that place.
    ExpectShownAsAsked(sub, sub.GetScreenRect().TopLeft(), "_NET_WM_WINDOW_TYPE_POPUP_MENU");
    // The submenu starts at item 2's right edge: the menu's screen left plus the item's right
    // within the menu.
    EXPECT_EQ(sub.GetScreenRect().left, tracker.GetWindows()[0]->GetScreenRect().left + item->GetWindowRect().right);
    // Closes both menus before the fixture tears the windows down.
    tracker.Cancel();
}

TEST_F(PopupKindTest, ADropDownShowsWhereAsked) {
    DropDownOwner owner;
    SDropDownWnd dropDown(&owner);
    // The drop-down takes its place from the rectangle passed to Create, so its top-left must be
    // 240,160.
    ASSERT_TRUE(dropDown.Create(CRect(240, 160, 400, 250)));
    ExpectShownAsAsked(dropDown, CPoint(240, 160), "_NET_WM_WINDOW_TYPE_POPUP_MENU");
    dropDown.EndDropDown(IDCANCEL);
}

// The volume popup (a panel shown with the activation) and the tips, as
// their classes style them.
TEST_F(PopupKindTest, APopupPanelAndTipsShowWhereAsked) {
    // Each kind gives the host styles set before creation, the show command to use and the window
    // type the server must see; both tip kinds get the tooltip type, with or without NoActivate.
    const struct {
        const char* what;
        DWORD style;
        int show;
        const char* type;
    } kinds[] = {
        {"popup panel", HostStyle_Popup | HostStyle_TopMost | HostStyle_ToolWindow | HostStyle_PopupMenu, SW_SHOWNORMAL,
         "_NET_WM_WINDOW_TYPE_POPUP_MENU"},
        {"tooltip", HostStyle_Popup | HostStyle_TopMost | HostStyle_ToolWindow | HostStyle_NoActivate | HostStyle_ToolTip,
         SW_SHOWNOACTIVATE, "_NET_WM_WINDOW_TYPE_TOOLTIP"},
        {"tip", HostStyle_Popup | HostStyle_TopMost | HostStyle_ToolWindow | HostStyle_ToolTip, SW_SHOWNOACTIVATE,
         "_NET_WM_WINDOW_TYPE_TOOLTIP"},
    };
    int i = 0;
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.what);
        SHostWnd popup;
        // The styles are set before CreateFromXml so that the native window is created with them.
        popup.ModifyHostStyle(kind.style, 0);
        ASSERT_NE(popup.CreateFromXml(kLayout), nullptr);
        // Each kind is placed 40,30 further on than the last: 200,150, then 240,180, then 280,210.
        const CPoint asked(200 + 40 * i, 150 + 30 * i);
        ++i;
        popup.SetWindowPos(CRect(asked, CSize(120, 90)));
        popup.ShowWindow(kind.show);
        ExpectShownAsAsked(popup, asked, kind.type);
        // Destroyed before the next kind, so Topmost then sees only the new popup above the main
        // window.
        popup.DestroyWindow();
    }
    // The main window is the manager's still.
    EXPECT_FALSE(OverrideRedirect(XWindowOf(*m_main)));
}

}  // namespace
}  // namespace qv::ui
