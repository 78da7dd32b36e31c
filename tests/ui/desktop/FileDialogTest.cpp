/*
 * Tests the desktop file dialog service and its helpers. Pure functions parse Windows-style filter
 * lists, add default extensions, make patterns match any case and map file URIs to paths, and
 * FakeFileDialogService takes over the service while it exists. ZenityFallback hides the session
 * bus and puts a recording zenity script first on PATH. The fixtures built on it add an owner
 * window on a headless display that reports an X11 id, a real Xvfb server, and a file-chooser
 * portal served on a private D-Bus. Each fixture changes PATH, HOME and the bus address for the
 * whole process in SetUp and restores them in TearDown.
 */
#include "platform/ui/desktop/FileDialog.h"

#include <gtest/gtest.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/ui/SApplication.h"
#include "platform/ui/SHostWnd.h"
#include "platform/ui/desktop/PortalFileChooser.h"
#include "platform/ui/headless/HeadlessDisplay.h"
#include "tests/support/FakeFileDialogService.h"
#include "tests/support/desktop/PrivateBus.h"
#include "tests/support/desktop/XvfbServer.h"

namespace qv::desktop {
namespace {

namespace fs = std::filesystem;
using namespace std::literals;

TEST(FileDialogHelpers, ParsesWindowsFilterLists) {
    // The sv literals keep their embedded NULs. Names and pattern lists alternate, each ended by a
    // NUL, and an extra NUL closes the list. Patterns split on ';' with blanks trimmed, and the
    // empty one after "*.mp3;" is dropped. An empty list gives no filters, and a list with no
    // closing NULs still yields its one pair.
    const auto filters = ParseFilterList(u"mp3文件(*.mp3)\0*.mp3;\0All\0*.wav; *.mp3\0\0"sv);
    ASSERT_EQ(filters.size(), 2u);
    EXPECT_EQ(filters[0].name, u"mp3文件(*.mp3)");
    EXPECT_EQ(filters[0].patterns, std::vector<std::u16string>{u"*.mp3"});
    EXPECT_EQ(filters[1].patterns, (std::vector<std::u16string>{u"*.wav", u"*.mp3"}));
    EXPECT_TRUE(ParseFilterList(u""sv).empty());
    EXPECT_EQ(ParseFilterList(u"x\0*.a"sv).size(), 1u);  // unterminated list
}

TEST(FileDialogHelpers, AppendsDefaultExtensionOnlyWhenNameHasNone) {
    // A leading "*." or "." is stripped from the extension, which is added only when the last path
    // part has none. The dot in "rec.d" does not count, and an existing ".MP3" is kept whatever
    // its case. An empty extension, or a path ending in '/', leaves the path unchanged.
    EXPECT_EQ(WithDefaultExtension(u"/rec/take", u"*.mp3"), u"/rec/take.mp3");
    EXPECT_EQ(WithDefaultExtension(u"/rec.d/take", u".mp3"), u"/rec.d/take.mp3");
    EXPECT_EQ(WithDefaultExtension(u"/rec/take.MP3", u"mp3"), u"/rec/take.MP3");
    EXPECT_EQ(WithDefaultExtension(u"/rec/take", u""), u"/rec/take");
    EXPECT_EQ(WithDefaultExtension(u"/rec/", u"mp3"), u"/rec/");
}

TEST(FileDialogHelpers, PatternsMatchAnyCase) {
    // Each letter becomes a bracket of its lower and upper case, and other characters stay. A
    // pattern that already has brackets is returned unchanged.
    EXPECT_EQ(AnyCasePattern(u"*.mp3"), u"*.[mM][pP]3");
    EXPECT_EQ(AnyCasePattern(u"*.Data"), u"*.[dD][aA][tT][aA]");
    EXPECT_EQ(AnyCasePattern(u"*"), u"*");
    EXPECT_EQ(AnyCasePattern(u"*.[mM]p3"), u"*.[mM]p3");  // already written for it
}

TEST(FileDialogHelpers, MapsOnlyLocalFileUris) {
    // The path is percent-decoded into UTF-8 bytes, and a '%' not followed by two hex digits stays
    // literal. A URI with a host, or any other scheme, gives an empty path.
    EXPECT_EQ(FileUriToPath("file:///tmp/a%20b%E6%89%8B.mp3"), "/tmp/a b手.mp3");
    EXPECT_EQ(FileUriToPath("file:///tmp/100%"), "/tmp/100%");
    EXPECT_EQ(FileUriToPath("file://host/x"), "");
    EXPECT_EQ(FileUriToPath("https://x/y"), "");
}

TEST(FakeFileDialog, AnswersInOrderAndRecordsRequests) {
    // While the fake exists, FileDialogService() goes to it. Queued answers are given out in
    // order, and once the queue is empty the save comes back Cancelled. Each call is recorded with
    // its save flag and options.
    test::FakeFileDialogService fake;
    fake.QueueAnswer(u"/music/a.mp3");
    FileDialogOptions options;
    options.title = u"Open";
    EXPECT_EQ(FileDialogService().OpenFile(options).path, u"/music/a.mp3");
    EXPECT_EQ(FileDialogService().SaveFile(options).kind, FileChooserResult::Cancelled);
    ASSERT_EQ(fake.Requests().size(), 2u);
    EXPECT_FALSE(fake.Requests()[0].save);
    EXPECT_TRUE(fake.Requests()[1].save);
    EXPECT_EQ(fake.Requests()[1].options.title, u"Open");
}

// No session bus, and a zenity of our own on PATH that records its arguments,
// prints the answer given in a file and exits with the status given there.
class ZenityFallback : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp fills in the X's in place, so each test gets a folder of its own.
        char pattern[] = "/tmp/qv-dialog-XXXXXX";
        dir_ = mkdtemp(pattern);
        savedPath_ = std::getenv("PATH") ? std::getenv("PATH") : "";
        const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        savedBus_ = bus ? std::optional<std::string>(bus) : std::nullopt;
        // The bus address names a socket in the folder that never exists, so no session bus is
        // reachable and the service must take the zenity path.
        setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (dir_ / "no-bus").string()).c_str(), 1);
        const char* home = std::getenv("HOME");
        savedHome_ = home ? home : "";
        fs::create_directories(dir_ / "home");
        // HOME moves into the folder so the home starting folder is a known path.
        setenv("HOME", (dir_ / "home").c_str(), 1);
        // Each run's arguments are also kept in args.N, and its process id in
        // "pid"; with a "hold" file it waits for "go" before it answers, as a
        // dialog the user has not answered yet.
        const fs::path zenity = dir_ / "zenity";
        // The path is streamed quoted, so spaces in it survive in the script. n counts the args
        // files so far, numbering runs from 0. The pid goes through pid.tmp and mv so a reader
        // never sees it half written. The hold loop gives up after 1200 rounds of 0.05 s, about 60
        // s.
        std::ofstream(zenity) << "#!/bin/sh\ncd " << dir_ << "\nn=$(ls | grep -c '^args\\.')\n"
                              << "for a in \"$@\"; do echo \"[$a]\"; done > args\ncp args args.$n\necho $$ > pid.tmp\nmv pid.tmp pid\n"
                              << "if [ -e hold ]; then i=0; while [ ! -e go ] && [ $i -lt 1200 ]; do sleep 0.05; i=$((i+1)); done; fi\n"
                              << "cat answer\nexit $(cat status)\n";
        // owner_all makes the script executable.
        fs::permissions(zenity, fs::perms::owner_all);
        // The folder goes first on PATH so this zenity is found before any other.
        setenv("PATH", (dir_.string() + ":" + savedPath_).c_str(), 1);
    }
    void TearDown() override {
        setenv("PATH", savedPath_.c_str(), 1);
        setenv("HOME", savedHome_.c_str(), 1);
        // A bus address that was unset before is unset again rather than left empty.
        if (savedBus_) {
            setenv("DBUS_SESSION_BUS_ADDRESS", savedBus_->c_str(), 1);
        } else {
            unsetenv("DBUS_SESSION_BUS_ADDRESS");
        }
        fs::remove_all(dir_);
    }
    void Reply(const std::string& answer, int status) {
        std::ofstream(dir_ / "answer") << answer << "\n";
        std::ofstream(dir_ / "status") << status;
    }
    std::string Args(const std::string& name = "args") {
        std::stringstream text;
        text << std::ifstream(dir_ / name).rdbuf();
        return text.str();
    }
    bool Passed(const std::string& arg, const std::string& name = "args") {
        // Each argument is a whole bracketed line, so the match is exact and never a prefix of a
        // longer argument.
        return Args(name).find("[" + arg + "]\n") != std::string::npos;
    }

    fs::path dir_;
    std::string savedPath_;
    std::string savedHome_;
    std::optional<std::string> savedBus_;
};

TEST_F(ZenityFallback, SaveDialogPassesOptionsAndAddsTheExtension) {
    // The chooser answers a name without an extension, and the service adds ".mp3" from "*.mp3".
    Reply((dir_ / "take").string(), 0);
    FileDialogOptions options;
    options.title = u"录音";
    options.filters = ParseFilterList(u"mp3文件(*.mp3)\0*.mp3;\0\0"sv);
    options.initialFolder = dir_.u16string();
    options.initialName = u"rec";
    options.defaultExtension = u"*.mp3";
    EXPECT_EQ(FileDialogService().SaveFile(options).path, (dir_ / "take.mp3").u16string());
    // The arguments come in this order: save mode with overwrite confirmation, then the initial
    // folder joined with the initial name, then the filter as "name | pattern" with the pattern
    // made any-case.
    EXPECT_EQ(Args(), "[--file-selection]\n[--modal]\n[--title=录音]\n[--save]\n[--confirm-overwrite]\n"
                      "[--filename=" + dir_.string() + "/rec]\n[--file-filter=mp3文件(*.mp3) | *.[mM][pP]3]\n");
}

// The first folder is the user's: the last one a file of that kind came
// from in this run, else home; never the program's working folder.
TEST_F(ZenityFallback, FirstFolderIsTheLastOneOfItsKindElseHome) {
    // The file is made real because an open returns only files that exist.
    fs::create_directories(dir_ / "music");
    std::ofstream(dir_ / "music" / "a.qvk1") << "x";
    Reply((dir_ / "music" / "a.qvk1").string(), 0);
    FileDialogOptions options;
    options.defaultExtension = u"qvk1";
    EXPECT_EQ(FileDialogService().OpenFile(options).kind, FileChooserResult::Chosen);
    // With no remembered folder the open starts in HOME, passed as a folder with a trailing '/'
    // and no name.
    EXPECT_TRUE(Passed("--filename=" + (dir_ / "home").string() + "/")) << Args();
    EXPECT_EQ(FileDialogService().OpenFile(options).kind, FileChooserResult::Chosen);
    EXPECT_TRUE(Passed("--filename=" + (dir_ / "music").string() + "/")) << Args();
    options.defaultExtension = u"*.qvk1";  // the same kind, written as a pattern
    options.initialName = u"b";
    EXPECT_EQ(FileDialogService().SaveFile(options).kind, FileChooserResult::Chosen);
    EXPECT_TRUE(Passed("--filename=" + (dir_ / "music").string() + "/b")) << Args();
    // A kind with no remembered folder falls back to home and keeps the initial name.
    options.defaultExtension = u"qvk2";
    EXPECT_EQ(FileDialogService().SaveFile(options).kind, FileChooserResult::Chosen);
    EXPECT_TRUE(Passed("--filename=" + (dir_ / "home").string() + "/b")) << Args();
}

// A name the extension turns into an existing file's was not confirmed by
// the chooser: the caller is asked, and a no shows the chooser again.
TEST_F(ZenityFallback, ReplacingAFileTheExtensionNamedIsAskedFirst) {
    std::ofstream(dir_ / "take.mp3") << "older";
    // The answer "take" is extended to the existing take.mp3, a name zenity never confirmed
    // itself.
    Reply((dir_ / "take").string(), 0);
    std::vector<std::u16string> asked;
    FileDialogOptions options;
    options.defaultExtension = u"mp3";
    // The callback says no the first time and yes the second, so the chooser runs twice: args.0,
    // then args.1, and no third run.
    options.confirmReplace = [&](const std::u16string& path) {
        asked.push_back(path);
        return asked.size() > 1;
    };
    EXPECT_EQ(FileDialogService().SaveFile(options).path, (dir_ / "take.mp3").u16string());
    EXPECT_EQ(asked, std::vector<std::u16string>(2, (dir_ / "take.mp3").u16string()));
    // The second run proposes the typed name "take" again.
    EXPECT_TRUE(Passed("--filename=" + dir_.string() + "/take", "args.1")) << Args("args.1");
    EXPECT_FALSE(fs::exists(dir_ / "args.2"));

    // The chooser itself asked about the exact name; a new name needs no question.
    asked.clear();
    Reply((dir_ / "take.mp3").string(), 0);
    EXPECT_EQ(FileDialogService().SaveFile(options).path, (dir_ / "take.mp3").u16string());
    Reply((dir_ / "new").string(), 0);
    EXPECT_EQ(FileDialogService().SaveFile(options).path, (dir_ / "new.mp3").u16string());
    // With overwritePrompt off, the extended name replaces take.mp3 without asking.
    options.overwritePrompt = false;
    Reply((dir_ / "take").string(), 0);
    EXPECT_EQ(FileDialogService().SaveFile(options).path, (dir_ / "take.mp3").u16string());
    EXPECT_TRUE(asked.empty());
}

TEST_F(ZenityFallback, OpenDialogReturnsOnlyExistingFiles) {
    const fs::path song = dir_ / "song one.mp3";
    std::ofstream(song) << "ID3";
    Reply(song.string(), 0);
    EXPECT_EQ(FileDialogService().OpenFile({}).path, song.u16string());
    Reply((dir_ / "gone.mp3").string(), 0);
    // A chosen path that does not exist is treated as Cancelled.
    EXPECT_EQ(FileDialogService().OpenFile({}).kind, FileChooserResult::Cancelled);
}

TEST_F(ZenityFallback, CancelGivesNothingAndAMissingChooserSaysWhatIsMissing) {
    // Status 1 is a cancel. Any other failing status, such as 5, makes the chooser Unavailable and
    // names the status.
    Reply("", 1);
    EXPECT_EQ(FileDialogService().OpenFile({}).kind, FileChooserResult::Cancelled);
    Reply("", 5);
    const FileChooserResult failed = FileDialogService().SaveFile({});
    EXPECT_EQ(failed.kind, FileChooserResult::Unavailable);
    EXPECT_NE(failed.missing.find("zenity failed with status 5"), std::string::npos) << failed.missing;
    // With no zenity on PATH and no bus, `missing` gives both reasons.
    setenv("PATH", "/nonexistent-qv", 1);
    const FileChooserResult none = FileDialogService().OpenFile({});
    EXPECT_EQ(none.kind, FileChooserResult::Unavailable);
    EXPECT_NE(none.missing.find("no session bus"), std::string::npos) << none.missing;
    EXPECT_NE(none.missing.find("zenity is not in PATH"), std::string::npos) << none.missing;
}

// A headless window that says it is the X11 window kX11Owner.
constexpr unsigned long kX11Owner = 0x3a00007;
class X11Display final : public ui::HeadlessDisplay {
public:
    // Every native window this display makes reports kX11Owner as its X11 window, so the owner's
    // id is known without an X server.
    std::unique_ptr<ui::INativeWindow> CreateNativeWindow() override {
        struct Window final : ui::HeadlessWindow {
            unsigned long GetX11Window() const override { return kX11Owner; }
        };
        return std::make_unique<Window>();
    }
};

// The owner of a dialog: counts the clicks that reach it, and at `probe`
// notes whether it takes input and lets the held chooser answer.
class OwnerWindow final : public ui::SHostWnd {
public:
    static constexpr UINT kProbe = WM_APP + 7;
    explicit OwnerWindow(fs::path go) : m_go(std::move(go)) {}
    // Counts the WM_LBUTTONDOWN messages that reach the window. On the probe it records whether
    // the host window is enabled and creates the "go" file, so the held zenity answers. Every
    // message then goes on to SHostWnd as usual.
    BOOL ProcessWindowMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override {
        if (msg == WM_LBUTTONDOWN) ++clicks;
        if (msg == kProbe) {
            enabledWhileUp = IsHostWindowEnabled();
            std::ofstream(m_go) << "";
        }
        return ui::SHostWnd::ProcessWindowMessage(hwnd, msg, wParam, lParam, result);
    }
    int clicks = 0;
    std::optional<bool> enabledWhileUp;

private:
    fs::path m_go;
};

// An application with one host window, on the X11-like display.
struct OwnerOnX11 {
    // The display backend is set before the application and window are made. The destructor undoes
    // this in reverse order and clears the backend last.
    explicit OwnerOnX11(const fs::path& go) {
        ui::SetDisplayBackend(&display);
        app = std::make_unique<ui::SApplication>(nullptr);
        owner = std::make_unique<OwnerWindow>(go);
        // `created` records whether the window was built from the XML.
        created = owner->CreateFromXml(u"<SOUI size=\"200,100\"><root/></SOUI>") != nullptr;
    }
    ~OwnerOnX11() {
        owner->DestroyWindow();
        owner.reset();
        app.reset();
        ui::SetDisplayBackend(nullptr);
    }
    X11Display display;
    std::unique_ptr<ui::SApplication> app;
    std::unique_ptr<OwnerWindow> owner;
    bool created = false;
};

class OwnedDialog : public ZenityFallback {
protected:
    void SetUp() override {
        ZenityFallback::SetUp();
        // The owner's probe writes "go" into this test's folder, the file the zenity script waits
        // for.
        x11_ = std::make_unique<OwnerOnX11>(dir_ / "go");
        ASSERT_TRUE(x11_->created);
        owner_ = x11_->owner.get();
    }
    void TearDown() override {
        // The window and application go before the base restores the environment and removes the
        // folder.
        x11_.reset();
        ZenityFallback::TearDown();
    }
    // A click on the owner and the probe, both waiting in the queue while
    // the chooser is held.
    void ClickWhileTheChooserIsUp() {
        // With "hold", zenity waits for "go", which only the probe writes. The probe is posted
        // last, so the click is handled before it. All three are posted before SaveFile, so the
        // probe can only record false if messages are dispatched while SaveFile waits.
        std::ofstream(dir_ / "hold") << "";
        owner_->PostMessage(WM_LBUTTONDOWN, MK_LBUTTON, 0x00100010);
        owner_->PostMessage(WM_LBUTTONUP, 0, 0x00100010);
        owner_->PostMessage(OwnerWindow::kProbe);
    }

    std::unique_ptr<OwnerOnX11> x11_;
    OwnerWindow* owner_ = nullptr;
};

TEST_F(OwnedDialog, TheOwnerIsNamedAndTakesNoInputWhileTheChooserIsUp) {
    Reply((dir_ / "take").string(), 0);
    FileDialogOptions options;
    options.owner = owner_->GetHwnd();
    options.title = u"保存录音";
    ClickWhileTheChooserIsUp();
    // While the chooser ran, the owner was disabled and the posted click never reached it.
    // Afterwards the owner is enabled again.
    EXPECT_EQ(FileDialogService().SaveFile(options).kind, FileChooserResult::Chosen);
    EXPECT_EQ(owner_->enabledWhileUp, std::optional<bool>(false));
    EXPECT_EQ(owner_->clicks, 0);
    EXPECT_TRUE(owner_->IsHostWindowEnabled());
    EXPECT_TRUE(Passed("--modal")) << Args();
    // The owner's X11 id is passed to zenity in decimal.
    EXPECT_TRUE(Passed("--attach=" + std::to_string(kX11Owner))) << Args();
    EXPECT_TRUE(Passed("--title=保存录音")) << Args();

    // One already disabled by an outer modal loop stays so.
    owner_->EnableHostWindow(false);
    // Without "hold", zenity answers at once.
    fs::remove(dir_ / "hold");
    EXPECT_EQ(FileDialogService().SaveFile(options).kind, FileChooserResult::Chosen);
    EXPECT_FALSE(owner_->IsHostWindowEnabled());
}

// A top-level window on the X server, as the chooser's process would map
// it; waits until it is made transient for some window and returns that one
// (0 when that does not come).
xcb_window_t TransientForOfWindowOf(xcb_connection_t* conn, pid_t pid) {
    // Creates a window on the first screen's root, tags it with _NET_WM_PID (an 11-character atom
    // name) as the given process, and maps it.
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(conn)).data;
    const xcb_window_t window = xcb_generate_id(conn);
    xcb_create_window(conn, XCB_COPY_FROM_PARENT, window, screen->root, 10, 10, 200, 100, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(conn, xcb_intern_atom(conn, 0, 11, "_NET_WM_PID"), nullptr);
    const auto value = static_cast<uint32_t>(pid);
    xcb_change_property(conn, XCB_PROP_MODE_REPLACE, window, atom->atom, XCB_ATOM_CARDINAL, 32, 1, &value);
    free(atom);
    xcb_map_window(conn, window);
    xcb_flush(conn);
    xcb_window_t owner = 0;
    // Polls WM_TRANSIENT_FOR up to 500 times, 20 ms apart, about 10 s in all. A 4-byte value holds
    // one window id.
    for (int i = 0; i < 500 && !owner; ++i) {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            conn, xcb_get_property(conn, 0, window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 0, 1), nullptr);
        if (reply && xcb_get_property_value_length(reply) == 4)
            owner = *static_cast<const xcb_window_t*>(xcb_get_property_value(reply));
        free(reply);
        if (!owner) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return owner;
}

// zenity's file chooser takes no owner of its own: its window is made the
// owner's, so that the owner, clicked, does not cover it.
TEST_F(OwnedDialog, TheChoosersWindowIsKeptAboveTheOwner) {
    test::XvfbServer x;
    if (!x.Start()) GTEST_SKIP() << "Xvfb is not available";
    const char* display = std::getenv("DISPLAY");
    const std::optional<std::string> savedDisplay = display ? std::optional<std::string>(display) : std::nullopt;
    // The service and the zenity it starts see the test server through DISPLAY, which is restored
    // afterwards.
    setenv("DISPLAY", x.Display().c_str(), 1);
    Reply((dir_ / "take").string(), 0);
    std::ofstream(dir_ / "hold") << "";
    // Connected here: libXau's connection set-up is not for two threads at once.
    xcb_connection_t* conn = xcb_connect(x.Display().c_str(), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(conn));
    xcb_window_t transientFor = 0;
    // The thread waits up to about 10 s (1000 x 10 ms) for the script's pid. It then maps a window
    // as that process and waits for the window to be made transient. Last it writes "go" so zenity
    // answers; "go" is written even when no pid appeared, so SaveFile never waits out the script's
    // full minute.
    std::thread chooser([&] {
        for (int i = 0; i < 1000 && !fs::exists(dir_ / "pid"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        pid_t pid = 0;
        std::ifstream(dir_ / "pid") >> pid;
        if (pid > 0) transientFor = TransientForOfWindowOf(conn, pid);
        std::ofstream(dir_ / "go") << "";
    });
    FileDialogOptions options;
    options.owner = owner_->GetHwnd();
    EXPECT_EQ(FileDialogService().SaveFile(options).kind, FileChooserResult::Chosen);
    // The join comes before conn is closed, because the thread uses it, and before transientFor is
    // read.
    chooser.join();
    xcb_disconnect(conn);
    if (savedDisplay) {
        setenv("DISPLAY", savedDisplay->c_str(), 1);
    } else {
        unsetenv("DISPLAY");
    }
    EXPECT_EQ(transientFor, kX11Owner);
}

// The desktop's file-chooser portal on a private bus: records each request
// and answers it through the request object, as the real portal does.
class FakePortal {
public:
    struct Request {
        std::string method, parent, title, token, currentName, currentFolder, filterName, filterPattern;
    };

    // response_ is sent as the portal's response code: these tests pass 0 with a URI to choose a
    // file and 1 to cancel. The user bus opened here is the private bus whose address
    // PortalChooser has set.
    FakePortal(unsigned response, std::string uri) : response_(response), uri_(std::move(uri)) {
        if (sd_bus_open_user(&bus_) < 0) return;
        static const sd_bus_vtable vtable[] = {
            SD_BUS_VTABLE_START(0),
            SD_BUS_METHOD("OpenFile", "ssa{sv}", "o", OnCall, SD_BUS_VTABLE_UNPRIVILEGED),
            SD_BUS_METHOD("SaveFile", "ssa{sv}", "o", OnCall, SD_BUS_VTABLE_UNPRIVILEGED),
            SD_BUS_VTABLE_END,
        };
        // Both methods share OnCall, which reads the member name to tell them apart.
        sd_bus_add_object_vtable(bus_, nullptr, "/org/freedesktop/portal/desktop",
                                 "org.freedesktop.portal.FileChooser", vtable, this);
        // Ok is true only if the portal's well-known name was taken.
        ok_ = sd_bus_request_name(bus_, "org.freedesktop.portal.Desktop", 0) >= 0;
        thread_ = std::thread([this] {
            while (!stop_.load()) {
                // The loop handles messages while any are pending and otherwise waits up to 20 ms
                // (the timeout is in microseconds), so stop_ is seen soon.
                if (sd_bus_process(bus_, nullptr) > 0) continue;
                sd_bus_wait(bus_, 20'000);
            }
        });
    }
    ~FakePortal() {
        // Stop and join come before the bus is closed, since the thread uses it.
        stop_.store(true);
        if (thread_.joinable()) thread_.join();
        sd_bus_flush_close_unref(bus_);
    }
    bool Ok() const { return ok_; }
    std::vector<Request> Requests() {
        // requests_ is filled on the bus thread, so a copy is taken under mutex_.
        std::lock_guard<std::mutex> lock(mutex_);
        return requests_;
    }

private:
    static int OnCall(sd_bus_message* m, void* self, sd_bus_error*) {
        auto* portal = static_cast<FakePortal*>(self);
        Request request;
        request.method = sd_bus_message_get_member(m);
        const char* parent = nullptr;
        const char* title = nullptr;
        // The call's arguments are the parent window and title, then an a{sv} of options.
        sd_bus_message_read(m, "ss", &parent, &title);
        request.parent = parent;
        request.title = title;
        sd_bus_message_enter_container(m, 'a', "{sv}");
        while (sd_bus_message_enter_container(m, 'e', "sv") > 0) {
            const char* key = nullptr;
            sd_bus_message_read(m, "s", &key);
            const std::string k = key;
            const char* text = nullptr;
            // handle_token and current_name are read as strings. current_folder is a byte array
            // kept raw, including the closing NUL the tests expect.
            if (k == "handle_token" || k == "current_name") {
                sd_bus_message_read(m, "v", "s", &text);
                (k == "handle_token" ? request.token : request.currentName) = text;
            } else if (k == "current_folder") {
                const void* bytes = nullptr;
                std::size_t size = 0;
                sd_bus_message_enter_container(m, 'v', "ay");
                sd_bus_message_read_array(m, 'y', &bytes, &size);
                request.currentFolder.assign(static_cast<const char*>(bytes), size);
                sd_bus_message_exit_container(m);
            } else if (k == "filters") {
                // Only the first filter's name and its first pattern are recorded.
                sd_bus_message_enter_container(m, 'v', "a(sa(us))");
                sd_bus_message_enter_container(m, 'a', "(sa(us))");
                sd_bus_message_enter_container(m, 'r', "sa(us)");
                const char* name = nullptr;
                const char* pattern = nullptr;
                unsigned kind = 0;
                sd_bus_message_read(m, "s", &name);
                sd_bus_message_read(m, "a(us)", 1, &kind, &pattern);
                request.filterName = name;
                request.filterPattern = pattern;
                sd_bus_message_exit_container(m);
                sd_bus_message_skip(m, nullptr);
                sd_bus_message_exit_container(m);
                sd_bus_message_exit_container(m);
            } else {
                // Other options are skipped whole.
                sd_bus_message_skip(m, "v");
            }
            sd_bus_message_exit_container(m);
        }
        // The handle follows the portal's request path: the sender's unique name without its
        // leading ':' and with '.' turned to '_', then the caller's token. For example, ":1.42"
        // becomes "1_42".
        std::string sender = sd_bus_message_get_sender(m) + 1;
        for (char& c : sender)
            if (c == '.') c = '_';
        const std::string handle = "/org/freedesktop/portal/desktop/request/" + sender + "/" + request.token;
        {
            std::lock_guard<std::mutex> lock(portal->mutex_);
            portal->requests_.push_back(request);
        }
        // The reply carries the handle, and the Response signal follows at once on that path with
        // the response code and one uri. A caller receives it only if it listens on that path
        // before its call returns.
        sd_bus_reply_method_return(m, "o", handle.c_str());
        return sd_bus_emit_signal(portal->bus_, handle.c_str(), "org.freedesktop.portal.Request", "Response",
                                  "ua{sv}", portal->response_, 1, "uris", "as", 1, portal->uri_.c_str());
    }

    unsigned response_;
    std::string uri_;
    sd_bus* bus_ = nullptr;
    bool ok_ = false;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex mutex_;
    std::vector<Request> requests_;
};

class PortalChooser : public ZenityFallback {
protected:
    void SetUp() override {
        ZenityFallback::SetUp();
        // Without a private bus the test is skipped.
        if (!bus_.Start()) GTEST_SKIP() << "dbus-daemon is not available";
        // The private bus takes the place of the unreachable address ZenityFallback set.
        setenv("DBUS_SESSION_BUS_ADDRESS", bus_.Address().c_str(), 1);
        Reply("/zenity/was/asked", 0);  // must not be used while the portal answers
    }
    test::PrivateBus bus_;
};

TEST_F(PortalChooser, OpenReturnsThePortalsLocalFile) {
    const fs::path song = dir_ / "song one.mp3";
    std::ofstream(song) << "ID3";
    FakePortal portal(0, "file://" + dir_.string() + "/song%20one.mp3");
    ASSERT_TRUE(portal.Ok());
    FileDialogOptions options;
    options.title = u"Open";
    options.filters = ParseFilterList(u"mp3文件(*.mp3)\0*.mp3;\0\0"sv);
    options.defaultExtension = u"qvk3";
    // The URI's %20 is decoded back to the space in the song's name.
    EXPECT_EQ(FileDialogService().OpenFile(options).path, song.u16string());
    const auto requests = portal.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "OpenFile");
    EXPECT_EQ(requests[0].parent, "");  // no owner
    EXPECT_EQ(requests[0].title, "Open");
    EXPECT_EQ(requests[0].filterName, "mp3文件(*.mp3)");
    EXPECT_EQ(requests[0].filterPattern, "*.[mM][pP]3");
    // With no owner the parent is empty. qvk3 has no remembered folder, so the folder is HOME,
    // sent as bytes with a closing NUL. The filter pattern is sent in its any-case form.
    EXPECT_EQ(requests[0].currentFolder, (dir_ / "home").string() + '\0');
}

TEST_F(PortalChooser, SaveProposesTheNameAndCancelDoesNotFallBack) {
    FakePortal portal(1, "");
    ASSERT_TRUE(portal.Ok());
    FileDialogOptions options;
    options.initialName = u"take.mp3";
    // Response 1 cancels, and a portal cancel is final.
    EXPECT_EQ(FileDialogService().SaveFile(options).kind, FileChooserResult::Cancelled);
    const auto requests = portal.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "SaveFile");
    EXPECT_EQ(requests[0].currentName, "take.mp3");
    EXPECT_FALSE(fs::exists(dir_ / "args"));  // zenity never ran
}

TEST_F(PortalChooser, TheOwnersWindowIsTheParent) {
    FakePortal portal(1, "");
    ASSERT_TRUE(portal.Ok());
    OwnerOnX11 x11(dir_ / "go");
    ASSERT_TRUE(x11.created);
    FileDialogOptions options;
    options.owner = x11.owner->GetHwnd();
    EXPECT_EQ(FileDialogService().OpenFile(options).kind, FileChooserResult::Cancelled);
    const auto requests = portal.Requests();
    ASSERT_EQ(requests.size(), 1u);
    // The parent is "x11:" followed by the owner's id in lower-case hex without 0x.
    EXPECT_EQ(requests[0].parent, "x11:3a00007");
}

TEST_F(PortalChooser, BusWithoutPortalFallsBackToZenity) {
    Reply((dir_ / "take").string(), 0);
    // With a bus but no portal, the service uses zenity. With no default extension, the answer is
    // returned as given.
    EXPECT_EQ(FileDialogService().SaveFile({}).path, (dir_ / "take").u16string());
}

}  // namespace
}  // namespace qv::desktop
