/*
 * Tests the hidden window that owns the tray icon. It covers what the icon publishes and
 * withdraws, and how activation messages and tray clicks show, hide or request the main window. It
 * also covers the tray menu's autostart toggle and the exit, show and about commands. The fixture
 * creates the hidden window first and registers a CMainDlg switch entry bound to that window's
 * handle, so requests through the fake switch manager produce the main window. TearDown removes
 * the switch entries before destroying the hidden window they were bound to.
 */
#include "plugin/windows/MainHideWnd.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "platform/os/ActivationChannel.h"
#include "platform/os/MessageQueue.h"
#include "platform/ui/ModuleResources.h"
#include "platform/ui/SMenuWnd.h"
#include "plugin/app/AutoRun.h"
#include "plugin/windows/MainDlg.h"
#include "tests/support/mainwnd/MainWndTestEnv.h"

namespace qv::test {
namespace {

class HideWndTest : public SkinAppTest {
protected:
    void SetUp() override {
        SkinAppTest::SetUp();
        m_hide = std::make_unique<CMainHideWnd>();
        ASSERT_TRUE(m_hide->Create(nullptr));
        // Create must have succeeded before this line, since GetHwnd supplies the handle the
        // switch manager is bound to.
        m_fake.switches.Init(nullptr, m_app.get(), m_hide->GetHwnd());
        m_fake.switches.AddWindow(kMainSwitchWindowId, std::make_unique<CBaseSwitchWindow<CMainDlg>>());
    }
    void TearDown() override {
        m_fake.switches.RemoveAll();
        m_hide.reset();
        SkinAppTest::TearDown();
    }
    ui::SHostWnd* Main() { return m_app->GetMainWnd(); }
    bool OpenMain() {
        // Only kActivateInstanceWParam opens or raises the main window; the window may appear only
        // after later queued work runs, hence the WaitFor.
        m_hide->SendMessage(kActivateInstanceMessage, kActivateInstanceWParam);
        return WaitFor([this] { return Main() && Main()->IsWindowVisible(); });
    }
    // Simulates a tray callback: wParam carries the icon id and lParam the mouse message.
    LRESULT Tray(LPARAM mouse) { return m_hide->SendMessage(kTrayCallbackMessage, kTrayIconId, mouse); }

    FakePluginApp m_fake;
    std::unique_ptr<CMainHideWnd> m_hide;
};

TEST_F(HideWndTest, ItsTrayIconCarriesTheTipAndTheLogosSizesUntilItGoes) {
    // Creating the hidden window in SetUp made exactly one tray call, the NIM_ADD.
    ASSERT_EQ(m_tray.Calls().size(), 1u);
    const auto& add = m_tray.Calls()[0];
    EXPECT_EQ(add.message, desktop::NIM_ADD);
    EXPECT_EQ(add.data.hwnd, m_hide->GetHwnd());
    EXPECT_EQ(add.data.id, kTrayIconId);
    EXPECT_EQ(add.data.callbackMessage, kTrayCallbackMessage);
    EXPECT_EQ(add.data.tip, u"Quorvel");
    std::vector<int> sizes;
    for (const auto& image : add.data.icon) {
        EXPECT_EQ(image.width, image.height);
        sizes.push_back(image.width);
    }
    // Every image is square, and the icon holds the logo in exactly these four sizes, in this
    // order.
    EXPECT_EQ(sizes, (std::vector<int>{16, 32, 48, 128}));
    // Trays that draw the menu themselves get the skin's tray menu.
    EXPECT_TRUE(add.data.flags & desktop::NIF_MENU);
    std::vector<std::pair<UINT, std::u16string>> menu;
    for (const auto& item : add.data.menu) {
        EXPECT_TRUE(item.enabled);
        EXPECT_FALSE(item.checkable);
        // Separators are recorded as "-" with their id, so the whole menu compares in one go; the
        // separator's id is expected to be 0.
        menu.emplace_back(item.id, item.separator ? u"-" : item.text);
    }
    // Expected labels go through the app's own translation, so the check holds for whatever
    // language the skin loads.
    auto tr = [this](const char16_t* source) { return m_app->TranslateText(source).str(); };
    EXPECT_EQ(menu, (std::vector<std::pair<UINT, std::u16string>>{
                        {kTrayCmdShow, tr(u"Show")}, {kTrayCmdAbout, tr(u"About")}, {0, u"-"}, {kTrayCmdExit, tr(u"Exit")}}));
    EXPECT_FALSE(m_hide->IsWindowVisible());
    m_hide->DestroyWindow();
    // Destroying the window withdraws the icon with NIM_DELETE, leaving no icon shown.
    EXPECT_EQ(m_tray.Calls().back().message, desktop::NIM_DELETE);
    EXPECT_EQ(m_tray.ShownIcons(), 0);

    // Without a tray the window works all the same and removes nothing.
    m_tray.SetTrayPresent(false);
    CMainHideWnd trayless;
    ASSERT_TRUE(trayless.Create(nullptr));
    EXPECT_FALSE(trayless.TrayIcon().IsShown());
    const std::size_t calls = m_tray.Calls().size();
    trayless.DestroyWindow();
    // An icon that was never shown gets no NIM_DELETE, so the call count is unchanged.
    EXPECT_EQ(m_tray.Calls().size(), calls);
}

TEST_F(HideWndTest, ActivationOpensOrRaisesTheMainWindowOnlyForWParam5) {
    // wParam 4 is not the activation value, so no switch is requested.
    m_hide->SendMessage(kActivateInstanceMessage, 4);
    EXPECT_FALSE(m_fake.switches.HasPendingSwitch());
    ASSERT_TRUE(OpenMain());
    Main()->ShowWindow(SW_HIDE);
    m_hide->SendMessage(kActivateInstanceMessage, kActivateInstanceWParam);
    EXPECT_TRUE(Main()->IsWindowVisible());

    // A second start reaches the window through the activation channel.
    Main()->ShowWindow(SW_SHOWMINIMIZED);
    std::atomic<int> answered{-1};
    std::thread secondStart([&] {
        // A thread posing as a second instance finds the host window by class name and sends it
        // the activation; answered becomes 1 when the send succeeds, and WaitFor keeps this thread
        // running until it does.
        answered = qv::os::SendToWindowOfClass(m_app->GetHostClassName().str(), kActivateInstanceMessage,
                                               kActivateInstanceWParam, 0) ? 1 : 0;
    });
    EXPECT_TRUE(WaitFor([&] { return answered.load() != -1; }));
    secondStart.join();
    EXPECT_EQ(answered.load(), 1);
    EXPECT_TRUE(Main()->IsWindowVisible());
    // The activation both shows and restores the minimised window.
    EXPECT_FALSE(Main()->IsIconic());
}

TEST_F(HideWndTest, LeftClickHidesAShownWindowAndBringsBackAnyOther) {
    Tray(WM_LBUTTONDOWN);  // no main window: one is asked for
    EXPECT_TRUE(m_fake.switches.HasPendingSwitch());
    ASSERT_TRUE(WaitFor([this] { return Main() && Main()->IsWindowVisible(); }));
    struct Case {
        int showCmd;
        bool visibleAfter;
    };
    // A press on a normally shown window hides it; a minimised or hidden one is shown again, and
    // in no case is it left iconic.
    for (const Case c : {Case{SW_SHOWNORMAL, false}, Case{SW_SHOWMINIMIZED, true}, Case{SW_HIDE, true}}) {
        SCOPED_TRACE(c.showCmd);
        Main()->ShowWindow(c.showCmd);
        Tray(WM_LBUTTONDOWN);
        EXPECT_EQ(Main()->IsWindowVisible() != 0, c.visibleAfter);
        EXPECT_FALSE(Main()->IsIconic());
    }
    Tray(WM_LBUTTONUP);  // only the press counts
    EXPECT_TRUE(Main()->IsWindowVisible());
}

TEST_F(HideWndTest, TrayMenuShowsTheAutostartStateAndItsItemToggles) {
    // A tray menu with the autostart item, from a module searched first.
    void* module = dlopen(QV_TEST_MENU_MODULE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    // dlsym looks up a symbol in the module only so that ModuleOfAddress can find the module whose
    // resources are added.
    ASSERT_TRUE(m_app->AddResProvider(ui::ModuleOfAddress(dlsym(module, "qv_test_menu_module"))));
    for (const bool autorun : {false, true}) {
        SCOPED_TRACE(autorun);
        // Enabling autorun must succeed; a failure while disabling is tolerated by this assertion.
        ASSERT_TRUE(SetAutoRun(autorun ? 1 : 0) || !autorun);
        std::string check = "<none>";
        // Posted before the right click so that it runs inside the menu's own loop; it reads the
        // autostart item's check attribute and closes the menu with Escape, which lets Tray
        // return.
        qv::os::PostTask(qv::os::GetCurrentThreadId(), [&] {
            for (ui::SHostWnd* host : m_app->GetHostWnds()) {
                auto* menu = dynamic_cast<ui::SMenuWnd*>(host);
                if (!menu) continue;
                if (ui::SMenuItemWnd* item = menu->FindItem(kTrayCmdAutoRun))
                    check = item->GetNode().attribute("check").value();
                menu->SendMessage(WM_KEYDOWN, VK_ESCAPE);
            }
        });
        Tray(WM_RBUTTONUP);
        EXPECT_EQ(check, autorun ? "1" : "0");
    }
    // The published menu follows the toggle.
    auto publishedCheck = [this] {
        for (auto it = m_tray.Calls().rbegin(); it != m_tray.Calls().rend(); ++it) {
            for (const auto& item : it->data.menu)
                if (item.id == kTrayCmdAutoRun) return item.checkable ? int(item.checked) : -1;
        }
        return -2;
    };
    // Autorun is on after the loop, so the first toggle turns it off and the second turns it back
    // on.
    m_hide->SendMessage(WM_COMMAND, kTrayCmdAutoRun);
    EXPECT_FALSE(IsAutoRun());
    EXPECT_EQ(publishedCheck(), 0);
    m_hide->SendMessage(WM_COMMAND, kTrayCmdAutoRun);
    EXPECT_TRUE(IsAutoRun());
    EXPECT_EQ(publishedCheck(), 1);
    // The autostart desktop entry is written under the test directory and must name the quorvel
    // icon on a line of its own.
    std::ifstream entry(m_dir + "/config/autostart/Quorvel.desktop");
    std::stringstream text;
    text << entry.rdbuf();
    EXPECT_NE(text.str().find("\nIcon=quorvel\n"), std::string::npos) << text.str();
}

TEST_F(HideWndTest, ExitIsRefusedWhileASoundIsSentAndOtherwiseLeavesTheWindowToTheLoop) {
    ASSERT_TRUE(OpenMain());
    // A nonzero uploadBusy makes exit show a message box owned by the main window and post no
    // quit.
    m_fake.uploadBusy = 1;
    m_hide->SendMessage(WM_COMMAND, kTrayCmdExit);
    ASSERT_EQ(m_boxes.Boxes().size(), 1u);
    EXPECT_EQ(m_boxes.Boxes()[0].text, u"正在载入特效，暂时不能退出软件");
    EXPECT_EQ(m_boxes.Boxes()[0].caption, u"提示");
    EXPECT_EQ(m_boxes.Boxes()[0].owner, Main()->GetHwnd());
    EXPECT_FALSE(QuitPosted());

    m_fake.uploadBusy = 0;
    m_hide->SendMessage(WM_COMMAND, kTrayCmdExit);
    EXPECT_TRUE(QuitPosted());
    EXPECT_TRUE(Main() && Main()->IsWindow());  // the end of the run destroys it
    qv::os::MSG quit{};
    // The posted quit is taken off the queue so that it cannot end a later loop in this test.
    qv::os::PeekMessage(&quit, true);
}

TEST_F(HideWndTest, ShowAndAboutItemsOpenTheirWindows) {
    m_hide->SendMessage(WM_COMMAND, kTrayCmdShow);
    ASSERT_TRUE(WaitFor([this] { return Main() && Main()->IsWindowVisible(); }));
    m_hide->SendMessage(WM_COMMAND, kTrayCmdAbout);
    bool aboutShown = false;
    for (ui::SHostWnd* host : m_app->GetHostWnds())
        aboutShown = aboutShown || (host->FindChildByName(u"txt_name") && host->IsWindowVisible());
    EXPECT_TRUE(aboutShown);
}

}  // namespace
}  // namespace qv::test
