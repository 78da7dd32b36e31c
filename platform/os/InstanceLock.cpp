/*
 * Holds an exclusive flock on a named file, in a folder that only this user can reach, so that one
 * process of the user at a time owns the name. UserRuntimeFolder picks the folder and judges it
 * with PrivacyProblem. The InstanceLock constructor builds the lock path once, and leaves it empty
 * when no private folder exists, so Acquire then reports Unusable. Release unlinks the file before
 * it unlocks. Acquire therefore checks, after locking, that the file it locked is still the one at
 * the path.
 */
#include "platform/os/InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/os/Log.h"
#include "platform/os/Utf.h"

namespace qv::os {
namespace {

// Why a folder is not private to this user; empty when it is.
std::string PrivacyProblem(const std::string& path) {
    // lstat judges a link at the path as itself, and a link is not a folder. The mode is printed
    // in octal: a mode of 0755 reads "mode 0755".
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) return path + ": " + std::strerror(errno);
    if (!S_ISDIR(info.st_mode)) return path + " is not a folder";
    if (info.st_uid != getuid()) return path + " belongs to another user";
    if ((info.st_mode & 0077) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
        return path + " is open to other users (mode " + mode + ")";
    }
    return {};
}

// Slashes and backslashes become '_' so the name stays a single file name: "a/b" gives "a_b".
std::string FileNameFor(std::u16string_view name) {
    std::string file = Utf16ToUtf8(name);
    for (char& c : file)
        if (c == '/' || c == '\\') c = '_';
    return file;
}

}  // namespace

std::string UserRuntimeFolder(std::string* problem, std::string* othersFolder) {
    std::string folder;
    struct stat info {};
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        runtime && runtime[0] == '/' && stat(runtime, &info) == 0) {
        folder = runtime;
    } else {
        folder = "/tmp/quorvel-" + std::to_string(getuid());
        if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
            const std::string why = "cannot make " + folder + ": " + std::strerror(errno);
            QV_LOGE("%s", why.c_str());
            if (problem) *problem = why;
            return {};
        }
    }
    const std::string why = PrivacyProblem(folder);
    // othersFolder is set only when the folder exists and another uid owns it. A caller can then
    // tell that this user cannot repair the folder by changing its mode.
    if (!why.empty() && othersFolder) {
        struct stat held {};
        if (lstat(folder.c_str(), &held) == 0 && held.st_uid != getuid()) *othersFolder = folder;
    }
    if (!why.empty()) {
        QV_LOGE("lock folder not private: %s", why.c_str());
        if (problem) *problem = "the lock folder " + why + "; it must be the user's own and closed to others";
        return {};
    }
    return folder;
}

InstanceLock::InstanceLock(std::u16string_view name) {
    const std::string folder = UserRuntimeFolder(&m_problem, &m_othersFolder);
    if (!folder.empty()) m_path = folder + "/" + FileNameFor(name) + ".lock";
}

InstanceLock::Result InstanceLock::Acquire() {
    // An object that already holds the lock succeeds again without opening anything.
    if (m_fd) return Result::Acquired;
    if (m_path.empty()) return Result::Unusable;
    // A holder removes the file before it lets go, so a lock taken on a file
    // that is no longer at the path is worth nothing: the path is opened again.
    for (int attempt = 0; attempt < 16; ++attempt) {
        // O_NOFOLLOW makes the open fail when a link sits at the lock path, so no target is locked
        // through it. O_CREAT with 0600 makes the file when it is missing.
        UniqueFd fd(open(m_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
        if (!fd) {
            m_problem = "cannot open the lock file " + m_path + ": " + std::strerror(errno);
            QV_LOGE("%s", m_problem.c_str());
            return Result::Unusable;
        }
        // LOCK_NB reports contention at once as HeldElsewhere. fd closes on return, so nothing
        // stays open.
        if (flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            if (error == EWOULDBLOCK) return Result::HeldElsewhere;
            m_problem = "cannot lock " + m_path + ": " + std::strerror(error);
            QV_LOGE("%s", m_problem.c_str());
            return Result::Unusable;
        }
        struct stat locked {}, named {};
        // The check compares the device and inode of the locked descriptor with the file now at
        // the path. A mismatch, or a failed lstat after the holder unlinked it, drops this
        // descriptor at the end of the iteration and opens the path again.
        if (fstat(fd.Get(), &locked) == 0 && lstat(m_path.c_str(), &named) == 0 && locked.st_dev == named.st_dev &&
            locked.st_ino == named.st_ino) {
            m_fd = std::move(fd);
            return Result::Acquired;
        }
    }
    m_problem = "the lock file " + m_path + " keeps being replaced";
    QV_LOGE("%s", m_problem.c_str());
    return Result::Unusable;
}

void InstanceLock::Release() {
    if (!m_fd) return;
    // Removed while still held: whoever opens the path next makes a new file.
    unlink(m_path.c_str());
    // m_path stays set, so Acquire may be called again after Release.
    flock(m_fd.Get(), LOCK_UN);
    m_fd.Reset();
}

}  // namespace qv::os
