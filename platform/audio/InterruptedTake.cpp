#include "platform/audio/InterruptedTake.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/audio/Mp3FrameEnds.h"
#include "platform/os/AtomicFile.h"
#include "platform/os/Log.h"
#include "platform/os/UniqueFd.h"

namespace qv::audio {

namespace {

struct LeftOver {
    std::string path;
    std::uint64_t wholeBytes = 0;
    struct timespec modified {};
};

// The bytes up to the end of the file's last whole frame; 0 when it holds none
// or cannot be read.
std::uint64_t WholeFrameBytes(int fd) {
    Mp3FrameEnds ends;
    std::vector<std::uint8_t> buffer(64 * 1024);
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return 0;
        if (n == 0) break;
        ends.Feed(buffer.data(), static_cast<std::size_t>(n));
    }
    return ends.WholeBytes();
}

bool Newer(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

// Cuts the file after its whole frames and puts it in the take's place.
bool MakeTake(const LeftOver& file, const std::string& target) {
    qv::os::UniqueFd fd(::open(file.path.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd || ::ftruncate(fd.Get(), static_cast<off_t>(file.wholeBytes)) != 0 || ::fsync(fd.Get()) != 0 ||
        std::rename(file.path.c_str(), target.c_str()) != 0) {
        QV_LOGE("the interrupted recording %s cannot become the take: %s", file.path.c_str(), std::strerror(errno));
        return false;
    }
    return true;
}

}  // namespace

bool RecoverInterruptedTake(const std::string& target) {
    const auto slash = target.rfind('/');
    if (slash == std::string::npos || slash + 1 >= target.size()) return false;
    const std::string folder = slash == 0 ? "/" : target.substr(0, slash);
    const std::string name = target.substr(slash + 1);
    std::vector<LeftOver> files;
    for (std::string& path : qv::os::LeftoverTempFiles(folder, [&](std::string_view n) { return n == name; })) {
        struct stat info {};
        qv::os::UniqueFd fd = qv::os::OpenRegularFile(path, info);
        LeftOver file{std::move(path), 0, info.st_mtim};
        if (fd) file.wholeBytes = WholeFrameBytes(fd.Get());
        files.push_back(std::move(file));
    }
    const LeftOver* newest = nullptr;
    for (const LeftOver& file : files)
        if (file.wholeBytes > 0 && (!newest || Newer(file.modified, newest->modified))) newest = &file;
    bool recovered = false;
    if (newest) {
        recovered = MakeTake(*newest, target);
        if (recovered)
            QV_LOGI("an interrupted recording became the take (%llu bytes)",
                    static_cast<unsigned long long>(newest->wholeBytes));
    }
    for (const LeftOver& file : files) {
        // The one that holds the take stays, whether it became the take or
        // could not yet (a read-only folder): a later start tries again.
        if (&file == newest) continue;
        QV_LOGI("removed the left-over recording file %s", file.path.c_str());
        ::unlink(file.path.c_str());
    }
    return recovered;
}

}  // namespace qv::audio
