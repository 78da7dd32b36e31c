#include "platform/audio/MpegHeader.h"

namespace qv::audio {

namespace {

// Kbit/s by bitrate index: MPEG-1 layers I, II, III, then MPEG-2 and 2.5
// layer I, and layers II and III.
constexpr int kBitrates[5][16] = {
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
};
constexpr int kRatesV1[4] = {44100, 48000, 32000, 0};

}  // namespace

std::optional<MpegHeader> ParseMpegHeader(const std::uint8_t* h) {
    if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0) return std::nullopt;
    const int versionBits = h[1] >> 3 & 3;  // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5, 1 reserved
    const int layerBits = h[1] >> 1 & 3;    // 3 layer I, 2 layer II, 1 layer III, 0 reserved
    if (versionBits == 1 || layerBits == 0) return std::nullopt;
    MpegHeader header;
    const bool mpeg1 = versionBits == 3;
    header.version = mpeg1 ? 10 : versionBits == 2 ? 20 : 25;
    header.layer = 4 - layerBits;
    const int table = mpeg1 ? header.layer - 1 : header.layer == 1 ? 3 : 4;
    const int kbps = kBitrates[table][h[2] >> 4];
    header.rate = kRatesV1[h[2] >> 2 & 3] >> (mpeg1 ? 0 : versionBits == 2 ? 1 : 2);
    if (kbps == 0 || header.rate == 0) return std::nullopt;
    header.channels = (h[3] >> 6) == 3 ? 1 : 2;
    header.crc = (h[1] & 1) == 0;
    const int padding = h[2] >> 1 & 1;
    if (header.layer == 1) {
        header.samples = 384;
        header.bytes = static_cast<std::size_t>((12000 * kbps / header.rate + padding) * 4);
    } else {
        // Layer III frames of MPEG-2 and 2.5 hold half as many samples.
        const bool half = header.layer == 3 && !mpeg1;
        header.samples = half ? 576 : 1152;
        header.bytes = static_cast<std::size_t>((half ? 72000 : 144000) * kbps / header.rate + padding);
    }
    return header;
}

}  // namespace qv::audio
