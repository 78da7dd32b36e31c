#include "platform/audio/MpegStream.h"

#include <algorithm>
#include <cstring>

#include "platform/audio/Mp3InfoTag.h"

namespace qv::audio {

namespace {

constexpr std::size_t kId3v1Bytes = 128;
// Bytes from a candidate frame that deciding on it may read.
constexpr std::size_t kReach = kAgreeingFrames * kMaxMpegFrameBytes + 4;

// Layer I frames are short enough to fall in step with the tables inside
// programs, and no encoder writes MPEG-2.5 but in layer III: neither starts
// a stream.
bool StartsStreams(const MpegHeader& header) {
    return header.layer == 3 || (header.layer == 2 && header.version != 25);
}

bool EndsFile(std::span<const std::uint8_t> bytes, std::size_t at) {
    const std::size_t left = bytes.size() - at;
    return left == 0 || (left == kId3v1Bytes && std::memcmp(bytes.data() + at, "TAG", 3) == 0);
}

// Whether the frames from `at` (whose header is `first`) agree as a stream.
bool BeginsRun(std::span<const std::uint8_t> bytes, std::size_t at, const MpegHeader& first, bool whole) {
    std::size_t next = at + first.bytes;
    for (int frames = 1; frames < kAgreeingFrames; ++frames) {
        if (next > bytes.size()) return false;  // a frame cut short
        if (whole && EndsFile(bytes, next)) return true;
        if (bytes.size() - next < 4) return false;
        const std::optional<MpegHeader> header = ParseMpegHeader(bytes.data() + next);
        if (!header || !header->SameStream(first)) return false;
        next += header->bytes;
    }
    return true;
}

}  // namespace

MpegProbe ProbeMpegStream(std::span<const std::uint8_t> bytes, std::size_t from, bool whole) {
    std::size_t at = from;
    while (at + 4 <= bytes.size()) {
        const void* sync = std::memchr(bytes.data() + at, 0xFF, bytes.size() - at - 3);
        if (!sync) break;
        at = static_cast<std::size_t>(static_cast<const std::uint8_t*>(sync) - bytes.data());
        const std::optional<MpegHeader> header = ParseMpegHeader(bytes.data() + at);
        if (header && StartsStreams(*header)) {
            if (!whole && bytes.size() - at < kReach) return {std::nullopt, at};
            const bool tagged = at + header->bytes <= bytes.size() && IsMp3TagFrame(bytes.data() + at, *header);
            if (tagged || BeginsRun(bytes, at, *header, whole)) return {MpegStream{at, *header, tagged}, at};
        }
        ++at;
    }
    if (whole) return {std::nullopt, bytes.size()};
    return {std::nullopt, std::max(from, bytes.size() - std::min<std::size_t>(bytes.size(), 3))};
}

std::optional<MpegStream> FindMpegStream(std::span<const std::uint8_t> bytes) {
    return ProbeMpegStream(bytes, Mp3DataStart(bytes), true).stream;
}

}  // namespace qv::audio
