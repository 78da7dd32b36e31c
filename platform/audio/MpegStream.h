#pragma once
// Where MPEG audio starts in a file's bytes: the one rule by which the player
// and the upload tell a sound from other data. A stream (layer III, or layer
// II of MPEG-1 or 2: layer I's short frames fall in step with the tables
// inside programs too often) starts at a frame
// that begins a run of kAgreeingFrames headers of one stream (same version,
// layer, rate and channel count, each where the frame before it ends), or a
// shorter run of whole frames that ends the file (or meets an ID3v1 tag that
// does); or at an encoder's tag frame (Xing, Info, VBRI), which precedes the
// audio. The bytes before it are no sound and skipped; bytes with no such
// place hold no MPEG audio.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "platform/audio/MpegHeader.h"

namespace qv::audio {

inline constexpr int kAgreeingFrames = 4;

struct MpegStream {
    std::size_t start = 0;  // of the first frame's header
    MpegHeader first;       // its header
    bool tagged = false;    // the first frame is an encoder's tag frame
};

struct MpegProbe {
    std::optional<MpegStream> stream;
    // Without a stream: where a search in more of the file's bytes goes on.
    std::size_t resumeAt = 0;
};

// Searches bytes from `from`. whole: the bytes end where the file does;
// otherwise a place whose decision needs bytes past their end is left
// undecided, and the search stops there (resumeAt).
MpegProbe ProbeMpegStream(std::span<const std::uint8_t> bytes, std::size_t from, bool whole);

// The stream of a whole file, searched from after its ID3v2 tag.
std::optional<MpegStream> FindMpegStream(std::span<const std::uint8_t> bytes);

}  // namespace qv::audio
