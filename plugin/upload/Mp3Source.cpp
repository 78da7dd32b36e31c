#include "plugin/upload/Mp3Source.h"

#include <fcntl.h>
#include <mad.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>

#include "platform/audio/Mp3InfoTag.h"
#include "platform/audio/MpegStream.h"
#include "platform/os/Log.h"
#include "platform/os/Path.h"
#include "platform/os/UniqueFd.h"

namespace {

// Read in steps of this much until the stream is found and enough of it is in.
constexpr std::size_t kStepBytes = 1 << 20;
// The most any MPEG audio frame carries per second (layer I at 448 kbit/s),
// and room for padding and damaged bytes inside the stream.
constexpr std::uint64_t kMaxStreamBytesPerSecond = 56000;
constexpr std::uint64_t kSpareBytes = 1 << 20;

// Reads up to n bytes at the offset into out; the count read, or -1.
using ReadAt = std::function<long long(std::uint64_t offset, std::uint8_t* out, std::size_t n)>;

// The bytes of a source of `size` bytes that a decode cut after the limit
// reads, behind which the guard bytes follow. One buffer of the source's
// size is reserved; only what is read fills it.
Mp3Bytes ReadForCut(std::uint64_t size, int limitSeconds, const ReadAt& read) {
    Mp3Bytes out;
    if (size == 0 || size > kMaxMp3SourceBytes) {
        if (size > 0) QV_LOGE("sound of %llu bytes is over the limit", static_cast<unsigned long long>(size));
        return out;
    }
    std::vector<std::uint8_t>& bytes = out.bytes;
    bytes.reserve(static_cast<std::size_t>(size) + MAD_BUFFER_GUARD);
    const std::uint64_t cut = static_cast<std::uint64_t>(std::max(limitSeconds, 1)) * kMaxStreamBytesPerSecond + kSpareBytes;
    std::uint64_t wanted = size;  // until the stream is found
    std::size_t resumeAt = 0;
    bool found = false;
    while (bytes.size() < std::min(wanted, size)) {
        const std::size_t at = bytes.size();
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(kStepBytes, std::min(wanted, size) - at));
        bytes.resize(at + n);
        const long long got = read(at, bytes.data() + at, n);
        if (got != static_cast<long long>(n)) {
            QV_LOGE("sound read short (%llu of %llu bytes)", static_cast<unsigned long long>(at + std::max(got, 0LL)),
                    static_cast<unsigned long long>(size));
            return {};
        }
        if (found) continue;
        const bool whole = bytes.size() == size;
        const std::span<const std::uint8_t> data(bytes);
        const qv::audio::MpegProbe probe =
            qv::audio::ProbeMpegStream(data, std::max(resumeAt, qv::audio::Mp3DataStart(data)), whole);
        resumeAt = probe.resumeAt;
        if (probe.stream) {
            found = true;
            wanted = probe.stream->start + cut;
        }
    }
    out.whole = bytes.size() == size;
    bytes.resize(bytes.size() + MAD_BUFFER_GUARD, 0);
    return out;
}

}  // namespace

Mp3Bytes LoadMp3File(const std::u16string& path, int limitSeconds) {
    qv::os::UniqueFd fd(::open(qv::os::NativePath(path).c_str(), O_RDONLY | O_CLOEXEC));
    struct stat info{};
    if (!fd || ::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0) return {};
    return ReadForCut(static_cast<std::uint64_t>(info.st_size), limitSeconds,
                      [&fd](std::uint64_t offset, std::uint8_t* out, std::size_t n) {
                          std::size_t done = 0;
                          while (done < n) {
                              const ssize_t got = ::pread(fd.Get(), out + done, n - done, static_cast<off_t>(offset + done));
                              if (got < 0 && errno == EINTR) continue;
                              if (got <= 0) break;
                              done += static_cast<std::size_t>(got);
                          }
                          return static_cast<long long>(done);
                      });
}

Mp3Bytes CopyMp3Bytes(std::span<const std::uint8_t> bytes, int limitSeconds) {
    return ReadForCut(bytes.size(), limitSeconds, [bytes](std::uint64_t offset, std::uint8_t* out, std::size_t n) {
        std::memcpy(out, bytes.data() + offset, n);
        return static_cast<long long>(n);
    });
}
