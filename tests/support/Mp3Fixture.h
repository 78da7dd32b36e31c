#pragma once
// Sounds for the upload tests, made as they run: tones with a frequency of
// their own in each channel, and MP3 streams encoded by LAME in memory (for
// resources and fuzz seeds as well as files) or by the lame command-line
// encoder, so no binary fixture is kept in the repository. Reading files back: AudioFixtures.h.
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/AudioFixtures.h"

namespace qv::test {

// Interleaved 16-bit samples: a sine of leftHz on the first channel and of
// rightHz on the second (0 Hz: silence), at the given peak amplitude.
std::vector<std::int16_t> ChannelToneSamples(int rate, int channels, double seconds, double leftHz, double rightHz,
                                      double amplitude = 12000);

// The samples as an MP3 stream (constant bit rate, kbps); empty on failure.
std::vector<std::uint8_t> EncodeMp3(const std::vector<std::int16_t>& samples, int rate, int channels, int kbps = 128);

// Writes the bytes to the file (replaced); false on failure.
bool WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);

// The samples as the bytes of a 16-bit PCM WAV file.
std::vector<std::uint8_t> Wav16Bytes(const std::vector<std::int16_t>& samples, int rate, int channels);

// Quiet pink noise at 44100 Hz as a 16-bit PCM WAV file's bytes: its
// samples' high bytes are mostly 0x00 and 0xFF, where stray frame headers
// come from.
std::vector<std::uint8_t> PinkNoiseWav(int channels, double seconds);

// The samples as a 16-bit PCM WAV file (replaced); false on failure.
bool WriteWav16(const std::string& path, const std::vector<std::int16_t>& samples, int rate, int channels);

// The WAV file encoded by a command-line encoder (lame, twolame: both take
// the options, then the input and the output file), left beside it as
// wavPath + ".mp3"; empty when the tool is missing or fails.
std::vector<std::uint8_t> EncodeWithCli(const char* tool, const std::string& wavPath,
                                        const std::vector<std::string>& options);

// The WAV file encoded by the lame command-line encoder with the options
// (it writes its Info/Xing tag frame with the encoder delay and padding
// unless "-t" is among them): the MP3's bytes, left beside it as wavPath
// + ".mp3"; empty when lame is missing or fails.
std::vector<std::uint8_t> EncodeWithLameCli(const std::string& wavPath, const std::vector<std::string>& options);

// An ID3v2.3 tag with a cover picture (an APIC frame) of about coverBytes
// of JPEG-like bytes, its size syncsafe as the format has it.
std::vector<std::uint8_t> Id3v2WithCover(std::size_t coverBytes);

// The MP3 stream as the data of a RIFF/WAVE file whose format chunk names
// MPEG layer III (as some tools wrap MP3s).
std::vector<std::uint8_t> WrapInRiff(const std::vector<std::uint8_t>& mp3, int rate, int channels);

// An AAC file as an MP4 container (.m4a) makes it: boxes, then media data of
// no MPEG stream in which, as in real AAC data, two layer III frame headers
// happen to lie one frame apart.
std::vector<std::uint8_t> M4aLikeBytes();

// The Info tag of a LAME-made MP3 rewritten as ffmpeg's muxer writes it: its
// encoder name (9 bytes, e.g. "Lavf60.16" or "Lavc60.31") and LAME's
// fields zero but the delay and padding.
void RetagAsFfmpeg(std::vector<std::uint8_t>& mp3, const char* encoderName);

}  // namespace qv::test
