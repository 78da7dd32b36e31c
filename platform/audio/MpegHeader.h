#pragma once
// The 4-byte header of an MPEG audio frame (MPEG-1, 2 and 2.5; layers I, II
// and III) read into what a stream's frames must share and how long the
// frame is. Free-format frames (no bit rate given) have no length of their
// own and are not taken.
#include <cstddef>
#include <cstdint>
#include <optional>

namespace qv::audio {

// The longest frame a header can give (MPEG-2 layer II, 160 kbit/s at 8 kHz, padded).
inline constexpr std::size_t kMaxMpegFrameBytes = 2881;

struct MpegHeader {
    int version = 0;      // 10 MPEG-1, 20 MPEG-2, 25 MPEG-2.5
    int layer = 0;        // 1, 2 or 3
    int rate = 0;         // samples per second
    int channels = 0;     // 1 (single channel) or 2
    bool crc = false;     // a 16-bit CRC follows the header
    std::size_t bytes = 0;    // the whole frame, header included
    unsigned samples = 0;     // per channel

    // Same version, layer, rate and channel count: frames of one stream.
    bool SameStream(const MpegHeader& other) const {
        return version == other.version && layer == other.layer && rate == other.rate && channels == other.channels;
    }
};

// Nothing when the bytes are no frame header (no sync, a reserved field,
// free format).
std::optional<MpegHeader> ParseMpegHeader(const std::uint8_t* header);

}  // namespace qv::audio
