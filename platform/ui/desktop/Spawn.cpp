/*
 * Finds executables by searching PATH the way a shell does, and starts programs with posix_spawn.
 * SpawnDetached runs the command in the background through /bin/sh and waits only for that shell,
 * so the program keeps running after the shell exits. SpawnWithOutput starts the program directly,
 * with stdout on a pipe and stdin on /dev/null, and returns the pid along with the pipe's read
 * end.
 */
#include "platform/ui/desktop/Spawn.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "platform/os/Log.h"
#include "platform/os/UniqueFd.h"

extern char** environ;

namespace qv::desktop {
namespace {

bool IsExecutableFile(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// The pointers point into the strings of args, so args must outlive the result and must not be
// resized; the trailing null ends the argv array.
std::vector<char*> Pointers(std::vector<std::string>& args) {
    std::vector<char*> out;
    for (std::string& a : args) out.push_back(a.data());
    out.push_back(nullptr);
    return out;
}

}  // namespace

std::optional<std::string> FindExecutable(const std::string& name) {
    if (name.empty()) return std::nullopt;
    // A name that contains a slash is treated as a path and is not searched for.
    if (name.find('/') != std::string::npos) {
        if (IsExecutableFile(name)) return name;
        return std::nullopt;
    }
    const char* path = std::getenv("PATH");
    // When PATH is unset, a fixed list of directories is searched instead.
    std::string_view dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
    while (!dirs.empty()) {
        const std::size_t colon = dirs.find(':');
        const std::string_view dir = dirs.substr(0, colon);
        // Entries are tried in order. An empty entry stands for the current directory: with PATH
        // "/bin::/usr/bin" and name "ls", the candidates are "/bin/ls", then "./ls", then
        // "/usr/bin/ls".
        dirs = colon == std::string_view::npos ? std::string_view{} : dirs.substr(colon + 1);
        std::string candidate(dir.empty() ? std::string_view(".") : dir);
        candidate += '/';
        candidate += name;
        if (IsExecutableFile(candidate)) return candidate;
    }
    return std::nullopt;
}

bool SpawnDetached(const std::vector<std::string>& argv) {
    if (argv.empty()) return false;
    // The shell sees "$0" as the first element of argv and "$@" as the rest; each is quoted so
    // arguments pass through unsplit, and the trailing & backgrounds the command so the shell
    // exits at once.
    std::vector<std::string> args = {"/bin/sh", "-c", "\"$0\" \"$@\" &"};
    args.insert(args.end(), argv.begin(), argv.end());
    std::vector<char*> pointers = Pointers(args);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, "/bin/sh", nullptr, nullptr, pointers.data(), environ);
    if (rc != 0) {
        QV_LOGE("cannot start %s: errno %d", argv[0].c_str(), rc);
        return false;
    }
    int status = 0;
    // waitpid is retried when a signal interrupts it.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // This status belongs to the shell, not to the backgrounded program.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        QV_LOGE("cannot start %s: status %d", argv[0].c_str(), status);
        return false;
    }
    return true;
}

std::optional<pid_t> SpawnWithOutput(const std::vector<std::string>& argv, int* stdoutFd) {
    if (argv.empty()) return std::nullopt;
    int fds[2];
    // O_CLOEXEC keeps both ends out of other processes; the child's dup2 onto fd 1 produces a
    // descriptor without the flag, so the child's stdout stays open.
    if (pipe2(fds, O_CLOEXEC) != 0) {
        QV_LOGE("pipe failed: errno %d", errno);
        return std::nullopt;
    }
    os::UniqueFd readEnd(fds[0]);
    os::UniqueFd writeEnd(fds[1]);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    std::vector<std::string> args = argv;
    std::vector<char*> pointers = Pointers(args);
    pid_t pid = 0;
    // posix_spawn does not search PATH, so argv[0] must be a path, such as one returned by
    // FindExecutable.
    const int rc = posix_spawn(&pid, args[0].c_str(), &actions, nullptr, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's copy of the write end is closed at once, so the reader sees end of file once
    // the child closes its stdout.
    writeEnd.Reset();
    if (rc != 0) {
        QV_LOGE("cannot start %s: errno %d", argv[0].c_str(), rc);
        return std::nullopt;
    }
    *stdoutFd = readEnd.Release();
    return pid;
}

}  // namespace qv::desktop
