/*
 * Runs a dbus-daemon of its own for tests. Start writes a configuration to a temporary file,
 * spawns the daemon with it and reads the bus address the daemon prints into a pipe. The
 * destructor passes the daemon's pid to EndChild and removes the file.
 */
#include "tests/support/desktop/PrivateBus.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "tests/support/ChildEnd.h"

extern char** environ;

namespace qv::test {

namespace {

// A session bus without the service folders of the standard one.
constexpr const char* kConfig =
    "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
    " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
    "<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen><auth>EXTERNAL</auth>\n"
    "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
    "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";

// mkstemp fills in the X's with a unique name and creates the file; on a short write the file is
// removed, and the empty path tells Start to fail.
std::string WriteConfig() {
    char path[] = "/tmp/qv-bus-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return {};
    const std::size_t size = std::strlen(kConfig);
    const bool written = write(fd, kConfig, size) == static_cast<ssize_t>(size);
    close(fd);
    if (!written) unlink(path);
    return written ? path : std::string();
}

}  // namespace

PrivateBus::~PrivateBus() {
    EndChild(pid_, "dbus-daemon");
    if (!config_.empty()) unlink(config_.c_str());
}

bool PrivateBus::Start() {
    config_ = WriteConfig();
    if (config_.empty()) return false;
    int fds[2];
    // The pipe has no close-on-exec flag, so the daemon inherits the write end under the number
    // that --print-address names; the read end is closed in the child.
    if (pipe(fds) != 0) return false;
    std::vector<std::string> args = {"dbus-daemon", "--config-file=" + config_, "--nofork", "--nopidfile",
                                     "--print-address=" + std::to_string(fds[1])};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const int rc = posix_spawnp(&pid_, "dbus-daemon", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end must be closed so that a daemon that dies before printing leaves an
    // end-of-file rather than a wait on an open pipe.
    close(fds[1]);
    if (rc != 0) {
        pid_ = -1;
        close(fds[0]);
        return false;
    }
    pollfd p{fds[0], POLLIN, 0};
    char c = 0;
    while (poll(&p, 1, 15000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') address_ += c;
    close(fds[0]);
    return !address_.empty();
}

}  // namespace qv::test
