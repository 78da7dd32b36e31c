/*
 * DesktopTestEnv::SetUp points five user folders at subfolders of a fresh temporary folder,
 * remembering their old values, and installs m_clock as the program's clock. TearDown pumps what
 * is pending, drops the thread's queue, clears the clock, reloads settings store 0, restores the
 * environment and removes the folder. WaitFor and Advance both pump messages and step m_clock in
 * 10 ms slices. SkinAppTest builds an application on top of this and destroys it before the base
 * TearDown runs.
 */
#include "tests/support/mainwnd/MainWndTestEnv.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <filesystem>

#include "controls/PluginControls.h"
#include "platform/os/MessageQueue.h"
#include "platform/os/Tick.h"
#include "platform/os/Utf.h"
#include "platform/ui/SMenuWnd.h"
#include "plugin/app/NamedIds.h"
#include "plugin/workspace/SettingsStore.h"

namespace qv::test {

void DesktopTestEnv::SetUp() {
    // mkdtemp fills in the XXXXXX in place, so pattern then holds the created path.
    char pattern[] = "/tmp/qv-mainwnd-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_dir = pattern;
    const std::pair<const char*, const char*> folders[] = {
        {"HOME", "/home"}, {"XDG_DATA_HOME", "/data"}, {"XDG_CONFIG_HOME", "/config"},
        {"XDG_RUNTIME_DIR", "/run"}, {"TMPDIR", "/tmp"}};
    for (const auto& [name, sub] : folders) {
        const char* old = std::getenv(name);
        // An absent variable is kept as nullopt, so TearDown unsets it rather than setting it
        // empty.
        m_savedEnv.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        std::filesystem::create_directories(m_dir + sub);
        setenv(name, (m_dir + sub).c_str(), 1);
    }
    // The runtime folder is made owner-only, as the XDG base directory rules ask of it.
    chmod((m_dir + "/run").c_str(), 0700);
    qv::os::SetClock(&m_clock);
}

void DesktopTestEnv::TearDown() {
    ui::test::PumpPending();
    qv::os::DestroyThreadQueue();
    qv::os::SetClock(nullptr);
    CSettingsStore::GetStore(0)->Load(u"");
    for (auto& [name, value] : m_savedEnv) {
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
    std::error_code ignored;
    // With the error_code overload, a removal that fails leaves the folder behind without
    // throwing.
    std::filesystem::remove_all(m_dir, ignored);
}

bool DesktopTestEnv::WaitFor(const std::function<bool()>& pred) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < end) {
        while (qv::os::PumpOneMessage()) {
            // pred is tested after each message, so the wait ends as soon as it holds, even with
            // more messages queued.
            if (pred()) return true;
        }
        if (pred()) return true;
        // The clock moves only once the queue is empty; the 1 ms real sleep paces the loop against
        // the 30 s limit.
        m_clock.Step(10);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

void DesktopTestEnv::Advance(int ms) {
    // Steps of 10 ms, rounded up: Advance(25) steps at 0, 10 and 20, so 30 ms pass.
    for (int passed = 0; passed < ms; passed += 10) {
        ui::test::PumpPending();
        m_clock.Step(10);
    }
    // A final pump runs what the last step made due.
    ui::test::PumpPending();
}

bool DesktopTestEnv::QuitPosted() {
    ui::test::PumpPending();
    qv::os::MSG msg{};
    return qv::os::PeekMessage(&msg, false) && msg.message == WM_QUIT;
}

void DesktopTestEnv::Click(ui::SHostWnd& host, ui::SWindow& target) {
    const ui::CRect rc = target.GetWindowRect();
    // The centre of the target's rectangle: (10, 20)-(110, 60) gives (60, 40).
    const LPARAM at = MAKELPARAM(rc.left + rc.Width() / 2, rc.top + rc.Height() / 2);
    host.SendMessage(WM_MOUSEMOVE, 0, at);
    host.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
    // The press can close the host (a menu item that ends it), so the release goes only to a host
    // still alive.
    if (host.IsWindow()) host.SendMessage(WM_LBUTTONUP, 0, at);
}

void LoadSettings(const std::string& dataFolder, std::initializer_list<std::pair<const char16_t*, int>> ints) {
    const std::string folder = dataFolder + "/Quorvel";
    std::filesystem::create_directories(folder);
    const std::u16string path = qv::os::Utf8ToUtf16(folder + "/DorbIIConfigData.db");
    CSettingsStore* store = CSettingsStore::GetStore(0);
    ASSERT_TRUE(store->Load(path));
    for (const auto& [key, value] : ints) ASSERT_TRUE(store->WriteInt(u"Settings", key, value));
    // The second Load reads the file again, so the store holds what the writes left there.
    ASSERT_TRUE(store->Load(path));
}

void SkinAppTest::SetUp() {
    DesktopTestEnv::SetUp();
    // The base SetUp comes first, so the folders and clock exist before the application is built.
    m_app = std::make_unique<ui::SApplication>(nullptr);
    qv::controls::RegisterPluginControls(m_app->GetWindowFactory(), m_app->GetSkinFactory());
    ASSERT_TRUE(m_app->AddResProvider(nullptr, u"uidef:xml_init"));
    m_app->SetNamedIds(kNamedIds, kNamedIdCount);
}

std::vector<std::u16string> SkinAppTest::PickFromMainMenu(ui::SHostWnd& dlg, UINT pick) {
    std::vector<std::u16string> items;
    // The menu runs its own loop: the task reaches it there.
    qv::os::PostTask(qv::os::GetCurrentThreadId(), [&] {
        for (ui::SHostWnd* host : m_app->GetHostWnds()) {
            auto* menu = dynamic_cast<ui::SMenuWnd*>(host);
            if (!menu) continue;
            // Texts of items 1 to 4 in order; ids the menu lacks are skipped.
            for (UINT id : {1u, 2u, 3u, 4u})
                if (ui::SMenuItemWnd* item = menu->FindItem(id)) items.push_back(item->GetWindowText().str());
            if (ui::SMenuItemWnd* item = menu->FindItem(pick)) Click(*menu, *item);
        }
    });
    // items is filled by the task while this click is handled, before it is returned.
    Click(dlg, *dlg.FindChildByName(u"btn_menu"));
    ui::test::PumpPending();
    return items;
}

void SkinAppTest::TearDown() {
    // Popups are closed and the queue pumped before the application goes, and the application goes
    // before the base TearDown drops the queue and clock.
    qv::controls::ClosePluginPopups();
    ui::test::PumpPending();
    m_app.reset();
    DesktopTestEnv::TearDown();
}

}  // namespace qv::test
