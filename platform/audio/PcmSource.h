#pragma once
// A sound decoded on demand: interleaved signed 16-bit frames at the sound's
// own rate and channel count (1 or 2), read forward from a position. The
// player converts them to the device's format.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qv::audio {

class IPcmSource {
public:
    virtual ~IPcmSource() = default;
    virtual int Rate() const = 0;
    virtual int Channels() const = 0;
    virtual std::uint64_t TotalFrames() const = 0;
    // Up to maxFrames frames (maxFrames * Channels() samples); 0 at the end.
    virtual std::size_t Read(std::int16_t* out, std::size_t maxFrames) = 0;
    // Goes on from this frame; past the end, Read gives nothing.
    virtual void Seek(std::uint64_t frame) = 0;
};

// Bytes larger than this are refused: a player holds its whole file.
constexpr std::size_t kMaxSoundBytes = 256u << 20;
// Zero bytes an MP3 decoder reads past the data: a reader that reserves them
// behind the bytes lets the source take them without copying.
constexpr std::size_t kSoundGuardBytes = 8;

enum class SourceFormat { Detect, Mp3 };

// A source over the bytes, which it keeps: a PCM WAV file (RIFF/WAVE) when
// asked to detect and the bytes are one, else MPEG audio (a RIFF/WAVE file
// that wraps an MPEG stream too). Null with the reason in
// error when the bytes hold no sound of that kind.
std::unique_ptr<IPcmSource> OpenPcmSource(std::vector<std::uint8_t> bytes, SourceFormat format,
                                          std::u16string& error);

}  // namespace qv::audio
