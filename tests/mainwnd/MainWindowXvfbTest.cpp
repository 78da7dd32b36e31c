// The real program (quorvel with dorbII.so) against the simulated card
// (cardsim) on a private X server: the main window, its boxes and its close
// rule, with screenshots kept as artifacts.
#include <X11/keysym.h>
#include <signal.h>
#include <sys/mount.h>
#include <unistd.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "platform/os/Profile.h"
#include "platform/os/Utf.h"
#include "tests/ui/desktop/SniPeers.h"
#include "tests/support/CatalogSim.h"
#include "tests/support/desktop/FakeSystemTray.h"
#include "tests/support/desktop/PrivateBus.h"
#include "tests/support/desktop/XClient.h"
#include "tests/support/desktop/XvfbServer.h"
#include "tests/support/process/CardSimProcess.h"
#include "tests/support/process/HostProcess.h"

namespace qv::test {
namespace {

constexpr const char* kMainTitle = "Quorvel";
constexpr const char* kSessionOpen = "> 90 00 00 00 01";
constexpr const char* kSessionClose = "> 90 00 00 00 00";

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

class MainWindowOnX : public ::testing::Test {
protected:
    void SetUp() override { StartScreen(true); }
    void StartScreen(bool withCard) {
        if (!m_x.Start("1280x960")) GTEST_SKIP() << "Xvfb is not available";
        std::filesystem::copy_file(QV_DORBII_PLUGIN, m_box.ProgramFolder() + "/dorbII.so");
        if (withCard) {
            ASSERT_TRUE(m_card.Start(m_box.SimSocket(), m_box.Root() + "/cardsim.log"));
        }
        m_client = std::make_unique<XClient>(m_x.Display());
        ASSERT_TRUE(m_client->Connected());
    }
    void TearDown() override {
        // A program the test left running is ended; one that hangs fails it.
        if (m_pid > 0) m_box.End(m_pid);
    }
    pid_t StartProgram(const std::string& bus = "unix:path=/nonexistent/qv-bus") {
        return m_box.Start({{"DISPLAY", m_x.Display()}, {"DBUS_SESSION_BUS_ADDRESS", bus}});
    }
    void WriteSettings(int closeOperation) {
        std::filesystem::create_directories(m_box.AppDataFolder());
        std::ofstream(m_box.AppDataFolder() + "/DorbIIConfigData.db")
            << "[Settings]\nCloseBtnOperation=" << closeOperation << "\n";
    }
    bool Exited(pid_t pid, int timeoutMs = 15000) {
        const auto status = m_box.Wait(pid, timeoutMs);
        return status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
    }
    bool StillRunning(pid_t pid) { return m_box.Running(pid); }
    // A window that has just opened is left a moment (its opening topmost
    // spell and first frames) before it is clicked.
    static void Settle() { Sleep(700); }
    // Caption buttons, from the right edge of the main window.
    void ClickCaption(const ScreenRect& main, int fromRight) { m_client->Click(main.Right() - fromRight + 12, main.y + 20); }
    // The menu that opened last (a tooltip over the button has one line).
    std::optional<ScreenRect> WaitForMenu() { return m_client->WaitForPopup(2 * 28); }
    // Items are 28 px high under the menu's 4 px frame; separators take 1 px.
    void ClickMenuItem(const ScreenRect& menu, int row, int separatorsAbove = 0) {
        m_client->Click(menu.x + menu.width / 2, menu.y + 4 + row * 28 + separatorsAbove + 14);
    }

    XvfbServer m_x;
    HostSandbox m_box;
    CardSimProcess m_card;
    std::unique_ptr<XClient> m_client;
    pid_t m_pid = -1;
};

TEST_F(MainWindowOnX, OpensWithTheSessionAndShowsTheDeviceInformationAndAboutBoxes) {
    m_pid = StartProgram();
    const auto main = m_client->WaitForWindow(kMainTitle);
    ASSERT_TRUE(main);
    EXPECT_EQ(main->width, 1040);
    ASSERT_TRUE(m_card.WaitFor(kSessionOpen));
    EXPECT_TRUE(m_card.WaitFor("> 94", 5));  // the full parameter sync
    EXPECT_TRUE(m_client->SaveShot(*main, "mainwnd/main_window.png"));

    ClickCaption(*main, 100);  // menu
    auto menu = WaitForMenu();
    ASSERT_TRUE(menu);
    EXPECT_TRUE(m_client->SaveShot(*menu, "mainwnd/main_menu.png", 4));
    ClickMenuItem(*menu, 0);  // 设备信息
    const auto info = m_client->WaitForWindow("设备信息");
    ASSERT_TRUE(info);
    EXPECT_GE(m_card.Count("> 92"), 1);
    EXPECT_TRUE(m_client->SaveShot(*info, "mainwnd/device_info.png"));
    EXPECT_TRUE(m_client->SaveShot(*main, "mainwnd/main_window_with_device_info.png"));
    m_client->Click(info->Right() - 32 + 12, info->y + 6 + 12);  // its close button
    ASSERT_TRUE(m_client->WaitUntilGone("设备信息"));

    ClickCaption(*main, 100);
    menu = WaitForMenu();
    ASSERT_TRUE(menu);
    // 关于, below a separator. The box closes when it loses the activation
    // with the pointer outside it; without a window manager the menu's end
    // can take the activation from it, so the pointer goes where it opens.
    m_client->ClickThenMoveTo(menu->x + menu->width / 2, menu->y + 4 + 3 * 28 + 1 + 14, main->x + main->width / 2,
                              main->y + main->height / 2);
    const auto about = m_client->WaitForWindow("Dorb Ⅱ Pro");
    ASSERT_TRUE(about);
    EXPECT_TRUE(m_client->SaveShot(*about, "mainwnd/about.png"));
    // A click on the main window's title closes it.
    m_client->Click(main->x + 200, main->y + 20);
    EXPECT_TRUE(m_client->WaitUntilGone("Dorb Ⅱ Pro", 5000));

    ClickCaption(*main, 36);  // close: CloseBtnOperation 1 ends the program
    EXPECT_TRUE(Exited(m_pid));
    m_pid = -1;
    EXPECT_EQ(m_card.Count(kSessionClose), 1);
}

// Whether the window comes to the place within the time; where it is
// otherwise.
::testing::AssertionResult Reaches(XClient& client, const std::string& title, int x, int y) {
    std::optional<ScreenRect> rc;
    for (int i = 0; i < 250; ++i, Sleep(20)) {
        rc = client.FindWindow(title);
        if (rc && rc->x == x && rc->y == y) return ::testing::AssertionSuccess();
    }
    if (!rc) return ::testing::AssertionFailure() << title << " is gone";
    return ::testing::AssertionFailure() << title << " is at " << rc->x << "," << rc->y << ", not " << x << "," << y;
}

// The caption drags from its title text and from its logo, on the main
// window and on a save dialog, and both carry the program's icon; only the
// dialog belongs to another window.
TEST_F(MainWindowOnX, CaptionsDragFromTheirTitleAndLogoAndWindowsCarryTheIcon) {
    m_pid = StartProgram();
    auto main = m_client->WaitForWindow(kMainTitle);
    ASSERT_TRUE(main);
    ASSERT_TRUE(m_card.WaitFor(kSessionOpen));
    Settle();
    const auto mainId = m_client->WindowId(kMainTitle);
    ASSERT_TRUE(mainId);
    const std::vector<std::string> logoSizes{"16x16", "32x32", "48x48", "128x128"};
    EXPECT_EQ(m_client->IconSizes(*mainId), logoSizes);
    EXPECT_TRUE(m_client->Property(*mainId, "WM_TRANSIENT_FOR").empty());
    // Above the others only for its first moment, a window manager told so.
    bool above = true;
    for (int i = 0; i < 250 && (above = m_client->HasAtom(*mainId, "_NET_WM_STATE", "_NET_WM_STATE_ABOVE")); ++i) Sleep(20);
    EXPECT_FALSE(above) << "the main window stayed top-most";

    struct Press {
        const char* part;
        int x, y;  // from the window's corner
        int dx, dy;
    };
    // Where the window settled: it is placed once it has mapped.
    ScreenRect at = m_client->FindWindow(kMainTitle).value_or(*main);
    for (const Press& p : {Press{"the title", 70, 20, 60, 40}, Press{"the logo", 22, 20, -30, 25}}) {
        SCOPED_TRACE(p.part);
        m_client->Drag(at.x + p.x, at.y + p.y, p.dx, p.dy);
        EXPECT_TRUE(Reaches(*m_client, kMainTitle, at.x + p.dx, at.y + p.dy));
        at = m_client->FindWindow(kMainTitle).value_or(at);
    }

    // The save-effect dialog, by its title.
    m_client->Click(at.x + 12 + 144, at.y + 41 + 254 + 15);
    const auto dialog = m_client->WaitForWindow("保存音效");
    ASSERT_TRUE(dialog);
    const auto dialogId = m_client->WindowId("保存音效");
    ASSERT_TRUE(dialogId);
    EXPECT_EQ(m_client->IconSizes(*dialogId), logoSizes);
    EXPECT_EQ(m_client->Property(*dialogId, "WM_TRANSIENT_FOR"), std::vector<std::uint32_t>{*mainId});
    // Its name for task bars that read WM_NAME, in the type that says UTF-8.
    EXPECT_EQ(m_client->PropertyType(*dialogId, "WM_NAME"), "UTF8_STRING");
    // A modal dialog of the main window to a window manager.
    EXPECT_TRUE(m_client->HasAtom(*dialogId, "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_DIALOG"));
    EXPECT_TRUE(m_client->HasAtom(*dialogId, "_NET_WM_STATE", "_NET_WM_STATE_MODAL"));
    m_client->Drag(dialog->x + 40, dialog->y + 18, 50, 30);
    EXPECT_TRUE(Reaches(*m_client, "保存音效", dialog->x + 50, dialog->y + 30));
    // A click on the main window it blocks leaves the keys with the dialog.
    m_client->Click(at.x + 300, at.y + 20);
    Sleep(300);
    // The list of 保存位置 (layout: 112,104 to 24 px from the right, 28 high)
    // drops right under its box; Escape closes it, and then the dialog.
    const ScreenRect saveTo{dialog->x + 50 + 112, dialog->y + 30 + 104, dialog->width - 112 - 24, 28};
    m_client->Click(saveTo.x + saveTo.width / 2, saveTo.y + 14);
    const auto list = m_client->WaitForPopup(3 * 28);
    ASSERT_TRUE(list) << "no list";
    EXPECT_EQ(list->x, saveTo.x);
    EXPECT_EQ(list->y, saveTo.Bottom());
    m_client->Tap({}, XK_Escape);
    auto listShown = [&] {
        for (const XClient::Window& w : m_client->MappedWindows())
            if (w.title.empty() && w.rect.width < 400 && w.rect.height >= 3 * 28) return true;
        return false;
    };
    bool closed = false;
    for (int i = 0; i < 250 && !(closed = !listShown()); ++i) Sleep(20);
    EXPECT_TRUE(closed) << "the list stayed";
    EXPECT_TRUE(m_client->FindWindow("保存音效"));
    m_client->Tap({}, XK_Escape);
    EXPECT_TRUE(m_client->WaitUntilGone("保存音效"));
}

// SDL_VIDEODRIVER, which some users set for games, does not keep the
// program from its X display.
TEST_F(MainWindowOnX, ShowsItsWindowWhateverSdlVideoDriverSays) {
    m_pid = m_box.Start({{"DISPLAY", m_x.Display()},
                         {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/qv-bus"},
                         {"SDL_VIDEODRIVER", "wayland"}});
    EXPECT_TRUE(m_client->WaitForWindow(kMainTitle));
}

// Without a card the page is locked, its message on a panel in the middle;
// the window's rounded corners show the desktop, not black.
TEST(MainWindowWithoutCardOnX, ThePageIsLockedUnderAMessageOnAPanel) {
    XvfbServer x;
    if (!x.Start("1280x960")) GTEST_SKIP() << "Xvfb is not available";
    HostSandbox box;
    std::filesystem::copy_file(QV_DORBII_PLUGIN, box.ProgramFolder() + "/dorbII.so");
    // The family last used, so its window opens with no card to choose it.
    std::filesystem::create_directories(box.AppDataFolder());
    std::ofstream(box.AppDataFolder() + "/modulecfg.ini") << "[Module]\nname=dorbII.so\n";
    XClient client(x.Display());
    ASSERT_TRUE(client.Connected());
    constexpr std::uint32_t kDesktop = 0x45C46B;
    client.PaintRoot(kDesktop);
    const pid_t pid = box.Start({{"DISPLAY", x.Display()}, {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/qv-bus"}});
    const auto main = client.WaitForWindow(kMainTitle);
    ASSERT_TRUE(main);
    // The panel (640 x 64) in the middle of the effect side (639 px below the
    // caption), in the panel colour once the page has found no card.
    const ScreenRect panelEdge{main->x + main->width / 2 - 316, main->y + 41 + 639 / 2, 1, 1};
    std::vector<std::uint32_t> pixel;
    for (int i = 0; i < 250 && pixel != std::vector<std::uint32_t>{0x2A2C33u}; ++i, Sleep(20)) pixel = client.Grab(panelEdge);
    EXPECT_EQ(pixel, std::vector<std::uint32_t>{0x2A2C33u}) << "no panel under the message";
    EXPECT_TRUE(client.SaveShot(*main, "mainwnd/main_window_no_card.png"));
    const auto corner = client.Grab({main->x, main->y, 1, 1});
    ASSERT_EQ(corner.size(), 1u);
    EXPECT_EQ(corner[0], kDesktop) << std::hex << corner[0];
    EXPECT_TRUE(client.SaveZoomedShot({main->x, main->y, 24, 24}, "mainwnd/main_window_corner_4x.png", 4));
    kill(pid, SIGTERM);
    EXPECT_TRUE(box.Wait(pid, 10000));
}

TEST_F(MainWindowOnX, ClosedToTheTrayItKeepsTheSessionUntilTheTraysExit) {
    PrivateBus bus;
    if (!bus.Start()) GTEST_SKIP() << "dbus-daemon is not available";
    ScopedEnv env("DBUS_SESSION_BUS_ADDRESS", bus.Address());
    FakeWatcher watcher;
    ASSERT_TRUE(watcher.Ok());
    WriteSettings(0);
    m_pid = StartProgram(bus.Address());
    auto main = m_client->WaitForWindow(kMainTitle);
    ASSERT_TRUE(main);
    ASSERT_TRUE(m_card.WaitFor(kSessionOpen));

    Settle();
    ClickCaption(*main, 36);
    ASSERT_TRUE(m_client->WaitUntilGone(kMainTitle));
    Sleep(300);
    EXPECT_TRUE(StillRunning(m_pid));
    EXPECT_EQ(m_card.Count(kSessionClose), 0);

    // A second start brings the window back and ends at once.
    const pid_t second = StartProgram(bus.Address());
    EXPECT_TRUE(Exited(second));
    main = m_client->WaitForWindow(kMainTitle);
    ASSERT_TRUE(main);
    EXPECT_EQ(m_card.Count(kSessionOpen), 1);
    Settle();

    // Closed again, the tray icon opens it.
    ClickCaption(*main, 36);
    ASSERT_TRUE(m_client->WaitUntilGone(kMainTitle));
    ASSERT_EQ(watcher.Items().size(), 1u);
    const std::string item = watcher.Items()[0];
    TrayHost tray;
    ASSERT_TRUE(tray.Call(item, "Activate"));
    main = m_client->WaitForWindow(kMainTitle);
    ASSERT_TRUE(main);

    // The tray menu's exit ends the run and the session, once.
    m_client->MoveTo(600, 300);
    Sleep(100);
    ASSERT_TRUE(tray.Call(item, "ContextMenu"));
    const auto menu = WaitForMenu();
    ASSERT_TRUE(menu);
    EXPECT_TRUE(m_client->SaveShot(*menu, "mainwnd/tray_menu.png", 4));
    ClickMenuItem(*menu, 2, 1);  // Exit, below a separator
    EXPECT_TRUE(Exited(m_pid));
    m_pid = -1;
    EXPECT_EQ(m_card.Count(kSessionClose), 1);
    EXPECT_EQ(m_card.Count(kSessionOpen), 1);
}

// A tray that starts after the program: until then, closing to the tray
// minimises the window; then the icon registers within a second and its
// menu, as a tray that draws it reads it, shows the window, opens the about
// box and ends the run.
TEST_F(MainWindowOnX, ATrayThatStartsLaterGetsTheIconAndItsMenu) {
    PrivateBus bus;
    if (!bus.Start()) GTEST_SKIP() << "dbus-daemon is not available";
    ScopedEnv env("DBUS_SESSION_BUS_ADDRESS", bus.Address());
    WriteSettings(0);
    m_pid = StartProgram(bus.Address());
    auto main = m_client->WaitForWindow(kMainTitle);
    ASSERT_TRUE(main);
    ASSERT_TRUE(m_card.WaitFor(kSessionOpen));
    const auto id = m_client->WindowId(kMainTitle);
    ASSERT_TRUE(id);
    Settle();

    ClickCaption(*main, 36);
    if (!m_x.WindowManager().empty()) {
        bool iconic = false;
        for (int i = 0; i < 500 && !iconic; ++i, Sleep(20)) {
            const auto state = m_client->Property(*id, "WM_STATE");
            iconic = !state.empty() && state[0] == 3;  // IconicState
        }
        EXPECT_TRUE(iconic) << "not minimised";
    } else {
        Sleep(500);
        EXPECT_TRUE(m_client->FindWindow(kMainTitle)) << "closed with no tray to bring it back";
    }
    EXPECT_TRUE(StillRunning(m_pid));
    EXPECT_EQ(m_card.Count(kSessionClose), 0);

    // The item's answer says the program's loop is serving its bus (the
    // start's parameter sync keeps it busy a while on a loaded machine);
    // from then on a new tray gets the item within a second.
    TrayHost host;
    EXPECT_EQ(host.Text("org.kde.StatusNotifierItem-" + std::to_string(m_pid) + "-1", "Title"), "Quorvel");
    FakeWatcher watcher;
    ASSERT_TRUE(watcher.Ok());
    ASSERT_TRUE(watcher.WaitForItems(1, 1000)) << "the icon did not register with the new tray";
    MenuClient menu(watcher.Items()[0]);
    const auto layout = menu.Layout();
    ASSERT_TRUE(layout);
    std::vector<std::string> labels;
    for (const auto& entry : layout->second) labels.push_back(entry.type == "separator" ? "-" : entry.label);
    EXPECT_EQ(labels, (std::vector<std::string>{"显示主界面", "关于", "-", "退出"}));
    auto idOf = [&](const std::string& label) {
        for (const auto& entry : layout->second)
            if (entry.label == label) return entry.id;
        return -1;
    };

    // Now the window closes to the tray, and the menu brings it back.
    ASSERT_TRUE(menu.Event(idOf("显示主界面"), "clicked"));
    main = m_client->WaitForWindow(kMainTitle);
    ASSERT_TRUE(main);
    Settle();
    ClickCaption(*main, 36);
    ASSERT_TRUE(m_client->WaitUntilGone(kMainTitle));
    ASSERT_TRUE(menu.Event(idOf("显示主界面"), "clicked"));
    ASSERT_TRUE(m_client->WaitForWindow(kMainTitle));

    ASSERT_TRUE(menu.Event(idOf("关于"), "clicked"));
    const auto about = m_client->WaitForWindow("Dorb Ⅱ Pro");
    ASSERT_TRUE(about);
    EXPECT_TRUE(m_client->SaveShot(*about, "mainwnd/tray_about.png"));
    ASSERT_TRUE(menu.Event(idOf("退出"), "clicked"));
    EXPECT_TRUE(Exited(m_pid));
    m_pid = -1;
    EXPECT_EQ(m_card.Count(kSessionClose), 1);
}

// With no session bus, an XEmbed tray (as with openbox and a stand-alone
// tray) shows the icon: a left click hides and shows the window, closing
// goes to the tray, and a right click opens the tray menu at the pointer,
// at the screen's edge on the pointer's other side, where its exit ends the
// run.
TEST_F(MainWindowOnX, AnXEmbedTrayShowsTheIconAndOpensItsMenu) {
    WriteSettings(0);
    FakeSystemTray tray(m_x.Display());
    ASSERT_TRUE(tray.Start());
    m_pid = StartProgram();
    auto main = m_client->WaitForWindow(kMainTitle);
    ASSERT_TRUE(main);
    ASSERT_TRUE(m_card.WaitFor(kSessionOpen));
    ASSERT_TRUE(tray.WaitForIcon(15000)) << "the icon did not dock";
    Settle();

    tray.ClickIcon(1);
    ASSERT_TRUE(m_client->WaitUntilGone(kMainTitle));
    tray.ClickIcon(1);
    main = m_client->WaitForWindow(kMainTitle);
    ASSERT_TRUE(main);
    Settle();
    ClickCaption(*main, 36);
    ASSERT_TRUE(m_client->WaitUntilGone(kMainTitle));
    Sleep(300);
    EXPECT_TRUE(StillRunning(m_pid));
    EXPECT_EQ(m_card.Count(kSessionClose), 0);

    tray.ClickIcon(3);
    const auto menu = WaitForMenu();
    ASSERT_TRUE(menu);
    const auto [iconX, iconY] = tray.IconCorner();
    const int px = iconX + FakeSystemTray::kIconSize / 2, py = iconY + FakeSystemTray::kIconSize / 2;
    EXPECT_FALSE(px >= menu->x && px < menu->Right() && py >= menu->y && py < menu->y + menu->height)
        << "the pointer rests on the menu";
    EXPECT_TRUE(m_client->SaveShot(*menu, "mainwnd/xembed_tray_menu.png", 4));
    ClickMenuItem(*menu, 2, 1);  // Exit, below a separator
    EXPECT_TRUE(Exited(m_pid));
    m_pid = -1;
    EXPECT_EQ(m_card.Count(kSessionClose), 1);
}

// Every way a run ends, with or without the card and with a catalogue that
// answers or one that never does: the process is gone soon after its
// window (the time is printed; the program aims at half a second), it
// printed nothing, and the locks it made in the runtime folder are gone
// with it.
struct ExitCase {
    const char* name;
    enum How { kClose, kTrayExit, kSignal } how;
    bool card;
    bool stalledCatalogue;
};

void PrintTo(const ExitCase& c, std::ostream* out) { *out << c.name; }

class ExitOnX : public MainWindowOnX, public ::testing::WithParamInterface<ExitCase> {
protected:
    void SetUp() override {
        StartScreen(GetParam().card);
        if (IsSkipped() || HasFatalFailure()) return;
        WriteSettings(1);
        // Without a card the program starts with the family it ran last.
        std::ofstream(m_box.AppDataFolder() + "/modulecfg.ini") << "[Module]\nname=dorbII.so\n";
    }
};

TEST_P(ExitOnX, TheProcessEndsPromptlyQuietlyAndTakesItsLocks) {
    const ExitCase& c = GetParam();
    PrivateBus bus;
    std::optional<ScopedEnv> busEnv;
    std::unique_ptr<FakeWatcher> watcher;
    std::string busAddress = "unix:path=/nonexistent/qv-bus";
    if (c.how == ExitCase::kTrayExit) {
        if (!bus.Start()) GTEST_SKIP() << "dbus-daemon is not available";
        busEnv.emplace("DBUS_SESSION_BUS_ADDRESS", bus.Address());
        watcher = std::make_unique<FakeWatcher>();
        ASSERT_TRUE(watcher->Ok());
        busAddress = bus.Address();
    }
    CatalogSim catalogue(c.stalledCatalogue ? std::vector<std::string>{"--switch", "stalled"} : std::vector<std::string>{});
    ASSERT_TRUE(catalogue.Start());
    const std::string out = m_box.Root() + "/quorvel.out";
    // Under the sanitizers the leak check at exit is timed and reported here
    // too; it is not the program's (the other runs check for leaks).
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string asanOptions = std::string(asan ? asan : "") + ":detect_leaks=0";
    m_pid = m_box.StartCommand({m_box.ProgramFolder() + "/quorvel"},
                               {{"DISPLAY", m_x.Display()},
                                {"DBUS_SESSION_BUS_ADDRESS", busAddress},
                                {"QV_CATALOGUE_URL", catalogue.Base() + "/tuning"},
                                {"ASAN_OPTIONS", asanOptions}},
                               out);
    const auto main = m_client->WaitForWindow(kMainTitle);
    ASSERT_TRUE(main);
    if (c.card) {
        ASSERT_TRUE(m_card.WaitFor(kSessionOpen));
    }
    // The catalogue has been asked (and, stalled, holds the request).
    bool fetching = false;
    for (int i = 0; i < 500 && !fetching; ++i, Sleep(20)) fetching = !catalogue.Requests().empty();
    ASSERT_TRUE(fetching) << "the catalogue was not asked";
    Settle();

    using Clock = std::chrono::steady_clock;
    std::optional<Clock::time_point> asked;
    switch (c.how) {
    case ExitCase::kClose:
        asked = Clock::now();
        ClickCaption(*main, 36);
        break;
    case ExitCase::kSignal:
        asked = Clock::now();
        kill(m_pid, SIGTERM);
        break;
    case ExitCase::kTrayExit: {
        ASSERT_EQ(watcher->Items().size(), 1u);
        TrayHost tray;
        ASSERT_TRUE(tray.Call(watcher->Items()[0], "ContextMenu"));
        const auto menu = WaitForMenu();
        ASSERT_TRUE(menu);
        asked = Clock::now();
        ClickMenuItem(*menu, 2, 1);  // Exit, below a separator
        break;
    }
    }
    // Timed from the moment the window is seen gone to the process's end.
    std::optional<Clock::time_point> gone;
    const Clock::time_point limit = *asked + std::chrono::seconds(10);
    while (m_box.Running(m_pid) && Clock::now() < limit) {
        if (!gone && !m_client->FindWindow(kMainTitle)) gone = Clock::now();
        Sleep(5);
    }
    const Clock::time_point ended = Clock::now();
    if (!gone) gone = ended;  // it went with the process
    const auto status = m_box.Wait(m_pid, 0);
    m_pid = -1;
    auto msSince = [&](Clock::time_point from) {
        return static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(ended - from).count());
    };
    const long long ms = msSince(*gone);
    RecordProperty("exit_ms", static_cast<int>(ms));
    std::printf("%s: the process ended %lld ms after its window went, %lld ms after it was asked to\n", c.name, ms,
                msSince(*asked));
    ASSERT_TRUE(status);
    // Tens of milliseconds on a quiet machine, about 2 s with twenty copies
    // at once under the sanitizers; the bound only catches a wait for a
    // stalled request (7 s) or a thread, not a loaded machine.
    EXPECT_LE(ms, 5000);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
    EXPECT_EQ(ReadFileText(out), "");
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(m_box.Root() + "/run")) left.push_back(entry.path());
    EXPECT_EQ(left, std::vector<std::string>{});
    if (c.card) {
        EXPECT_EQ(m_card.Count(kSessionClose), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, ExitOnX,
    ::testing::Values(ExitCase{"CloseWithTheCard", ExitCase::kClose, true, false},
                      ExitCase{"CloseWithoutACard", ExitCase::kClose, false, false},
                      ExitCase{"CloseWithoutACardAndAStalledCatalogue", ExitCase::kClose, false, true},
                      ExitCase{"TrayExitWithTheCard", ExitCase::kTrayExit, true, false},
                      ExitCase{"TrayExitWithoutACardAndAStalledCatalogue", ExitCase::kTrayExit, false, true},
                      ExitCase{"SignalWithTheCardAndAStalledCatalogue", ExitCase::kSignal, true, true},
                      ExitCase{"SignalWithoutACard", ExitCase::kSignal, false, false}),
    [](const auto& info) { return std::string(info.param.name); });


// Files the program keeps, each found damaged at start: set aside with
// their bytes, the user told once per file, and the program runs on.
TEST_F(MainWindowOnX, DamagedFilesAreSetAsideAndToldOfAndTheWindowStillShows) {
    namespace fs = std::filesystem;
    const std::string config = m_box.Root() + "/config/Quorvel";
    fs::create_directories(m_box.AppDataFolder());
    fs::create_directories(config);
    const std::map<std::string, std::string> damaged = {
        {m_box.AppDataFolder() + "/modulecfg.ini", std::string("[Module]\0name=dorbII.so\n", 24)},
        {m_box.AppDataFolder() + "/DorbIIConfigData.db", std::string("\xFF\xFE[\0S\0]\0\0\0", 10)},
        {config + "/registry.ini", std::string(2u << 20, '\n') + std::string(3u << 20, 'x')},
    };
    for (const auto& [path, bytes] : damaged) std::ofstream(path, std::ios::binary) << bytes;

    m_pid = StartProgram();
    // The host's own file first, then the plug-in's two, each in a box.
    for (int box = 0; box < 3; ++box) {
        const auto shown = m_client->WaitForWindow("提示");
        ASSERT_TRUE(shown) << "box " << box;
        EXPECT_TRUE(m_client->SaveShot(*shown, "mainwnd/damaged_file_box_" + std::to_string(box) + ".png"));
        m_client->Click(shown->x + shown->width - 52, shown->y + 142);  // OK
        ASSERT_TRUE(m_client->WaitUntilGone("提示", 5000) || box < 2);
        Sleep(200);
    }
    const auto main = m_client->WaitForWindow(kMainTitle);
    ASSERT_TRUE(main);
    EXPECT_FALSE(m_client->FindWindow("提示"));  // told once
    EXPECT_TRUE(m_card.WaitFor(kSessionOpen));

    const std::string log = ReadFileText(m_box.StateFolder() + "/log/default.log");
    for (const auto& [path, bytes] : damaged) {
        SCOPED_TRACE(path);
        int copies = 0;
        for (const auto& entry : fs::directory_iterator(fs::path(path).parent_path())) {
            const std::string name = entry.path().string();
            if (name.rfind(path + ".damaged-", 0) != 0) continue;
            ++copies;
            EXPECT_EQ(ReadFileText(name), bytes);
            EXPECT_NE(log.find(entry.path().filename().string()), std::string::npos);  // told in the log too
        }
        EXPECT_EQ(copies, 1);
    }
    Settle();
    ClickCaption(*main, 36);
    EXPECT_TRUE(Exited(m_pid));
    m_pid = -1;
    // The settings written anew read back as the program's own.
    EXPECT_EQ(ReadFileText(m_box.AppDataFolder() + "/modulecfg.ini").find('\0'), std::string::npos);
}

// A data folder that fills up while the program runs (a real 256 KiB tmpfs;
// mounting needs root): the state file that fails at exit is told before the
// program ends; in the next run the first failed change is told once, later
// ones add no box, and once space is back the changes are written. Then the
// folder read-only: the save and a recording's start say so.
TEST_F(MainWindowOnX, AFullDataFolderIsToldOnceAndItsChangesAreWrittenWhenSpaceIsBack) {
    namespace fs = std::filesystem;
    if (geteuid() != 0)
        GTEST_SKIP() << "SKIPPED: a real full data folder needs a tmpfs mounted, which needs root; the settings "
                        "tests cover a full disk through a failing write seam";
    const std::string data = m_box.AppDataFolder();
    fs::create_directories(data);
    ASSERT_EQ(mount("qv-full", data.c_str(), "tmpfs", 0, "size=256k"), 0) << std::strerror(errno);
    struct Unmount {
        std::string path;
        ~Unmount() { umount2(path.c_str(), MNT_DETACH); }
    } unmount{data};
    const std::string filler = data + "/filler";
    const auto fill = [&] {
        FILE* f = std::fopen(filler.c_str(), "wb");
        if (!f) return false;
        static const char block[1024] = {};
        while (std::fwrite(block, 1, sizeof block, f) == sizeof block && std::fflush(f) == 0) {
        }
        std::fclose(f);
        return true;
    };
    const std::string state = data + "/DorbIIConfigData.db";
    const std::string mood = data + "/DorbIIMoodcfg.ini";
    // The box, answered with OK; a click a window manager's late placing
    // made miss is made again where the box now is.
    const auto okBox = [&](const std::string& shot) {
        for (int attempt = 0; attempt < 5; ++attempt) {
            const auto shown = m_client->WaitForWindow("提示");
            if (!shown) return false;
            Sleep(300);
            if (attempt == 0) {
                EXPECT_TRUE(m_client->SaveShot(*shown, shot));
            }
            m_client->Click(shown->x + shown->width - 52, shown->y + 142);  // OK
            if (m_client->WaitUntilGone("提示", 3000)) return true;
        }
        return false;
    };

    // Run 1: nothing fails until the state file is saved at exit.
    m_pid = StartProgram();
    auto main = m_client->WaitForWindow(kMainTitle);
    ASSERT_TRUE(main);
    ASSERT_TRUE(m_card.WaitFor(kSessionOpen));
    Settle();
    ASSERT_TRUE(fill());
    const std::string stateBefore = ReadFileText(state);
    ASSERT_TRUE(m_card.Command("notify 0=1 1=8 2=2"));  // the card's values change
    Sleep(500);
    EXPECT_FALSE(m_client->FindWindow("提示"));
    ClickCaption(*main, 36);
    EXPECT_TRUE(okBox("mainwnd/full_data_folder_at_exit.png"))
        << "the failed save at exit was not told\n" << ReadFileText(m_box.StateFolder() + "/log/default.log");
    EXPECT_TRUE(Exited(m_pid));
    m_pid = -1;
    EXPECT_EQ(ReadFileText(state), stateBefore) << "the old state file was touched";

    // Run 2: the hotkey switch turned on over a full disk: one box; off and
    // on again, none; space back, the last change and the state file are
    // written.
    m_pid = StartProgram();
    main = m_client->WaitForWindow(kMainTitle);
    ASSERT_TRUE(main);
    ASSERT_TRUE(m_card.WaitFor(kSessionOpen, 2));
    Settle();
    const std::string moodBefore = ReadFileText(mood);
    const int switchX = main->x + 312 + 662 + 20;
    const int switchY = main->y + 680 + 153 + 10;
    m_client->Click(switchX, switchY);
    EXPECT_TRUE(okBox("mainwnd/full_data_folder_box.png")) << "the failed save was not told";
    m_client->Click(switchX, switchY);
    Sleep(300);
    m_client->Click(switchX, switchY);
    Sleep(1000);
    EXPECT_FALSE(m_client->FindWindow("提示")) << "a second box for the same cause";
    EXPECT_EQ(ReadFileText(mood), moodBefore);
    fs::remove(filler);
    ClickCaption(*main, 36);
    EXPECT_TRUE(Exited(m_pid));
    m_pid = -1;
    EXPECT_FALSE(m_client->FindWindow("提示"));
    const std::u16string moodFile = os::Utf8ToUtf16(mood);
    EXPECT_EQ(os::GetPrivateProfileInt(u"Config", u"EnableHotKey", -1, moodFile.c_str()), 1);
    const std::u16string stateFile = os::Utf8ToUtf16(state);
    char16_t effect[16] = {};
    EXPECT_GT(os::GetPrivateProfileString(u"LastStatus", u"CurrentEffect", u"", effect, 16, stateFile.c_str()), 0u)
        << "the state file was not written at exit";

    // Run 3, the folder read-only: the switch's save is told as such, and a
    // recording that cannot make its file names the folder, not the device.
    ASSERT_EQ(mount(nullptr, data.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0) << std::strerror(errno);
    m_pid = StartProgram();
    main = m_client->WaitForWindow(kMainTitle);
    ASSERT_TRUE(main);
    ASSERT_TRUE(m_card.WaitFor(kSessionOpen, 3));
    Settle();
    m_client->Click(switchX, switchY);
    EXPECT_TRUE(okBox("mainwnd/read_only_data_folder_box.png")) << "the failed save was not told";
    m_client->Click(main->x + 12 + 14 + 62, main->y + 680 + 46 + 16);  // record
    EXPECT_TRUE(okBox("mainwnd/read_only_record_box.png")) << "the failed recording start was not told";
    EXPECT_NE(ReadFileText(m_box.StateFolder() + "/log/default.log").find("recording did not start"),
              std::string::npos);
    ClickCaption(*main, 36);
    EXPECT_TRUE(Exited(m_pid));
    m_pid = -1;
}

// scripts/run.sh as a new user runs it, in a copy of the repository whose
// dependency and build steps are stubbed and whose build folder holds the
// programs under test; no card is attached.
class RunScriptOnX : public MainWindowOnX {
protected:
    void SetUp() override {
        StartScreen(false);
        if (IsSkipped() || HasFatalFailure()) return;
        namespace fs = std::filesystem;
        const std::string repo = m_box.Root() + "/repo";
        fs::create_directories(repo + "/scripts");
        fs::create_directories(repo + "/build");
        fs::copy_file(QV_RUN_SCRIPT, repo + "/scripts/run.sh");
        // The build step notes what it was asked to build.
        for (const char* step : {"install-deps.sh", "build.sh"}) {
            const std::string path = repo + "/scripts/" + step;
            std::ofstream(path) << "#!/bin/sh\necho \"$@\" >>\"$(dirname \"$0\")/" << step << ".args\"\n";
            fs::permissions(path, fs::perms::owner_all);
        }
        fs::copy_file(QV_CARDSIM_EXE, m_box.ProgramFolder() + "/cardsim");
        fs::copy_file(QV_CATALOGSIM_EXE, m_box.ProgramFolder() + "/catalogsim");
        fs::create_directory_symlink(m_box.ProgramFolder(), repo + "/build/bin");
    }
    void TearDown() override {
        // The script hands a TERM on to the program and then ends its card.
        for (pid_t pid : m_scripts) m_box.End(pid);
    }
    pid_t StartScript(const std::string& out) {
        const pid_t pid = m_box.StartCommand({"/bin/bash", m_box.Root() + "/repo/scripts/run.sh"},
                                             {{"DISPLAY", m_x.Display()},
                                              {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/qv-bus"},
                                              {"QV_HID_BACKEND", ""},
                                              {"QV_SIM_SOCKET", ""},
                                              {"QV_CATALOGUE_URL", ""}},
                                             m_box.Root() + "/" + out);
        m_scripts.push_back(pid);
        return pid;
    }
    std::vector<std::string> Lines(const std::string& path) {
        std::istringstream text(ReadFileText(path));
        std::vector<std::string> lines;
        for (std::string line; std::getline(text, line);) lines.push_back(line);
        return lines;
    }
    std::string FirstLine(const std::string& out) {
        const std::vector<std::string> lines = Lines(m_box.Root() + "/" + out);
        return lines.empty() ? std::string() : lines[0];
    }
    // The folders of the simulated cards the scripts have running.
    std::vector<std::string> CardFolders() {
        std::vector<std::string> folders;
        for (const auto& entry : std::filesystem::directory_iterator(m_box.Root() + "/run"))
            if (entry.path().filename().string().rfind("quorvel-card.", 0) == 0) folders.push_back(entry.path());
        return folders;
    }
    int CardLogCount(const std::string& folder, const std::string& prefix) {
        std::istringstream text(ReadFileText(folder + "/cardsim.log"));
        int count = 0;
        for (std::string line; std::getline(text, line);) count += line.rfind(prefix, 0) == 0;
        return count;
    }
    bool Eventually(const std::function<bool()>& done) {
        for (int i = 0; i < 750; ++i, Sleep(20))
            if (done()) return true;
        return false;
    }

    std::vector<pid_t> m_scripts;
};

TEST_F(RunScriptOnX, WithoutACardTheSimulatedOneAndTheSampleCatalogueServeTheRunAndEndWithIt) {
    const pid_t first = StartScript("first.out");
    auto main = m_client->WaitForWindow(kMainTitle);
    ASSERT_TRUE(main) << ReadFileText(m_box.Root() + "/first.out");
    const std::vector<std::string> lines = Lines(m_box.Root() + "/first.out");
    ASSERT_GE(lines.size(), 3u);
    if (lines[0].find("no card is attached") == std::string::npos) GTEST_SKIP() << "a card is attached: " << lines[0];
    EXPECT_EQ(lines[0], "quorvel: card: simulated, because no card is attached");
    EXPECT_EQ(lines[1],
              "quorvel: catalogue: the sample one (tools/catalogsim), started for this run, because QV_CATALOGUE_URL is not set");
    EXPECT_EQ(lines[2].rfind("quorvel: starting build/bin/quorvel with the simulated card and the sample catalogue at "
                             "http://127.0.0.1:", 0), 0u) << lines[2];
    // Only what the run needs is built.
    EXPECT_EQ(Lines(m_box.Root() + "/repo/scripts/build.sh.args"),
              std::vector<std::string>{"build --target quorvel dorbII zenk cardsim catalogsim"});
    auto folders = CardFolders();
    ASSERT_EQ(folders.size(), 1u);
    const std::string card = folders[0];
    EXPECT_TRUE(Eventually([&] { return CardLogCount(card, "> 94") > 0; }));  // the full sync
    EXPECT_EQ(CardLogCount(card, kSessionOpen), 1);

    // The cloud list fills from the sample catalogue: its second and third
    // rows show the effects' names (a failed fetch leaves them empty).
    const ScreenRect cloudRows{main->x + 20, main->y + 41 + 294 + 6 + 30 + 8 + 36, 200, 72};
    EXPECT_TRUE(Eventually([&] {
        const auto pixels = m_client->Grab(cloudRows);
        return std::set<std::uint32_t>(pixels.begin(), pixels.end()).size() >= 12;
    })) << "the cloud list stayed empty";
    Settle();
    EXPECT_TRUE(m_client->SaveShot(*main, "mainwnd/first_run.png"));

    // A second run hands over to the first (bringing a hidden window back is
    // shown with the tray above), ends at once and takes its own simulators
    // with it.
    const pid_t second = StartScript("second.out");
    EXPECT_TRUE(Exited(second));
    EXPECT_EQ(FirstLine("second.out"), lines[0]);
    main = m_client->WaitForWindow(kMainTitle);
    ASSERT_TRUE(main);
    EXPECT_EQ(CardFolders(), std::vector<std::string>{card});
    EXPECT_EQ(CardLogCount(card, kSessionOpen), 1);

    // Closing the window ends the program, the script and its simulators.
    Settle();
    ClickCaption(*main, 36);
    EXPECT_TRUE(Exited(first));
    EXPECT_TRUE(CardFolders().empty());
}

}  // namespace
}  // namespace qv::test
