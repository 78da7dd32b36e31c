/*
 * Generates audio fixtures on the fly: sine tones as interleaved 16-bit samples either go to the
 * in-process LAME encoder or are written as PCM WAV bytes for a spawned command-line encoder to
 * read. The remaining helpers assemble container bytes by hand (an ID3v2.3 tag, an MP3 wrapped in
 * RIFF/WAVE, an MP4-like file) or patch an existing MP3's Info tag in place. Fixed seeds make the
 * noise and filler bytes identical on every run.
 */
#include "tests/support/Mp3Fixture.h"

#include <lame/lame.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <random>

#include "tests/support/AudioFixtures.h"

// The process environment, handed to posix_spawnp so the encoder runs with the test's own PATH and
// variables.
extern char** environ;

namespace qv::test {

std::vector<std::int16_t> ChannelToneSamples(int rate, int channels, double seconds, double leftHz, double rightHz,
                                      double amplitude) {
    // Frames are truncated toward zero: 1 s at 44100 Hz gives 44100 frames and, with two channels,
    // 88200 interleaved samples.
    const auto frames = static_cast<std::size_t>(seconds * rate);
    std::vector<std::int16_t> samples(frames * static_cast<std::size_t>(channels));
    const double step = 2 * M_PI / rate;
    for (std::size_t i = 0; i < frames; ++i) {
        for (int c = 0; c < channels; ++c) {
            // Channel 0 takes leftHz and every later channel rightHz; a frequency of 0 or below
            // writes silence instead of a sine.
            const double hz = c == 0 ? leftHz : rightHz;
            samples[i * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] =
                static_cast<std::int16_t>(hz > 0 ? std::lround(amplitude * std::sin(step * hz * static_cast<double>(i))) : 0);
        }
    }
    return samples;
}

std::vector<std::uint8_t> EncodeMp3(const std::vector<std::int16_t>& samples, int rate, int channels, int kbps) {
    // lame_close runs on every return path, including the early failures below.
    std::unique_ptr<lame_global_flags, decltype(&lame_close)> lame(lame_init(), lame_close);
    if (!lame) return {};
    lame_set_in_samplerate(lame.get(), rate);
    lame_set_out_samplerate(lame.get(), rate);
    lame_set_num_channels(lame.get(), channels);
    lame_set_mode(lame.get(), channels == 1 ? MONO : STEREO);
    lame_set_brate(lame.get(), kbps);
    lame_set_quality(lame.get(), 7);  // fast: the tests need sound, not fidelity
    if (lame_init_params(lame.get()) < 0) return {};
    const int frames = static_cast<int>(samples.size() / static_cast<std::size_t>(channels));
    // Room grows with the frame count plus fixed slack so the single encode call and the flush
    // both fit: 44100 frames give 55125 + 7200 + 16384 = 78709 bytes.
    std::vector<std::uint8_t> out(static_cast<std::size_t>(1.25 * frames + 7200 + 16384));
    // Mono passes the same buffer as left and right; stereo hands LAME the interleaved samples as
    // they are.
    int n = channels == 1
                ? lame_encode_buffer(lame.get(), samples.data(), samples.data(), frames, out.data(), static_cast<int>(out.size()))
                : lame_encode_buffer_interleaved(lame.get(), const_cast<short*>(samples.data()), frames, out.data(),
                                                 static_cast<int>(out.size()));
    if (n < 0) return {};
    // The flush appends the remaining frames after the n bytes already written, into whatever room
    // is left.
    const int tail = lame_encode_flush(lame.get(), out.data() + n, static_cast<int>(out.size()) - n);
    if (tail < 0) return {};
    out.resize(static_cast<std::size_t>(n + tail));
    return out;
}

bool WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file);
}

std::vector<std::uint8_t> Wav16Bytes(const std::vector<std::int16_t>& samples, int rate, int channels) {
    // Two bytes per sample; the RIFF size below is the 36 header bytes after it plus this data.
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    std::vector<std::uint8_t> bytes;
    // Writes the low size bytes of value, least significant first, as RIFF requires.
    auto put = [&bytes](std::uint32_t value, int size) {
        for (int i = 0; i < size; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    };
    auto text = [&bytes](const char* tag) {
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(tag[i]));
    };
    text("RIFF");
    put(36 + dataBytes, 4);
    text("WAVE");
    text("fmt ");
    put(16, 4);
    // Format tag 1 is integer PCM; then channels, sample rate, byte rate (44100 Hz stereo:
    // 176400), block align (4 for stereo) and bits per sample.
    put(1, 2);
    put(static_cast<std::uint32_t>(channels), 2);
    put(static_cast<std::uint32_t>(rate), 4);
    put(static_cast<std::uint32_t>(rate * channels * 2), 4);
    put(static_cast<std::uint32_t>(channels * 2), 2);
    put(16, 2);
    text("data");
    put(dataBytes, 4);
    // The uint16 cast keeps the two's-complement bits of negative samples.
    for (std::int16_t sample : samples) put(static_cast<std::uint16_t>(sample), 2);
    return bytes;
}

bool WriteWav16(const std::string& path, const std::vector<std::int16_t>& samples, int rate, int channels) {
    return WriteBytes(path, Wav16Bytes(samples, rate, channels));
}

std::vector<std::uint8_t> PinkNoiseWav(int channels, double seconds) {
    // Fixed seed: the same noise, and so the same stray frame headers, on every run.
    std::mt19937 random(3);
    std::normal_distribution<double> white(0, 1);
    double b0 = 0, b1 = 0, b2 = 0;
    std::vector<std::int16_t> samples;
    // Samples are drawn one after another and read as interleaved, so the count is frames times
    // channels.
    const auto count = static_cast<std::size_t>(44100 * seconds) * static_cast<std::size_t>(channels);
    for (std::size_t i = 0; i < count; ++i) {
        const double w = white(random);
        b0 = 0.99765 * b0 + w * 0.0990460;
        b1 = 0.96300 * b1 + w * 0.2965164;
        b2 = 0.57000 * b2 + w * 1.0526913;
        // Three filtered copies of the white sample are summed with it, scaled down and clamped to
        // the 16-bit range.
        samples.push_back(static_cast<std::int16_t>(std::clamp((b0 + b1 + b2 + w * 0.1848) * 300, -32768.0, 32767.0)));
    }
    return Wav16Bytes(samples, 44100, channels);
}

std::vector<std::uint8_t> EncodeWithLameCli(const std::string& wavPath, const std::vector<std::string>& options) {
    return EncodeWithCli("lame", wavPath, options);
}

std::vector<std::uint8_t> EncodeWithCli(const char* tool, const std::string& wavPath,
                                        const std::vector<std::string>& options) {
    const std::string mp3Path = wavPath + ".mp3";
    std::vector<std::string> words = {tool, "--quiet"};
    words.insert(words.end(), options.begin(), options.end());
    words.push_back(wavPath);
    words.push_back(mp3Path);
    std::vector<char*> argv;
    // argv is built only once words stops growing, since a push into words could move the strings
    // and leave these pointers dangling.
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // A spawn failure (for instance the tool is not on PATH), a wait error, a signal or a nonzero
    // exit all yield an empty result.
    if (posix_spawnp(&pid, tool, nullptr, nullptr, argv.data(), environ) != 0) return {};
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
    return ReadBytes(mp3Path);
}

std::vector<std::uint8_t> Id3v2WithCover(std::size_t coverBytes) {
    // Frame header: the ID, a 4-byte size filled in below and two flag bytes.
    std::vector<std::uint8_t> frame = {'A', 'P', 'I', 'C', 0, 0, 0, 0, 0, 0};
    // Text encoding 0, the MIME type, picture type 3 (front cover) and a terminated description.
    const std::string head = std::string("\0image/jpeg\0", 12) + '\x03' + std::string("cover\0", 6);
    frame.insert(frame.end(), head.begin(), head.end());
    std::mt19937 random(7);
    // A JPEG start marker, then seeded filler until the whole frame, header included, reaches
    // coverBytes; a smaller coverBytes leaves only the marker.
    frame.insert(frame.end(), {0xFF, 0xD8, 0xFF, 0xE0});
    while (frame.size() < coverBytes) frame.push_back(static_cast<std::uint8_t>(random()));
    const std::size_t body = frame.size() - 10;
    // ID3v2.3 frame sizes are plain big-endian and exclude the 10-byte frame header.
    for (int i = 0; i < 4; ++i) frame[4 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(body >> (24 - 8 * i));
    std::vector<std::uint8_t> tag = {'I', 'D', '3', 3, 0, 0, 0, 0, 0, 0};
    const std::size_t size = frame.size() + 256;  // and padding
    // Syncsafe: 7 bits per byte, high bits first, so a size of 1000 becomes 0, 0, 7, 0x68.
    for (int i = 0; i < 4; ++i) tag[6 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(size >> (21 - 7 * i) & 0x7F);
    tag.insert(tag.end(), frame.begin(), frame.end());
    // Zero-fills the 256 padding bytes already counted in size.
    tag.resize(10 + size, 0);
    return tag;
}

std::vector<std::uint8_t> WrapInRiff(const std::vector<std::uint8_t>& mp3, int rate, int channels) {
    std::vector<std::uint8_t> out;
    auto put = [&out](std::uint32_t value, int size) {
        for (int i = 0; i < size; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    };
    // Byte by byte: GCC's overflow check misreads a range insert into a
    // vector that just grew from empty.
    auto text = [&out](const char* tag) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(tag[i]));
    };
    text("RIFF");
    // Counts WAVE (4), the fmt chunk (8 + 30), the fact chunk (8 + 4) and the data chunk header
    // plus the MP3 bytes.
    put(static_cast<std::uint32_t>(4 + 8 + 30 + 8 + 4 + 8 + mp3.size()), 4);
    text("WAVE");
    text("fmt ");
    put(30, 4);
    put(0x55, 2);  // MPEG layer III
    put(static_cast<std::uint32_t>(channels), 2);
    put(static_cast<std::uint32_t>(rate), 4);
    put(16000, 4);
    put(1, 2);
    put(0, 2);
    put(12, 2);  // MPEGLAYER3WAVEFORMAT's fields
    put(1, 2);
    put(2, 4);
    put(417, 2);
    put(1, 2);
    put(1393, 2);
    text("fact");
    put(4, 4);
    // The sample count assumes 417-byte frames of 1152 samples each: 41700 bytes give 100 frames,
    // so 115200 samples.
    put(static_cast<std::uint32_t>(mp3.size() / 417 * 1152), 4);
    text("data");
    put(static_cast<std::uint32_t>(mp3.size()), 4);
    out.insert(out.end(), mp3.begin(), mp3.end());
    return out;
}

std::vector<std::uint8_t> M4aLikeBytes() {
    // An ftyp box of 32 bytes (size 0x20) naming the M4A brand, followed by an empty 8-byte free
    // box.
    std::vector<std::uint8_t> out = {0, 0, 0, 0x20, 'f', 't', 'y', 'p', 'M', '4', 'A', ' ', 0, 0, 0, 0,
                                     'M', '4', 'A', ' ', 'm', 'p', '4', '2', 'i', 's', 'o', 'm', 0, 0, 0, 0};
    out.insert(out.end(), {0, 0, 0, 8, 'f', 'r', 'e', 'e'});
    std::mt19937 random(11);
    std::vector<std::uint8_t> media(60000);
    for (auto& b : media) b = static_cast<std::uint8_t>(random());
    // 128 kbit/s at 44100 Hz: frames of 417 bytes; the second header ends the
    // pair a decoder's own check wants.
    for (std::size_t at : {std::size_t{8}, std::size_t{425}}) {
        // Offsets 8 and 425 lie exactly one 417-byte frame apart; every other media byte stays
        // random.
        const std::uint8_t header[4] = {0xFF, 0xFB, 0x90, 0x44};
        std::copy(header, header + 4, media.begin() + static_cast<std::ptrdiff_t>(at));
    }
    // The mdat size counts its own 8-byte header and is written big-endian, as MP4 boxes are.
    const auto size = static_cast<std::uint32_t>(media.size() + 8);
    out.insert(out.end(), {static_cast<std::uint8_t>(size >> 24), static_cast<std::uint8_t>(size >> 16),
                           static_cast<std::uint8_t>(size >> 8), static_cast<std::uint8_t>(size), 'm', 'd', 'a', 't'});
    out.insert(out.end(), media.begin(), media.end());
    out.insert(out.end(), {0, 0, 0, 8, 'm', 'o', 'o', 'v'});
    return out;
}

void RetagAsFfmpeg(std::vector<std::uint8_t>& mp3, const char* encoderName) {
    // The Info header after the first frame's side information, then its
    // four flagged fields (frames, bytes, 100 TOC bytes, quality).
    const bool mpeg1 = (mp3[1] >> 3 & 3) == 3;
    // mp3 must begin at the Info frame's header: version bits 3 in byte 1 mean MPEG-1, and mode 3
    // in the top bits of byte 3 means mono.
    const bool mono = (mp3[3] >> 6) == 3;
    // Side information is 17 or 32 bytes for MPEG-1 mono or other modes, 9 or 17 otherwise; MPEG-1
    // stereo puts the tag at 36.
    const std::size_t tagAt = 4 + (mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17));
    // Skips the tag ID and flags (8), frames (4), bytes (4), TOC (100) and quality (4), 120 bytes
    // in all, so the name starts at 156 for MPEG-1 stereo.
    const std::size_t nameAt = tagAt + 8 + 4 + 4 + 100 + 4;
    std::copy(encoderName, encoderName + 9, mp3.begin() + static_cast<std::ptrdiff_t>(nameAt));
    // Zeroes the 12 bytes after the name, which end where the delay and padding field begins, so
    // that field survives.
    std::fill(mp3.begin() + static_cast<std::ptrdiff_t>(nameAt + 9), mp3.begin() + static_cast<std::ptrdiff_t>(nameAt + 21), 0);
}

}  // namespace qv::test
