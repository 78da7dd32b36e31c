/*
 * Recognises RIFF/WAVE bytes and plays their PCM samples in place. Open keeps the bytes and runs
 * ParseChunks. ParseChunks walks the chunks after the 12-byte RIFF header, takes encoding, rate
 * and channels from the "fmt " chunk, and stops at the first "data" chunk that follows it. Read
 * then converts frames from that offset through SampleAt. WavWrapsMpeg walks the same chunk list
 * only to read the format tag, so that an MP3 held inside a WAV file goes to the MPEG decoder
 * instead.
 */
#include "platform/audio/WavSource.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace qv::audio {

namespace {

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatFloat = 3;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;
constexpr std::uint16_t kFormatMpeg = 0x50;
constexpr std::uint16_t kFormatMpegLayer3 = 0x55;

std::uint16_t Le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t Le32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

}  // namespace

bool LooksLikeWav(const std::vector<std::uint8_t>& bytes) {
    return bytes.size() >= 12 && std::memcmp(bytes.data(), "RIFF", 4) == 0 &&
           std::memcmp(bytes.data() + 8, "WAVE", 4) == 0;
}

bool WavWrapsMpeg(const std::vector<std::uint8_t>& bytes) {
    if (!LooksLikeWav(bytes)) return false;
    // Each chunk is an 8-byte header (four-character id, then a little-endian 32-bit size)
    // followed by its body; the bound makes sure the header and the 2-byte format tag after it are
    // inside the bytes before they are read.
    for (std::size_t pos = 12; pos + 8 + 2 <= bytes.size();) {
        const std::uint8_t* chunk = bytes.data() + pos;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            const std::uint16_t tag = Le16(chunk + 8);
            return tag == kFormatMpeg || tag == kFormatMpegLayer3;
        }
        const std::size_t size = Le32(chunk + 4);
        // A size that runs past the bytes ends the walk, so pos never leaves the buffer.
        if (size > bytes.size() - pos - 8) break;
        pos += 8 + size + (size & 1);
    }
    return false;
}

std::unique_ptr<WavSource> WavSource::Open(std::vector<std::uint8_t> bytes, std::u16string& error) {
    if (bytes.size() > kMaxSoundBytes) {
        error = u"The sound is too large.";
        return nullptr;
    }
    std::unique_ptr<WavSource> source(new WavSource(std::move(bytes)));
    if (!source->ParseChunks(error)) return nullptr;
    return source;
}

bool WavSource::ParseChunks(std::u16string& error) {
    if (!LooksLikeWav(m_bytes)) {
        error = u"The file is not a WAV file.";
        return false;
    }
    bool haveFormat = false;
    std::size_t pos = 12;
    while (m_bytes.size() - pos >= 8) {
        const std::uint8_t* chunk = m_bytes.data() + pos;
        const std::size_t available = m_bytes.size() - pos - 8;
        // A chunk that claims more bytes than are left is cut to what is there, so a truncated
        // file still plays the frames its data chunk does hold.
        const std::size_t size = std::min<std::size_t>(Le32(chunk + 4), available);
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (size < 16) break;
            const std::uint8_t* f = chunk + 8;
            std::uint16_t tag = Le16(f);
            if (tag == kFormatExtensible && size >= 26) tag = Le16(f + 24);  // the sub-format GUID's first bytes
            m_channels = Le16(f + 2);
            // The rate is capped before the cast so that a huge 32-bit rate cannot turn negative
            // as an int; the range check below then refuses it.
            m_rate = static_cast<int>(std::min<std::uint32_t>(Le32(f + 4), 1u << 30));
            const int bits = Le16(f + 14);
            const int blockAlign = Le16(f + 12);
            m_bytesPerSample = bits / 8;
            if (tag == kFormatPcm && bits == 8) m_encoding = Encoding::U8;
            else if (tag == kFormatPcm && bits == 16) m_encoding = Encoding::S16;
            else if (tag == kFormatPcm && bits == 24) m_encoding = Encoding::S24;
            else if (tag == kFormatPcm && bits == 32) m_encoding = Encoding::S32;
            else if (tag == kFormatFloat && bits == 32) m_encoding = Encoding::F32;
            else break;
            // The block alignment must equal one frame's bytes, because Read steps through the
            // data by that size; stereo 24-bit, for example, needs 6.
            if (m_channels < 1 || m_channels > 2 || m_rate < 1000 || m_rate > 384000 ||
                blockAlign != m_channels * m_bytesPerSample)
                break;
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0 && haveFormat) {
            // Only a data chunk after an accepted format chunk is taken; a data chunk before it is
            // passed over like any unknown chunk.
            m_dataOffset = pos + 8;
            // Only whole frames count: a 10-byte data chunk of stereo 16-bit audio gives 2 frames
            // and leaves its last 2 bytes unread.
            m_totalFrames = size / static_cast<std::size_t>(m_channels * m_bytesPerSample);
            if (m_totalFrames == 0) {
                error = u"The WAV file holds no samples.";
                return false;
            }
            return true;
        }
        pos += 8 + size + (size & 1);  // chunks are padded to even lengths
        if (pos > m_bytes.size()) break;
    }
    error = haveFormat ? u"The WAV file has no data." : u"The WAV file is not PCM in one or two channels.";
    return false;
}

std::int16_t WavSource::SampleAt(const std::uint8_t* p) const {
    switch (m_encoding) {
    // Unsigned 8-bit samples centre on 128: 0 becomes -32768, 128 becomes 0, and 255 becomes
    // 32512.
    case Encoding::U8: return static_cast<std::int16_t>((p[0] - 128) << 8);
    case Encoding::S16: return static_cast<std::int16_t>(Le16(p));
    // This keeps the high two bytes of the little-endian sample and drops the low eight bits;
    // 32-bit samples keep their top two bytes the same way.
    case Encoding::S24: return static_cast<std::int16_t>(Le16(p + 1));
    case Encoding::S32: return static_cast<std::int16_t>(Le16(p + 2));
    case Encoding::F32: {
        float value;
        std::memcpy(&value, p, sizeof value);
        // NaN or infinity gives silence; other values are clamped to -1..1, so 0.5 becomes
        // lround(16383.5) = 16384.
        if (!std::isfinite(value)) return 0;
        return static_cast<std::int16_t>(std::lround(std::clamp(value, -1.0f, 1.0f) * 32767.0f));
    }
    }
    return 0;
}

std::size_t WavSource::Read(std::int16_t* out, std::size_t maxFrames) {
    // Seek keeps m_nextFrame at or below m_totalFrames, so the subtraction cannot wrap, and it
    // gives 0 at the end.
    const std::size_t frames = static_cast<std::size_t>(std::min<std::uint64_t>(maxFrames, m_totalFrames - m_nextFrame));
    const std::size_t frameBytes = static_cast<std::size_t>(m_channels * m_bytesPerSample);
    // The offset counts from the data chunk's body; frames already read are skipped whole.
    const std::uint8_t* p = m_bytes.data() + m_dataOffset + m_nextFrame * frameBytes;
    for (std::size_t i = 0; i < frames * static_cast<std::size_t>(m_channels); ++i, p += m_bytesPerSample)
        out[i] = SampleAt(p);
    m_nextFrame += frames;
    return frames;
}

}  // namespace qv::audio
