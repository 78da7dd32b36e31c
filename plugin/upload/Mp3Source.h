#pragma once
// The MP3 bytes a decode starts from: of a file, or of an "mp3" resource,
// only what a decode cut after a time limit needs (the bytes up to where the
// MPEG stream starts, MpegStream.h, and as many after it as the limit could
// take at the highest bit rate, with room to spare), each followed by
// libmad's guard bytes (zeros), so that the decoder reads the last frame to
// its end. A source larger than the player takes gives no data.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/audio/PcmSource.h"

inline constexpr std::uint64_t kMaxMp3SourceBytes = qv::audio::kMaxSoundBytes;

struct Mp3Bytes {
    std::vector<std::uint8_t> bytes;  // then the guard bytes; empty: no data
    bool whole = false;               // the bytes are all of the source
};

// No data when the file is missing, unreadable, empty, read short or too large.
Mp3Bytes LoadMp3File(const std::u16string& path, int limitSeconds);
// No data when the resource bytes are empty or too large.
Mp3Bytes CopyMp3Bytes(std::span<const std::uint8_t> bytes, int limitSeconds);
