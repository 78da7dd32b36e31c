// Global hotkeys in a Wayland session, against a stand-in for the desktop
// portal's global shortcuts on a private session bus: the hotkeys become the
// portal's shortcuts, a changed set is bound anew, and Activated arrives as
// WM_HOTKEY; without the portal the window is told once.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "SniPeers.h"
#include "platform/ui/desktop/HotKeys.h"
#include "platform/ui/desktop/WaylandHotKeyService.h"
#include "tests/support/desktop/FakeShortcutsPortal.h"
#include "tests/support/desktop/PrivateBus.h"
#include "tests/support/desktop/WindowThread.h"

namespace qv::desktop {
namespace {

using test::BoundShortcut;
using test::FakeShortcutsPortal;
using Binds = std::vector<std::vector<BoundShortcut>>;

constexpr UINT kVkA = 0x41, kVkF5 = 0x74, kVkNumpad1 = 0x61, kVkMinus = 0xBD, kVkMute = 0xAD;
constexpr UINT kFence = WM_USER + 7;

class PortalHotKeys : public ::testing::Test {
protected:
    void SetUp() override {
        if (!m_bus.Start()) GTEST_SKIP() << "dbus-daemon is not installed";
        m_busVar.emplace("DBUS_SESSION_BUS_ADDRESS", m_bus.Address());
    }
    void TearDown() override { SetHotKeyDescriber(nullptr); }

    // Calls made together on the window's thread, as the pads page makes them.
    BOOL OnWindow(IHotKeyService& service, const std::vector<std::pair<int, UINT>>& unregister,
                  const std::vector<std::tuple<int, UINT, UINT>>& add) {
        return m_window->OnThread([&] {
            BOOL all = TRUE;
            for (auto [id, unused] : unregister) all &= service.Unregister(m_window->Hwnd(), id);
            for (auto [id, mods, vk] : add) all &= service.Register(m_window->Hwnd(), id, mods, vk);
            return all;
        });
    }
    // The next message the window got, once everything posted before now.
    std::optional<test::ReceivedMessage> NextBeforeFence() {
        os::PostMessage(m_window->Hwnd(), kFence, 0, 0);
        auto m = m_window->Next();
        if (!m || m->message == kFence) return std::nullopt;
        auto fence = m_window->Next();
        EXPECT_TRUE(fence && fence->message == kFence);
        return m;
    }

    test::PrivateBus m_bus;
    std::optional<test::ScopedEnv> m_busVar;
    test::ScopedEnv m_noX{"DISPLAY", ""};  // only the portal can take the keys
    std::unique_ptr<test::WindowThread> m_window = std::make_unique<test::WindowThread>();
};

TEST_F(PortalHotKeys, PadsBecomeShortcutsRenewedOnChangeKeptAcrossRunsAndActivatedArrivesAsHotkey) {
    FakeShortcutsPortal portal;
    ASSERT_TRUE(portal.Ok());
    SetHotKeyDescriber(
        [](HWND, int id) { return id == 14000 ? std::u16string(u"播放“鼓掌”") : std::u16string(); });
    {
        WaylandHotKeyService service;
        ASSERT_TRUE(OnWindow(service, {}, {{14000, MOD_CONTROL | MOD_ALT, kVkA}, {14001, MOD_SHIFT, kVkF5},
                                           {14002, 0, kVkNumpad1}, {14003, MOD_WIN, kVkMinus}, {14004, 0, kVkMute}}));
        // Five calls, one bind.
        ASSERT_TRUE(portal.WaitForBinds([](const Binds& b) { return !b.empty(); }));
        const Binds first = portal.Binds();
        ASSERT_EQ(first.size(), 1u);
        EXPECT_EQ(first[0], (std::vector<BoundShortcut>{{"14000", "播放“鼓掌”", "CTRL+ALT+a"},
                                                        {"14001", "Hotkey 14001", "SHIFT+F5"},
                                                        {"14002", "Hotkey 14002", "KP_1"},
                                                        {"14003", "Hotkey 14003", "LOGO+minus"},
                                                        {"14004", "Hotkey 14004", "XF86AudioMute"}}));

        portal.Activate("14001");
        auto pressed = m_window->Next();
        ASSERT_TRUE(pressed);
        EXPECT_EQ(pressed->message, WM_HOTKEY);
        EXPECT_EQ(pressed->wParam, 14001u);
        EXPECT_EQ(pressed->lParam, static_cast<LPARAM>(MOD_SHIFT | (kVkF5 << 16)));
        EXPECT_EQ(pressed->thread, m_window->ThreadId());

        // The same set unregistered and registered again asks nothing; a
        // changed key is bound on a new session, the old one closed.
        const std::vector<std::pair<int, UINT>> all = {{14000, 0}, {14001, 0}, {14002, 0}, {14003, 0}, {14004, 0}};
        ASSERT_TRUE(OnWindow(service, all, {{14000, MOD_CONTROL | MOD_ALT, kVkA}, {14001, MOD_SHIFT, kVkF5},
                                            {14002, 0, kVkNumpad1}, {14003, MOD_WIN, kVkMinus}, {14004, 0, kVkMute}}));
        ASSERT_TRUE(OnWindow(service, all, {{14000, MOD_CONTROL, kVkF5}, {14001, MOD_SHIFT, kVkF5}}));
        ASSERT_TRUE(portal.WaitForBinds([](const Binds& b) { return b.size() >= 2; }));
        const Binds second = portal.Binds();
        ASSERT_EQ(second.size(), 2u);
        EXPECT_EQ(second[1], (std::vector<BoundShortcut>{{"14000", "播放“鼓掌”", "CTRL+F5"},
                                                         {"14001", "Hotkey 14001", "SHIFT+F5"}}));
        EXPECT_EQ(portal.SessionsCreated(), 2);
        EXPECT_EQ(portal.SessionsOpen(), 1);
        EXPECT_EQ(portal.RefusedBinds(), 0);

        portal.Activate("14000");
        pressed = m_window->Next();
        ASSERT_TRUE(pressed);
        EXPECT_EQ(pressed->wParam, 14000u);
        EXPECT_EQ(pressed->lParam, static_cast<LPARAM>(MOD_CONTROL | (kVkF5 << 16)));
        // A shortcut no longer registered plays nothing.
        portal.Activate("14003");
        EXPECT_FALSE(NextBeforeFence());

        // The last one gone closes the session.
        ASSERT_TRUE(OnWindow(service, {{14000, 0}, {14001, 0}}, {}));
        ASSERT_TRUE(portal.WaitForOpenSessions(0));
        EXPECT_FALSE(OnWindow(service, {{14000, 0}}, {}));
    }
    // The next run: the desktop lists the set it holds, so nothing is bound
    // (nothing asks the user), and its shortcuts play.
    {
        WaylandHotKeyService service;
        ASSERT_TRUE(OnWindow(service, {}, {{14000, MOD_CONTROL, kVkF5}, {14001, MOD_SHIFT, kVkF5}}));
        ASSERT_TRUE(portal.WaitForOpenSessions(1));
        portal.Activate("14001");
        auto pressed = m_window->Next();
        ASSERT_TRUE(pressed);
        EXPECT_EQ(pressed->wParam, 14001u);
        ASSERT_TRUE(OnWindow(service, {{14000, 0}, {14001, 0}}, {}));
        ASSERT_TRUE(portal.WaitForOpenSessions(0));
        m_window.reset();
    }
    EXPECT_EQ(portal.Lists(), 3);
    EXPECT_EQ(portal.Binds().size(), 2u);
}

// (A bus with no portal at all would start the machine's own portal, if one
// is installed, on the private bus; it answers as the one without shortcuts.)
enum class Desktop { kPortalWithoutShortcuts, kNoSessionBus };

class PortalHotKeysMissing : public PortalHotKeys, public ::testing::WithParamInterface<Desktop> {};

TEST_P(PortalHotKeysMissing, WindowIsToldOnceThatHotkeysNeedAnX11Focus) {
    std::optional<FakeShortcutsPortal> portal;
    if (GetParam() == Desktop::kPortalWithoutShortcuts) portal.emplace(false);
    std::optional<test::ScopedEnv> noBus;
    if (GetParam() == Desktop::kNoSessionBus) {
        noBus.emplace("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/qv-bus");
    }
    {
        WaylandHotKeyService service;
        OnWindow(service, {}, {{14000, MOD_CONTROL, kVkA}, {14001, MOD_SHIFT, kVkF5}});
        auto told = m_window->Next();
        ASSERT_TRUE(told);
        EXPECT_EQ(told->message, WM_HOTKEY_FOCUS_ONLY);
        // Registered again, as when the switch goes off and on: not told
        // again, and with no X display either nothing takes the keys now.
        EXPECT_FALSE(OnWindow(service, {{14000, 0}, {14001, 0}},
                              {{14000, MOD_CONTROL, kVkA}, {14001, MOD_SHIFT, kVkF5}}));
        EXPECT_FALSE(NextBeforeFence());
        m_window.reset();
    }
    if (portal) {
        EXPECT_TRUE(portal->Binds().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Desktops, PortalHotKeysMissing,
                         ::testing::Values(Desktop::kPortalWithoutShortcuts, Desktop::kNoSessionBus),
                         [](const auto& info) {
                             return info.param == Desktop::kNoSessionBus ? "NoSessionBus" : "PortalWithoutShortcuts";
                         });

// The service a Wayland session gets from the layer binds at the portal;
// the process's first use decides, so this test uses the default alone.
TEST_F(PortalHotKeys, WaylandSessionGetsThePortal) {
    FakeShortcutsPortal portal;
    ASSERT_TRUE(portal.Ok());
    test::ScopedEnv wayland("WAYLAND_DISPLAY", "wayland-qv-test");
    ASSERT_TRUE(m_window->OnThread([&] { return RegisterHotKey(m_window->Hwnd(), 14000, MOD_ALT, kVkF5); }));
    ASSERT_TRUE(portal.WaitForBinds([](const Binds& b) { return !b.empty(); }));
    EXPECT_EQ(portal.Binds()[0][0].trigger, "ALT+F5");
    EXPECT_TRUE(m_window->OnThread([&] { return UnregisterHotKey(m_window->Hwnd(), 14000); }));
    ASSERT_TRUE(portal.WaitForOpenSessions(0));
}

}  // namespace
}  // namespace qv::desktop
