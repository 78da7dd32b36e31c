#include "platform/ui/desktop/TrayIcon.h"
#include "platform/ui/desktop/TrayIconPixels.h"

#include <gtest/gtest.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <tuple>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "SniPeers.h"
#include "tests/support/desktop/FakeSystemTray.h"
#include "tests/support/desktop/PrivateBus.h"
#include "tests/support/desktop/WindowThread.h"
#include "tests/support/desktop/XvfbServer.h"

namespace qv::desktop {
namespace {

using test::FakeWatcher;
using test::ScopedEnv;
using test::TrayHost;

constexpr UINT kTrayCallback = 2125;
constexpr UINT kTrayId = 100;

NotifyIconData IconData(HWND hwnd) {
    NotifyIconData data;
    data.hwnd = hwnd;
    data.id = kTrayId;
    data.flags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data.callbackMessage = kTrayCallback;
    // Two sizes and a malformed one (fewer pixels than its size), which is left out.
    data.icon = {{2, 1, {0xFF102030u, 0x80FFFFFFu}}, {1, 1, {0x40000000u}}, {2, 2, {0xFF000000u}}};
    data.tip = u"Quorvel";
    return data;
}

class TrayOnPrivateBus : public ::testing::Test {
protected:
    void SetUp() override {
        if (!bus_.Start()) GTEST_SKIP() << "dbus-daemon is not available";
        env_.emplace("DBUS_SESSION_BUS_ADDRESS", bus_.Address());
    }
    BOOL Notify(DWORD message, const NotifyIconData& data) {
        return window_.OnThread([&] { return Shell_NotifyIcon(message, data); });
    }

    test::PrivateBus bus_;
    std::optional<ScopedEnv> env_;
    test::WindowThread window_;
};

TEST_F(TrayOnPrivateBus, ClicksReachTheWindowAsTrayCallbackMessages) {
    FakeWatcher watcher;
    ASSERT_TRUE(watcher.Ok());
    ASSERT_TRUE(Notify(NIM_ADD, IconData(window_.Hwnd())));
    ASSERT_EQ(watcher.Items().size(), 1u);
    const std::string item = watcher.Items()[0];
    TrayHost host;

    ASSERT_TRUE(host.Call(item, "Activate"));
    for (LPARAM expected : {0x201, 0x202}) {  // WM_LBUTTONDOWN, WM_LBUTTONUP
        auto m = window_.Next();
        ASSERT_TRUE(m);
        EXPECT_EQ(m->message, kTrayCallback);
        EXPECT_EQ(m->wParam, kTrayId);
        EXPECT_EQ(m->lParam, expected);
        EXPECT_EQ(m->thread, window_.ThreadId());
    }
    ASSERT_TRUE(host.Call(item, "ContextMenu"));
    for (LPARAM expected : {0x204, 0x205}) {  // WM_RBUTTONDOWN, WM_RBUTTONUP
        auto m = window_.Next();
        ASSERT_TRUE(m);
        EXPECT_EQ(m->lParam, expected);
    }
    EXPECT_TRUE(Notify(NIM_DELETE, IconData(window_.Hwnd())));
}

TEST_F(TrayOnPrivateBus, ShowsTipAndIconAndFollowsModifyAndDelete) {
    FakeWatcher watcher;
    ASSERT_TRUE(watcher.Ok());
    NotifyIconData data = IconData(window_.Hwnd());
    ASSERT_TRUE(Notify(NIM_ADD, data));
    EXPECT_FALSE(Notify(NIM_ADD, data));  // already there
    const std::string item = watcher.Items().at(0);
    TrayHost host;

    EXPECT_EQ(host.Text(item, "Title"), "Quorvel");
    const auto pixmaps = host.Pixmaps(item);
    ASSERT_TRUE(pixmaps);
    using Pixmap = TrayHost::PixmapData;
    EXPECT_EQ(*pixmaps, (std::vector<Pixmap>{Pixmap{2, 1, {0xFF, 0x10, 0x20, 0x30, 0x80, 0xFF, 0xFF, 0xFF}},
                                             Pixmap{1, 1, {0x40, 0x00, 0x00, 0x00}}}));

    data.flags = NIF_TIP;
    data.tip = std::u16string(130, u'声');
    ASSERT_TRUE(Notify(NIM_MODIFY, data));
    std::string expected;
    for (int i = 0; i < 127; ++i) expected += "声";
    EXPECT_EQ(host.Text(item, "Title"), expected);

    ASSERT_TRUE(Notify(NIM_DELETE, data));
    EXPECT_FALSE(Notify(NIM_DELETE, data));
    EXPECT_FALSE(Notify(NIM_MODIFY, data));
    bool gone = false;
    for (int i = 0; i < 100 && !(gone = !host.HasOwner(item)); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(gone);
}

// A tray that starts after the program, and one that restarts: the item
// registers with each new watcher within a second, and the service says
// whether a tray shows it.
TEST_F(TrayOnPrivateBus, RegistersWithEachWatcherThatComesLater) {
    ASSERT_TRUE(Notify(NIM_ADD, IconData(window_.Hwnd())));
    EXPECT_FALSE(TrayShowsIcons());
    std::string name;
    for (int start = 0; start < 2; ++start) {
        FakeWatcher watcher;
        ASSERT_TRUE(watcher.Ok());
        ASSERT_TRUE(watcher.WaitForItems(1, 1000)) << "start " << start;
        ASSERT_EQ(watcher.Items().size(), 1u);
        if (start == 0) name = watcher.Items()[0];
        EXPECT_EQ(watcher.Items()[0], name);
        for (int i = 0; i < 100 && !TrayShowsIcons(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_TRUE(TrayShowsIcons());
    }
    // The last watcher has gone.
    for (int i = 0; i < 100 && TrayShowsIcons(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(TrayShowsIcons());
    EXPECT_TRUE(Notify(NIM_DELETE, IconData(window_.Hwnd())));
    EXPECT_FALSE(Notify(NIM_DELETE, IconData(window_.Hwnd())));
}

std::vector<TrayMenuItem> Menu(bool aboutEnabled) {
    std::vector<TrayMenuItem> menu(4);
    menu[0].id = 7;
    menu[0].text = u"显示主界面";
    menu[1].id = 9;
    menu[1].text = u"关于_me";
    menu[1].enabled = aboutEnabled;
    menu[2].separator = true;
    menu[3].id = 10;
    menu[3].text = u"退出";
    return menu;
}

// The menu as a tray that draws it reads it: the item names its dbusmenu
// object, whose layout carries the labels, states and separators, whose
// "clicked" reaches the window as the item's command, and whose changes are
// announced.
TEST_F(TrayOnPrivateBus, ItsMenuIsPublishedForTraysThatDrawItThemselves) {
    FakeWatcher watcher;
    ASSERT_TRUE(watcher.Ok());
    NotifyIconData data = IconData(window_.Hwnd());
    data.flags |= NIF_MENU;
    data.menu = Menu(true);
    ASSERT_TRUE(Notify(NIM_ADD, data));
    ASSERT_TRUE(watcher.WaitForItems(1, 1000));
    test::MenuClient menu(watcher.Items()[0]);
    EXPECT_EQ(menu.Path(), "/MenuBar");

    using Entry = test::MenuClient::Entry;
    auto layout = menu.Layout();
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->second, (std::vector<Entry>{{7, "显示主界面", true, ""},
                                                 {9, "关于__me", true, ""},
                                                 {0x10002, "", true, "separator"},
                                                 {10, "退出", true, ""}}));
    EXPECT_EQ(menu.AboutToShow(0), std::optional<bool>(false));
    EXPECT_TRUE(menu.Event(0, "opened"));
    EXPECT_FALSE(menu.Event(12345, "clicked"));  // no such entry
    for (int id : {10, 7}) {
        ASSERT_TRUE(menu.Event(id, "clicked"));
        auto m = window_.Next();
        ASSERT_TRUE(m);
        EXPECT_EQ(m->message, static_cast<UINT>(WM_COMMAND));
        EXPECT_EQ(m->wParam, static_cast<WPARAM>(id));
        EXPECT_EQ(m->thread, window_.ThreadId());
    }

    // A change is announced and shows in the next layout; a disabled item
    // and a separator do nothing when clicked.
    test::SignalCounter updates("com.canonical.dbusmenu", "LayoutUpdated");
    data.flags = NIF_MENU;
    data.menu = Menu(false);
    ASSERT_TRUE(Notify(NIM_MODIFY, data));
    EXPECT_TRUE(updates.WaitFor(1, 5000));
    const auto changed = menu.Layout();
    ASSERT_TRUE(changed);
    EXPECT_GT(changed->first, layout->first);
    EXPECT_FALSE(changed->second.at(1).enabled);
    ASSERT_TRUE(menu.Event(9, "clicked"));
    ASSERT_TRUE(menu.Event(0x10002, "clicked"));
    ASSERT_TRUE(menu.Event(7, "clicked"));
    auto m = window_.Next();
    ASSERT_TRUE(m);
    EXPECT_EQ(m->wParam, 7u);  // only the enabled item's command came
    // The same menu again changes nothing.
    ASSERT_TRUE(Notify(NIM_MODIFY, data));
    EXPECT_EQ(menu.Layout()->first, changed->first);
    EXPECT_TRUE(Notify(NIM_DELETE, data));
}

TEST(TrayWithoutBus, AbsentCleanly) {
    ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/qv-bus");
    ScopedEnv display("DISPLAY", "");
    test::WindowThread window;
    NotifyIconData data = IconData(window.Hwnd());
    EXPECT_FALSE(window.OnThread([&] { return Shell_NotifyIcon(NIM_ADD, data); }));
    EXPECT_FALSE(window.OnThread([&] { return Shell_NotifyIcon(NIM_MODIFY, data); }));
}

// The size a tray of some size gets drawn from: the smallest that is large
// enough, else the largest.
TEST(TrayIconPixels, TheSizeThatFitsIsPicked) {
    std::vector<TrayIconImage> sizes;
    for (int side : {16, 32, 48, 128}) sizes.push_back({side, side, std::vector<std::uint32_t>(side * side)});
    for (auto [tray, picked] : {std::pair{8, 16}, {16, 16}, {22, 32}, {24, 32}, {33, 48}, {64, 128}, {200, 128}}) {
        const TrayIconImage* image = PickIconSize(sizes, tray);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->width, picked) << tray;
    }
    EXPECT_EQ(PickIconSize({}, 24), nullptr);
}

bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 5000) {
    for (int waited = 0; !done(); waited += 10) {
        if (waited >= timeoutMs) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// One colour in every size given; the tray picks one by its own size.
std::vector<TrayIconImage> Icon(std::uint32_t small, std::uint32_t large) {
    return {{16, 16, std::vector<std::uint32_t>(16 * 16, small)}, {32, 32, std::vector<std::uint32_t>(32 * 32, large)}};
}

// With no session bus, an XEmbed System Tray manager that starts after the
// program gets the icon: it docks, is drawn at the tray's size from the size
// that fits, follows changes, takes left and right clicks, and docks again
// with the next manager when the first goes.
TEST(TrayOnXEmbed, DocksWithEachManagerDrawsTheIconAndTakesClicks) {
    test::XvfbServer x;
    if (!x.Start("320x240")) GTEST_SKIP() << "Xvfb is not available";
    ScopedEnv display("DISPLAY", x.Display());
    ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/qv-bus");
    test::WindowThread window;
    NotifyIconData data = IconData(window.Hwnd());
    data.icon = Icon(0xFFFF0000u, 0x8000FF00u);  // half-transparent green over the tray's grey
    ASSERT_TRUE(window.OnThread([&] { return Shell_NotifyIcon(NIM_ADD, data); }));
    EXPECT_FALSE(TrayShowsIcons());

    const std::uint32_t grey = 0x404040, blend = 0x20A020;
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        test::FakeSystemTray tray(x.Display());
        ASSERT_TRUE(tray.Start());
        ASSERT_TRUE(tray.WaitForIcon(5000)) << "the icon did not dock";
        const auto [minWidth, minHeight] = tray.IconMinSize();
        EXPECT_TRUE(minWidth >= 16 && minHeight >= 16) << minWidth << "x" << minHeight;
        EXPECT_TRUE(WaitUntil([] { return TrayShowsIcons(); }));
        std::vector<std::uint32_t> pixels;
        EXPECT_TRUE(WaitUntil([&] {
            pixels = tray.IconPixels();
            return pixels.size() == 24u * 24u && pixels.front() == blend && pixels.back() == blend;
        })) << std::hex << (pixels.empty() ? 0 : pixels.front()) << " instead of " << blend << " over " << grey
            << std::dec << "; " << tray.Docked() << " dock requests";
        EXPECT_EQ(tray.Docked(), 1u);

        // Resting on the icon shows the tip, inside the screen, until the
        // pointer leaves.
        tray.PointerToIcon();
        std::optional<std::tuple<int, int, int, int>> tip;
        EXPECT_TRUE(WaitUntil([&] { return (tip = tray.FindTopLevel("Quorvel")).has_value(); })) << "no tip";
        if (tip) {
            const auto [tx, ty, tw, th] = *tip;
            EXPECT_TRUE(tx >= 0 && ty >= 0 && tx + tw <= 320 && ty + th <= 240 && tw > 10 && th > 5);
        }
        tray.PointerTo(10, 200);
        EXPECT_TRUE(WaitUntil([&] { return !tray.FindTopLevel("Quorvel"); })) << "the tip stayed";

        for (auto [button, down, up] : {std::tuple{1, 0x201, 0x202}, std::tuple{3, 0x204, 0x205}}) {
            tray.ClickIcon(button);
            for (LPARAM expected : {down, up}) {
                auto m = window.Next();
                ASSERT_TRUE(m);
                EXPECT_EQ(m->message, kTrayCallback);
                EXPECT_EQ(m->wParam, kTrayId);
                EXPECT_EQ(m->lParam, expected);
                EXPECT_EQ(m->thread, window.ThreadId());
            }
        }
        if (start == 0) {
            data.flags = NIF_ICON;
            data.icon = Icon(0xFF0000FFu, 0xFF0000FFu);
            ASSERT_TRUE(window.OnThread([&] { return Shell_NotifyIcon(NIM_MODIFY, data); }));
            EXPECT_TRUE(WaitUntil([&] { return tray.IconPixels().front() == 0x0000FF; }));
            data.icon = Icon(0xFFFF0000u, 0x8000FF00u);
            ASSERT_TRUE(window.OnThread([&] { return Shell_NotifyIcon(NIM_MODIFY, data); }));
        }
    }
    // The last manager went.
    EXPECT_TRUE(WaitUntil([] { return !TrayShowsIcons(); }));
    EXPECT_TRUE(window.OnThread([&] { return Shell_NotifyIcon(NIM_DELETE, data); }));
}

}  // namespace
}  // namespace qv::desktop
