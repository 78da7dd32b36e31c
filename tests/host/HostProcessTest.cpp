// The real host program in child processes, with the test plug-ins and the
// simulated card.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>
#include <vector>

#include "platform/os/Tick.h"

#include "tests/support/SimCard.h"
#include "tests/support/SimCardServer.h"
#include "tests/support/process/HostProcess.h"

namespace {

using qv::test::SimCard;
using qv::test::SimCardServer;

bool ExitedWith(const std::optional<int>& status, int code) {
    return status && WIFEXITED(*status) && WEXITSTATUS(*status) == code;
}

int CountLines(const HostSandbox& box, const std::string& prefix) {
    const auto lines = box.LogLines();
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
        return l.rfind(prefix, 0) == 0;
    }));
}

std::string ThreadOf(const HostSandbox& box, const std::string& prefix) {
    for (const auto& line : box.LogLines()) {
        if (line.rfind(prefix, 0) != 0) continue;
        const auto at = line.find("thread=");
        if (at != std::string::npos) return line.substr(at + 7);
    }
    return {};
}

TEST(HostProcess, SecondStartActivatesFirstAndExitsZero) {
    HostSandbox box;
    box.InstallPlugin("zenk.so", "zenk.so");
    const pid_t first = box.Start();
    ASSERT_TRUE(box.WaitForLog("zenk run"));

    const pid_t second = box.Start();
    EXPECT_TRUE(ExitedWith(box.Wait(second), 0));
    EXPECT_EQ(CountLines(box, "zenk activate wparam=5"), 1);
    EXPECT_EQ(ThreadOf(box, "zenk activate"), ThreadOf(box, "zenk run"));
    // The second start loaded no plug-in of its own.
    EXPECT_EQ(CountLines(box, "zenk get-client"), 1);

    ASSERT_TRUE(box.SendControl("quit"));
    EXPECT_TRUE(ExitedWith(box.Wait(first), 0));
    const std::string ini = ReadFileText(box.AppDataFolder() + "/modulecfg.ini");
    EXPECT_NE(ini.find("[Module]"), std::string::npos);
    EXPECT_NE(ini.find("name=zenk.so"), std::string::npos);
}

// Two starts close together: whichever takes the lock runs, and the other
// waits until it can take the activation instead of giving up at once.
class HostStartsApart : public ::testing::TestWithParam<int> {};

TEST_P(HostStartsApart, TheRunningInstanceIsActivatedEveryTime) {
    HostSandbox box;
    box.InstallPlugin("zenk.so", "zenk.so");
    constexpr int kRounds = 20;
    for (int round = 1; round <= kRounds; ++round) {
        SCOPED_TRACE(round);
        pid_t pids[2];
        pids[0] = box.Start();
        std::this_thread::sleep_for(std::chrono::milliseconds(GetParam()));  // the spacing under test
        pids[1] = box.Start();
        // The one that did not get the lock ends first, with 0.
        std::optional<int> ended;
        const std::uint64_t end = qv::os::NowMs() + 10000;
        while (!ended && qv::os::NowMs() < end) {
            for (int i = 0; i < 2 && !ended; ++i) {
                int status = 0;
                if (waitpid(pids[i], &status, WNOHANG) == pids[i]) {
                    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
                    ended = i;
                }
            }
            qv::os::SleepMs(5);
        }
        ASSERT_TRUE(ended) << "neither start ended: the second one hung";
        EXPECT_TRUE(box.WaitForLog("zenk run", 10000));
        const auto activated = [&] { return CountLines(box, "zenk activate wparam=5") == round; };
        for (const std::uint64_t until = qv::os::NowMs() + 5000; !activated() && qv::os::NowMs() < until;)
            qv::os::SleepMs(5);
        EXPECT_EQ(CountLines(box, "zenk activate wparam=5"), round);
        EXPECT_EQ(CountLines(box, "zenk get-client"), round);  // one plug-in per pair
        ASSERT_TRUE(box.SendControl("quit"));
        EXPECT_TRUE(ExitedWith(box.Wait(pids[1 - *ended]), 0));
    }
}

INSTANTIATE_TEST_SUITE_P(Spacing, HostStartsApart, ::testing::Values(0, 10, 20, 40),
                         [](const auto& info) { return std::to_string(info.param) + "ms"; });

TEST(HostProcess, ALockFolderOpenToOthersEndsTheStartWithAnError) {
    HostSandbox box;
    box.InstallPlugin("zenk.so", "zenk.so");
    const std::string shared = box.Root() + "/shared-run";
    std::filesystem::create_directories(shared);
    std::filesystem::permissions(shared, std::filesystem::perms::all);
    const pid_t host = box.Start({{"XDG_RUNTIME_DIR", shared}});
    EXPECT_TRUE(ExitedWith(box.Wait(host), 1));
    EXPECT_EQ(CountLines(box, "zenk get-client"), 0);  // nothing started
    EXPECT_TRUE(std::filesystem::is_empty(shared));
    // Told in the program's log too, not only on standard error.
    EXPECT_NE(ReadFileText(box.StateFolder() + "/log/default.log").find(shared + " is open to other users"),
              std::string::npos);
}

// Runs the host as another user (uid) with no XDG_RUNTIME_DIR, so that its
// lock folder and the simulated card's socket are the defaults in /tmp. The
// sandbox is opened to that user; the defaults it leaves are removed.
class AsAnotherUser : public ::testing::Test {
protected:
    void SetUp() override {
        if (geteuid() != 0)
            GTEST_SKIP() << "SKIPPED: running the program as another user, and making its /tmp folders as another "
                            "one, needs root; run as root to cover another user's lock folder and socket";
        m_uid = 60000 + static_cast<unsigned>(getpid() % 5000);
        m_box.InstallPlugin("zenk.so", "zenk.so");
        for (const std::string& dir : {m_box.Root(), m_box.ProgramFolder()}) chmod(dir.c_str(), 0755);
        std::filesystem::create_directories(m_box.Root() + "/state");
        chmod((m_box.Root() + "/state").c_str(), 0777);
        std::ofstream(m_box.Root() + "/plugin.log").flush();
        chmod((m_box.Root() + "/plugin.log").c_str(), 0666);
        chmod((m_box.Root() + "/control").c_str(), 0666);
    }
    void TearDown() override {
        // A host a failed test left running goes first: it may make its lock
        // folder again.
        for (pid_t pid : m_started) m_box.End(pid);
        std::error_code ec;
        for (const std::string& path : {LockFolder(), Socket()}) std::filesystem::remove_all(path, ec);
    }
    std::string LockFolder() const { return "/tmp/quorvel-" + std::to_string(m_uid); }
    std::string Socket() const { return "/tmp/quorvel-cardsim-" + std::to_string(m_uid) + ".sock"; }
    std::string Terminal() const { return m_box.Root() + "/terminal.txt"; }
    // The plug-in's loop has started (and reads its control FIFO) n times.
    bool WaitForRuns(int n) const {
        for (const std::uint64_t until = qv::os::NowMs() + 15000; qv::os::NowMs() < until; qv::os::SleepMs(10))
            if (CountLines(m_box, "zenk run") >= n) return true;
        return false;
    }
    pid_t Start() {
        const std::string id = std::to_string(m_uid);
        return m_started.emplace_back(m_box.StartCommand({"/usr/bin/setpriv", "--reuid=" + id, "--regid=" + id, "--clear-groups",
                                   "/usr/bin/env", "-u", "XDG_RUNTIME_DIR", "-u", "QV_SIM_SOCKET",
                                   m_box.ProgramFolder() + "/quorvel"},
                                  {}, Terminal()));
    }

    HostSandbox m_box;
    unsigned m_uid = 0;
    std::vector<pid_t> m_started;
};

// Another user made the lock folder first: nothing starts, and the user is
// told it is another user's and how to start all the same, not to change a
// folder that is not theirs.
TEST_F(AsAnotherUser, ALockFolderAnotherUserMadeFirstSaysWhoseItIsAndTheWayOut) {
    ASSERT_EQ(mkdir(LockFolder().c_str(), 0700), 0) << std::strerror(errno);  // root's
    const pid_t host = Start();
    EXPECT_TRUE(ExitedWith(m_box.Wait(host), 1));
    EXPECT_EQ(CountLines(m_box, "zenk get-client"), 0);
    const std::string told = ReadFileText(Terminal());
    EXPECT_NE(told.find("锁文件夹“" + LockFolder() + "”属于另一个用户"), std::string::npos) << told;
    EXPECT_NE(told.find("XDG_RUNTIME_DIR"), std::string::npos) << told;
    EXPECT_EQ(told.find("chmod"), std::string::npos) << told;
    EXPECT_TRUE(std::filesystem::is_empty(LockFolder()));
}

// The simulated card's default socket: another user's is never talked to;
// the user's own (in sticky /tmp) is.
TEST_F(AsAnotherUser, TheDefaultSimulatedCardSocketIsUsedOnlyWhenItIsTheUsersOwn) {
    SimCard card(SimCard::kZenkProductId);
    SimCardServer server(card);
    ASSERT_TRUE(server.Start(Socket()));  // root's
    chmod(Socket().c_str(), 0777);  // any user may connect: only its owner keeps the program away
    pid_t host = Start();
    ASSERT_TRUE(m_box.WaitForLog("zenk init connected=0")) << ReadFileText(Terminal());
    ASSERT_TRUE(WaitForRuns(1));
    ASSERT_TRUE(m_box.SendControl("quit"));
    EXPECT_TRUE(ExitedWith(m_box.Wait(host), 0));
    EXPECT_EQ(CountLines(m_box, "zenk init connected=1"), 0);

    ASSERT_EQ(chown(Socket().c_str(), m_uid, m_uid), 0) << std::strerror(errno);
    host = Start();
    EXPECT_TRUE(m_box.WaitForLog("zenk init connected=1")) << ReadFileText(Terminal());
    ASSERT_TRUE(WaitForRuns(2));
    ASSERT_TRUE(m_box.SendControl("quit"));
    EXPECT_TRUE(ExitedWith(m_box.Wait(host), 0));
}

// The program never runs without a window: with no X display (none named,
// or one that takes no connection) it ends at once with an error code and
// says so on standard error and in its log, having taken no lock.
class HostWithoutDisplay : public ::testing::TestWithParam<const char*> {};

TEST_P(HostWithoutDisplay, EndsSayingAnXDisplayIsNeededAndLeavesNoLock) {
    HostSandbox box;
    box.InstallPlugin("zenk.so", "zenk.so");
    const std::string out = box.Root() + "/out.txt";
    const pid_t host =
        box.StartCommand({box.ProgramFolder() + "/quorvel"}, {{"DISPLAY", GetParam()}, {"QV_UI_BACKEND", ""}}, out);
    EXPECT_TRUE(ExitedWith(box.Wait(host), 2));
    EXPECT_EQ(CountLines(box, "zenk get-client"), 0);
    const std::string said = ReadFileText(out);
    EXPECT_NE(said.find("XWayland"), std::string::npos) << said;
    EXPECT_NE(ReadFileText(box.StateFolder() + "/log/default.log").find("XWayland"), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_empty(box.Root() + "/run"));
    // The next start is a first one: it runs the plug-in itself.
    const pid_t next = box.Start();
    EXPECT_TRUE(box.WaitForLog("zenk run"));
    ASSERT_TRUE(box.SendControl("quit"));
    EXPECT_TRUE(ExitedWith(box.Wait(next), 0));
}

INSTANTIATE_TEST_SUITE_P(Displays, HostWithoutDisplay, ::testing::Values("", ":64998"),
                         [](const auto& info) { return std::string(*info.param ? "Unreachable" : "Unset"); });

TEST(HostProcess, FamilySwitchFollowsSimulatedCard) {
    HostSandbox box;
    box.InstallPlugin("zenk.so", "zenk.so");
    box.InstallPlugin("dorbII.so", "dorbII.so");
    SimCard card(SimCard::kZenkProductId);
    SimCardServer server(card);
    ASSERT_TRUE(server.Start(box.SimSocket()));

    const pid_t host = box.Start();
    ASSERT_TRUE(box.WaitForLog("zenk init connected=1"));
    EXPECT_TRUE(box.WaitForLog("zenk exchange ok=1 reply=0x27 firmware=15"));
    ASSERT_TRUE(box.WaitForLog("zenk run"));

    card.Unplug();
    ASSERT_TRUE(box.WaitForLog("zenk pnp removed=1"));
    card.Plug(SimCard::kDorbProductId);
    ASSERT_TRUE(box.WaitForLog("zenk quit"));
    ASSERT_TRUE(box.WaitForLog("drII init connected=1"));
    EXPECT_TRUE(box.WaitForLog("drII exchange ok=1 reply=0x27"));
    ASSERT_TRUE(box.WaitForLog("drII run"));

    ASSERT_TRUE(box.SendControl("quit"));
    EXPECT_TRUE(ExitedWith(box.Wait(host), 0));
    EXPECT_NE(ReadFileText(box.AppDataFolder() + "/modulecfg.ini").find("name=dorbII.so"),
              std::string::npos);
}

TEST(HostProcess, UpdateModeCardGoesToFamilyLastUsed) {
    HostSandbox box;
    box.InstallPlugin("zenk.so", "zenk.so");
    box.InstallPlugin("dorbII.so", "dorbII.so");
    std::filesystem::create_directories(box.AppDataFolder());
    {
        std::ofstream ini(box.AppDataFolder() + "/modulecfg.ini");
        ini << "[Module]\r\nname=dorbIV.so\r\n";
    }
    SimCard card(SimCard::kDorbProductId);
    card.Unplug();
    card.Plug(SimCard::kUpdateProductId);
    SimCardServer server(card);
    ASSERT_TRUE(server.Start(box.SimSocket()));

    const pid_t host = box.Start();
    ASSERT_TRUE(box.WaitForLog("drII init connected=1"));
    ASSERT_TRUE(box.WaitForLog("drII run"));
    ASSERT_TRUE(box.SendControl("quit"));
    EXPECT_TRUE(ExitedWith(box.Wait(host), 0));
    EXPECT_EQ(CountLines(box, "zenk"), 0);
}

TEST(HostProcess, RunsWithoutAppDataFolderAndStoresNothing) {
    HostSandbox box;
    box.InstallPlugin("zenk.so", "zenk.so");
    // A file where the data folder should be: the app-data folder cannot be made.
    std::ofstream(box.Root() + "/blocker") << "x";
    const pid_t host = box.Start({{"XDG_DATA_HOME", box.Root() + "/blocker"},
                                  {"QV_TESTPLUGIN_MODE", "no-attach"}});
    EXPECT_TRUE(ExitedWith(box.Wait(host), 0));
    EXPECT_TRUE(box.WaitForLog("zenk end without attach", 0));
    for (const auto& entry : std::filesystem::recursive_directory_iterator(box.Root()))
        EXPECT_NE(entry.path().filename(), "modulecfg.ini") << entry.path();
}

// A signal while the plug-in shows a box before it attaches ends the box,
// the run and the process, which takes its locks with it.
TEST(HostProcess, ASignalEndsABoxThePluginShowsBeforeItAttaches) {
    HostSandbox box;
    box.InstallPlugin("zenk.so", "zenk.so");
    const pid_t host = box.Start({{"QV_TESTPLUGIN_MODE", "box-before-attach"}});
    ASSERT_TRUE(box.WaitForLog("zenk box shown"));
    kill(host, SIGTERM);
    EXPECT_TRUE(ExitedWith(box.Wait(host), 0));
    EXPECT_TRUE(box.WaitForLog("zenk box ended", 0));
    EXPECT_TRUE(std::filesystem::is_empty(box.Root() + "/run"));
}

struct FailureCase {
    const char* name;
    const char* installed;  // built plug-in copied as zenk.so, or null
    const char* mode;
    const char* expectedLine;
};

class HostPluginFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(HostPluginFailure, HostEndsWithZero) {
    const FailureCase& c = GetParam();
    HostSandbox box;
    if (c.installed) box.InstallPlugin(c.installed, "zenk.so");
    const pid_t host = box.Start({{"QV_TESTPLUGIN_MODE", c.mode}});
    EXPECT_TRUE(ExitedWith(box.Wait(host), 0));
    if (c.expectedLine) {
        EXPECT_TRUE(box.WaitForLog(c.expectedLine, 0));
    }
    EXPECT_EQ(CountLines(box, "zenk run"), 0);
    EXPECT_NE(ReadFileText(box.AppDataFolder() + "/modulecfg.ini").find("name=zenk.so"),
              std::string::npos);
    // A plug-in that never ran is told of in the program's log.
    const bool ran = std::string(c.name) == "NeverAttaches";
    EXPECT_EQ(ReadFileText(box.StateFolder() + "/log/default.log").find("插件 zenk.so 无法启动") != std::string::npos,
              !ran);
}

INSTANTIATE_TEST_SUITE_P(
    Plugins, HostPluginFailure,
    ::testing::Values(FailureCase{"MissingLibrary", nullptr, "", nullptr},
                      FailureCase{"MissingExport", "noexport.so", "", nullptr},
                      FailureCase{"NullClient", "zenk.so", "null-client", "zenk get-client"},
                      FailureCase{"InitFails", "zenk.so", "init-fail", "zenk init-fail"},
                      FailureCase{"NeverAttaches", "zenk.so", "no-attach", "zenk uninit"}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

TEST(HostProcess, CrashLeavesDumpNamedByTime) {
    HostSandbox box;
    box.InstallPlugin("zenk.so", "zenk.so");
    const pid_t host = box.Start({{"QV_TESTPLUGIN_MODE", "crash"},
                                  {"ASAN_OPTIONS", "handle_segv=0:detect_leaks=0"}});
    const auto status = box.Wait(host);
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFSIGNALED(*status));
    const std::regex name(R"(quorvel_\d{14}\.dmp)");
    int dumps = 0;
    for (const auto& entry : std::filesystem::directory_iterator(box.AppDataFolder())) {
        if (std::regex_match(entry.path().filename().string(), name)) {
            ++dumps;
            EXPECT_GT(entry.file_size(), 0u);
        }
    }
    EXPECT_EQ(dumps, 1);
}

}  // namespace
