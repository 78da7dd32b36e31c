// The audio engine's streams under SDL's disk driver: a recording of a tone
// played back, the formats a player opens, volume and jumps, a sound started
// on an open device going out in its next block, what failures say, and that
// Release ends every callback and device.
#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <thread>

#include "platform/audio/AudioStream.h"
#include "platform/audio/Mp3Source.h"
#include "platform/os/Log.h"
#include "platform/os/Utf.h"
#include "tests/support/AudioFixtures.h"
#include "tests/support/Mp3Fixture.h"

namespace {

using namespace qv::audio;
using qv::test::MeasureTone;
using qv::test::ReadRaw;
using qv::test::ToneSamples;

constexpr int kOutputRate = 48000;  // what the player asks of the disk driver
// The rate of the recorder's input and of the recorded MP3, checked again after decoding.
constexpr int kCaptureRate = 44100;

// Counts only kMessagePlaybackEnd into the std::atomic<int> given as context; the atomic lets the
// test thread read the count while the stream calls in.
int CountEnd(IAudioStream*, void* context, std::uint32_t message, std::uintptr_t, std::uintptr_t) {
    if (message == kMessagePlaybackEnd) ++*static_cast<std::atomic<int>*>(context);
    return 0;
}

// Waits for done() with a deadline; false names a hang to the caller.
bool WaitFor(const std::function<bool()>& done, double seconds = 30) {
    // Polls every 2 ms; the deadline is checked only after done() fails, so a condition already
    // true returns at once.
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// The bytes of the disk driver's output file with every block the device has
// taken: SDL writes them through a stdio stream of this process, which keeps
// every other block in its buffer until the next one comes.
std::uintmax_t TakenBytes(const std::string& path) {
    // Flushes every stdio output stream of the process, SDL's among them, so the size counts each
    // block taken so far.
    std::fflush(nullptr);
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    // A missing file reads as 0 bytes.
    return ec ? 0 : size;
}

// A RIFF/WAVE file of the tone in the given sample encoding.
std::vector<std::uint8_t> WavOf(const std::vector<std::int16_t>& tone, int rate, int channels, int format, int bits) {
    // Each 16-bit sample is encoded as asked: format 3 as a 32-bit float in [-1, 1), 8 bits as
    // unsigned, and 16, 24 or 32 bits as little-endian with the 16-bit value in the top two bytes.
    std::vector<std::uint8_t> data;
    for (std::int16_t s : tone) {
        if (format == 3) {
            const float f = static_cast<float>(s) / 32768.0f;
            const auto* p = reinterpret_cast<const std::uint8_t*>(&f);
            data.insert(data.end(), p, p + 4);
        } else if (bits == 8) {
            // The offset of 128 makes the sample unsigned: -32768 becomes 0, 0 becomes 128 and
            // 32767 becomes 255.
            data.push_back(static_cast<std::uint8_t>((s >> 8) + 128));
        } else {
            // Low zero bytes pad a wider sample: one for 24 bits, two for 32, none for 16.
            for (int b = 0; b < bits / 8 - 2; ++b) data.push_back(0);
            data.push_back(static_cast<std::uint8_t>(s & 0xFF));
            data.push_back(static_cast<std::uint8_t>(s >> 8 & 0xFF));
        }
    }
    auto le = [](std::vector<std::uint8_t>& v, std::uint32_t x, int n) {
        for (int i = 0; i < n; ++i) v.push_back(static_cast<std::uint8_t>(x >> (8 * i)));
    };
    std::vector<std::uint8_t> wav = {'R', 'I', 'F', 'F'};
    // The RIFF size counts everything after its own eight bytes: 36 for WAVE, the fmt chunk and
    // the data header, plus the data and the 10-byte LIST chunk.
    le(wav, static_cast<std::uint32_t>(36 + data.size() + 10), 4);
    // The LIST chunk has a size of 1 and one payload byte followed by a pad byte, so a reader must
    // skip it and its padding to find fmt.
    wav.insert(wav.end(), {'W', 'A', 'V', 'E', 'L', 'I', 'S', 'T', 1, 0, 0, 0, 'x', 0});  // an odd chunk first
    wav.insert(wav.end(), {'f', 'm', 't', ' '});
    le(wav, 16, 4);
    le(wav, static_cast<std::uint32_t>(format), 2);
    le(wav, static_cast<std::uint32_t>(channels), 2);
    le(wav, static_cast<std::uint32_t>(rate), 4);
    // Byte rate and block align, e.g. 44100 Hz stereo 16-bit gives 176400 bytes per second and 4
    // bytes per frame.
    le(wav, static_cast<std::uint32_t>(rate * channels * bits / 8), 4);
    le(wav, static_cast<std::uint32_t>(channels * bits / 8), 2);
    le(wav, static_cast<std::uint32_t>(bits), 2);
    wav.insert(wav.end(), {'d', 'a', 't', 'a'});
    le(wav, static_cast<std::uint32_t>(data.size()), 4);
    wav.insert(wav.end(), data.begin(), data.end());
    return wav;
}

class AudioStreamTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Log output is silenced for the test and restored in TearDown.
        qv::os::SetDebugOutputHook([](const char*) {});
        char pattern[] = "/tmp/qv-audio-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        // Every test runs on SDL's disk driver, with its output and input files in the test's own
        // temporary folder.
        qv::test::UseDiskAudio(Path("out.raw"), Path("in.raw"), 2);
    }
    void TearDown() override {
        std::filesystem::remove_all(dir);
        qv::os::SetDebugOutputHook(nullptr);
    }
    std::string Path(const std::string& name) const { return dir + "/" + name; }
    static std::u16string U16(const std::string& path) { return qv::os::Utf8ToUtf16(path); }

    // Plays the file (or bytes) to the end on a new disk output file and
    // returns what reached the device.
    std::vector<std::int16_t> PlayToEnd(const std::string& file, int volume = 100, int jumpTo = 0) {
        // Each run writes a fresh output file, so ReadRaw returns this playback alone; the
        // variable is set before the stream is made and opened.
        const std::string out = Path("out" + std::to_string(++runs) + ".raw");
        setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
        std::atomic<int> ends{0};
        AudioStreamPtr player(CreateAudioStream());
        EXPECT_TRUE(player->SetCallback(&CountEnd, kMessagePlaybackEnd, &ends));
        EXPECT_TRUE(player->Open(U16(file).c_str())) << qv::os::Utf16ToUtf8(player->GetLastErrorText());
        EXPECT_TRUE(player->SetVolume(volume, volume));
        if (jumpTo > 0) {
            // The jump is set after Open and before Start, as a count of seconds to skip.
            EXPECT_TRUE(player->SetProperty(StreamProperty::JumpToSecond, &jumpTo, 1));
        }
        EXPECT_TRUE(player->Start()) << qv::os::Utf16ToUtf8(player->GetLastErrorText());
        EXPECT_TRUE(WaitFor([&] { return ends.load() > 0; })) << "playback of " << file << " never ended";
        AudioStatus status;
        AudioPosition position;
        // After the end the stream is stopped but still ready, with its position back at zero.
        EXPECT_TRUE(player->GetStatus(&status) && player->GetPosition(&position));
        EXPECT_EQ(status.running, 0u);
        EXPECT_EQ(status.ready, 1u);
        EXPECT_EQ(position.milliseconds, 0u);
        player.reset();
        // Destroying the player must not deliver a second end message.
        EXPECT_EQ(ends.load(), 1);
        return ReadRaw(out);
    }

    std::string dir;
    int runs = 0;
};

TEST_F(AudioStreamTest, RecordsTheLineInputToMp3AndPlaysItBack) {
    // Three seconds of a 1000 Hz stereo tone feed the disk driver's input.
    ASSERT_TRUE(qv::test::WriteRaw(Path("in.raw"), ToneSamples(3.0, 1000, kCaptureRate, 2)));
    const std::string take = Path("take.mp3");
    AudioStreamPtr recorder(CreateAudioStream());
    AudioStatus status;
    ASSERT_TRUE(recorder->Open(kLineInUrl));
    ASSERT_TRUE(recorder->GetStatus(&status));
    // Opening the line-in URL alone does not make the stream ready; StartRecord does, and only
    // Start sets it running.
    EXPECT_EQ(status.ready, 0u);
    ASSERT_TRUE(recorder->StartRecord(U16(take).c_str())) << qv::os::Utf16ToUtf8(recorder->GetLastErrorText());
    ASSERT_TRUE(recorder->GetStatus(&status));
    EXPECT_EQ(status.ready, 1u);
    EXPECT_EQ(status.running, 0u);
    ASSERT_TRUE(recorder->Start());
    ASSERT_TRUE(recorder->GetStatus(&status));
    EXPECT_EQ(status.running, 1u);
    int left = 0, right = 0;
    // The level must show the tone on both channels before the test waits for the length.
    EXPECT_TRUE(WaitFor([&] { return recorder->GetLevel(&left, &right) && left > 40 && right > 40; }))
        << "the input level never showed the tone";
    AudioPosition position;
    // Waits for 3.6 s of recording, more than the 3 s tone.
    ASSERT_TRUE(WaitFor([&] { return recorder->GetPosition(&position) && position.milliseconds >= 3600; }))
        << "the recording never reached 3.6 s";
    AudioDuration duration;
    ASSERT_TRUE(recorder->GetDuration(&duration));
    EXPECT_EQ(duration.unitsPerSecond, 1000u);
    EXPECT_EQ(duration.valid, 1u);
    ASSERT_TRUE(recorder->Stop()) << qv::os::Utf16ToUtf8(recorder->GetLastErrorText());
    ASSERT_TRUE(recorder->GetStatus(&status));
    // After Stop the stream is neither running nor ready.
    EXPECT_EQ(status.running + status.ready, 0u);
    recorder.reset();

    // Plain MPEG frames from the first byte, which libmad reads whole.
    std::vector<std::uint8_t> bytes = qv::test::ReadBytes(take);
    ASSERT_GT(bytes.size(), 2u);
    // The first two bytes carry an MPEG frame sync, so the file begins with a frame and no tag.
    EXPECT_TRUE(bytes[0] == 0xFF && (bytes[1] & 0xE0) == 0xE0);
    std::u16string error;
    auto decoded = Mp3Source::Open(std::move(bytes), error);
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(decoded->Rate(), kCaptureRate);
    EXPECT_EQ(decoded->Channels(), 2);
    // At least 3.5 s of frames: 3500 * 44100 / 1000 = 154350.
    EXPECT_GE(decoded->TotalFrames(), 3500u * kCaptureRate / 1000);

    // Measured on the 48 kHz stereo output, where about 3 s at 1000 Hz must remain.
    const qv::test::ToneReport tone = MeasureTone(PlayToEnd(take), kOutputRate, 2);
    EXPECT_NEAR(tone.seconds, 3.0, 0.2);
    EXPECT_NEAR(tone.hz, 1000.0, 10.0);
}

TEST_F(AudioStreamTest, PlaysEveryFormatAtItsPitchLengthVolumeAndJump) {
    struct Case {
        const char* name;
        int rate, channels, wavFormat, bits;  // wavFormat 0: MP3
        int volume, jumpTo;
        double seconds;
    };
    // MP3 and WAV at several rates, channel counts and encodings; the first case is at volume 100
    // and sets the reference peak.
    const Case cases[] = {
        {"mp3 44100 stereo", 44100, 2, 0, 16, 100, 0, 2.0}, {"mp3 at volume 50", 44100, 2, 0, 16, 50, 0, 2.0},
        {"mp3 from second 1", 44100, 2, 0, 16, 100, 1, 1.0}, {"mp3 22050 mono", 22050, 1, 0, 16, 100, 0, 2.0},
        {"wav u8 mono", 8000, 1, 1, 8, 100, 0, 2.0},         {"wav s16 stereo", 44100, 2, 1, 16, 100, 0, 2.0},
        {"wav s24 mono", 48000, 1, 1, 24, 100, 0, 2.0},      {"wav s32 stereo", 32000, 2, 1, 32, 100, 0, 2.0},
        {"wav float stereo", 44100, 2, 3, 32, 50, 1, 1.0},  {"wav s16 stereo 48000", 48000, 2, 1, 16, 100, 0, 2.0},
    };
    int fullPeak = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A stereo sound has a tone of its own in each channel.
        const std::vector<std::int16_t> tone = c.channels == 2 ? qv::test::ChannelToneSamples(c.rate, 2, 2.0, 440, 660, 16384)
                                                               : ToneSamples(2.0, 440, c.rate, 1);
        const std::string file = Path(std::string(c.name) + (c.wavFormat ? ".wav" : ".mp3"));
        if (c.wavFormat) {
            const std::vector<std::uint8_t> wav = WavOf(tone, c.rate, c.channels, c.wavFormat, c.bits);
            std::FILE* f = std::fopen(file.c_str(), "wb");
            ASSERT_NE(f, nullptr);
            std::fwrite(wav.data(), 1, wav.size(), f);
            std::fclose(f);
        } else {
            ASSERT_TRUE(qv::test::WriteMp3(file, tone, c.rate, c.channels));
        }
        AudioStreamPtr probe(CreateAudioStream());
        AudioDuration duration;
        ASSERT_TRUE(probe->Open(U16(file).c_str())) << qv::os::Utf16ToUtf8(probe->GetLastErrorText());
        ASSERT_TRUE(probe->GetDuration(&duration));
        EXPECT_EQ(duration.unitsPerSecond, 1000u);
        // A stream that is only opened must already know the 2 s length.
        EXPECT_EQ(duration.wholeSeconds, 2u);
        EXPECT_EQ(duration.clock.seconds, 2u);
        probe.reset();

        const std::vector<std::int16_t> played = PlayToEnd(file, c.volume, c.jumpTo);
        const qv::test::ToneReport report = MeasureTone(played, kOutputRate, 2);
        // A jump to second 1 leaves 1 s of the 2 s tone; the pitch tolerances are 1 percent.
        EXPECT_NEAR(report.seconds, c.seconds, 0.1);
        EXPECT_NEAR(report.hz, 440.0, 4.4);
        // The right output plays the right channel (a mono sound on both).
        std::vector<std::int16_t> right;
        // The odd indices of the interleaved output are the right channel.
        for (std::size_t i = 1; i < played.size(); i += 2) right.push_back(played[i]);
        const qv::test::ToneReport rightReport = MeasureTone(right, kOutputRate, 1);
        EXPECT_NEAR(rightReport.hz, c.channels == 2 ? 660.0 : 440.0, 6.6);
        EXPECT_NEAR(rightReport.seconds, c.seconds, 0.1);
        if (fullPeak == 0) fullPeak = report.peak;
        // The peak must scale with volume within 5 percent, e.g. volume 50 expects half the first
        // case's peak.
        EXPECT_NEAR(report.peak, fullPeak * c.volume / 100.0, fullPeak * c.volume / 100.0 * 0.05);
    }
}

TEST_F(AudioStreamTest, PlaysASoundOfAnotherRateSampleExact) {
    // A converter that loses or repeats a fraction of a frame where the
    // pieces it is fed meet plays fast or slow and steps in phase there.
    for (const int rate : {44100, 22050}) {
        SCOPED_TRACE(rate);
        // 44100 is tried in stereo and 22050 in mono, both converted to the 48 kHz output.
        const int channels = rate == 44100 ? 2 : 1;
        const std::string file = Path("tone" + std::to_string(rate) + ".wav");
        const std::vector<std::uint8_t> wav = WavOf(ToneSamples(3.0, 440, rate, channels), rate, channels, 1, 16);
        ASSERT_TRUE(qv::test::WriteBytes(file, wav));
        const qv::test::SineFit fit = qv::test::FitSine(PlayToEnd(file), kOutputRate, 2);
        // The pitch must be within 0.044 Hz of 440, which is 0.01 percent.
        EXPECT_NEAR(fit.hz, 440.0, 440.0 * 0.0001);
        // The fitted tone must span 3 s of output, 144000 frames, within 48 frames.
        EXPECT_NEAR(static_cast<double>(fit.last - fit.first + 1), 3.0 * kOutputRate, kOutputRate / 1000.0);
        // A residual below -60 dB leaves no room for a phase step where two pieces meet.
        EXPECT_LT(fit.residualDb, -60.0);
    }
    // A tone clipped at full scale overshoots in the filter: the device's
    // samples stop at the ends of the range, never wrap past them.
    std::vector<std::int16_t> clipped = ToneSamples(2.0, 440, 44100, 2, 1.0);
    // Doubling and clamping flattens the peaks at the ends of the 16-bit range.
    for (std::int16_t& sample : clipped) sample = static_cast<std::int16_t>(std::clamp(2 * sample, -32768, 32767));
    const std::string loud = Path("loud.wav");
    ASSERT_TRUE(qv::test::WriteBytes(loud, WavOf(clipped, 44100, 2, 1, 16)));
    const std::vector<std::int16_t> played = PlayToEnd(loud);
    int wrapped = 0;
    // Samples two apart belong to the same channel; a step over 40000 between neighbouring frames
    // means a value wrapped from one end of the range to the other.
    for (std::size_t i = 2; i < played.size(); ++i) wrapped += std::abs(played[i] - played[i - 2]) > 40000;
    EXPECT_EQ(wrapped, 0);
}

TEST_F(AudioStreamTest, ASoundStartedOnAnOpenDeviceGoesOutInItsNextBlock) {
    // Blocks of 300 ms: the device's thread sleeps between them, so a Start
    // made soon after one was taken comes before the next is asked for.
    const std::string out = Path("blocks.raw");
    qv::test::UseDiskAudio(out, Path("in.raw"), 300);
    const std::string before = Path("before.wav"), sound = Path("sound.wav");
    // A 10 ms sound plays first so the device is open and then quiet; the sound under test is 1 s
    // of a constant 16000.
    ASSERT_TRUE(qv::test::WriteBytes(before, WavOf(std::vector<std::int16_t>(480, 8000), kOutputRate, 1, 1, 16)));
    ASSERT_TRUE(qv::test::WriteBytes(sound, WavOf(std::vector<std::int16_t>(kOutputRate, 16000), kOutputRate, 1, 1, 16)));
    std::atomic<int> ends{0};
    AudioStreamPtr player(CreateAudioStream());
    ASSERT_TRUE(player->SetCallback(&CountEnd, kMessagePlaybackEnd, &ends));
    ASSERT_TRUE(player->Open(U16(before).c_str()) && player->Start());
    ASSERT_TRUE(WaitFor([&] { return ends.load() == 1; }));
    // Tried again when this thread was held up past the device's next block.
    for (int attempt = 0; attempt < 10; ++attempt) {
        ASSERT_TRUE(player->Open(U16(sound).c_str()));
        // Waits for the device to take a block, then starts at once so the Start falls in the gap
        // before the next block.
        const std::uintmax_t earlier = TakenBytes(out);
        ASSERT_TRUE(WaitFor([&] { return TakenBytes(out) > earlier; }));
        const std::uintmax_t at = TakenBytes(out);
        const auto taken = std::chrono::steady_clock::now();
        ASSERT_TRUE(player->Start());
        // A Start that took over 100 ms may have missed that gap, so the attempt is made again.
        if (std::chrono::steady_clock::now() - taken > std::chrono::milliseconds(100)) continue;
        ASSERT_TRUE(WaitFor([&] { return TakenBytes(out) > at; }));
        // The first frame of that next block is the sound's first, on both
        // channels, after silence.
        const std::vector<std::int16_t> samples = ReadRaw(out);
        // The next block's first sample index is the byte count at the Start divided by two bytes
        // per sample.
        const std::size_t first = static_cast<std::size_t>(at / sizeof(std::int16_t));
        ASSERT_GT(samples.size(), first + 1);
        // The sample before is silence, and the next two, one frame of both channels, are the mono
        // sound's first.
        EXPECT_EQ(samples[first - 1], 0);
        EXPECT_EQ(samples[first], 16000);
        EXPECT_EQ(samples[first + 1], 16000);
        return;
    }
    // Reached only when all ten attempts were held up.
    FAIL() << "no Start came within 100 ms of a block in 10 attempts";
}

TEST_F(AudioStreamTest, EveryFailureSaysWhy) {
    const std::string garbage = Path("garbage.mp3");
    ASSERT_TRUE(qv::test::WriteRaw(garbage, std::vector<std::int16_t>(4000, 0x1234)));
    const std::string badWav = Path("bad.wav");
    {
        std::vector<std::uint8_t> wav = WavOf(ToneSamples(0.1, 440, 8000, 1), 8000, 1, 1, 16);
        // Byte 32 is the low byte of the channel count: 12 bytes of RIFF header, 10 of LIST chunk,
        // 8 of fmt id and size, then 2 of format code.
        wav[32] = 3;  // three channels
        std::FILE* f = std::fopen(badWav.c_str(), "wb");
        std::fwrite(wav.data(), 1, wav.size(), f);
        std::fclose(f);
    }
    // 64 bytes, all zero after the first three.
    const std::uint8_t noise[64] = {1, 2, 3};
    const std::int32_t second = 1;
    std::set<std::u16string> texts;
    const std::string textWav = Path("text.wav");
    {
        std::FILE* f = std::fopen(textWav.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("a list of sounds, not a sound\n", f);
        std::fclose(f);
    }
    struct Case {
        const char* name;
        std::function<bool(IAudioStream&)> call;
        const char16_t* says = nullptr;  // a part of the text, where it matters
    };
    // Each case must fail and leave a non-empty error text that contains says when it is set.
    const Case cases[] = {
        {"missing file", [&](IAudioStream& s) { return s.Open(U16(Path("none.mp3")).c_str()); }},
        {"not a sound", [&](IAudioStream& s) { return s.Open(U16(garbage).c_str()); }},
        {"AAC in MP4 named as an MP3", [&](IAudioStream& s) {
             return qv::test::WriteBytes(Path("aac.mp3"), qv::test::M4aLikeBytes()) && s.Open(U16(Path("aac.mp3")).c_str());
         }},
        {"a WAV name on text", [&](IAudioStream& s) { return s.Open(U16(textWav).c_str()); }, u"WAV"},
        {"a folder", [&](IAudioStream& s) { return s.Open(U16(dir).c_str()); }},
        {"a FIFO no one writes", [&](IAudioStream& s) {
             // Open must fail and return instead of waiting for a writer.
             return mkfifo(Path("fifo").c_str(), 0600) == 0 && s.Open(U16(Path("fifo")).c_str());
         }},
        {"three-channel WAV", [&](IAudioStream& s) { return s.Open(U16(badWav).c_str()); }},
        {"no bytes", [&](IAudioStream& s) { return s.OpenMemory(noise, 0, MemoryFormat::Mp3); }},
        {"bytes of no MP3", [&](IAudioStream& s) { return s.OpenMemory(noise, sizeof noise, MemoryFormat::Mp3); }},
        {"start with nothing open", [&](IAudioStream& s) { return s.Start(); }},
        {"record before the URL", [&](IAudioStream& s) { return s.StartRecord(u"/tmp/x.mp3"); }},
        {"another source", [&](IAudioStream& s) { return s.Open(u"wavein://src=mic;"); }},
        {"volume 101", [&](IAudioStream& s) { return s.SetVolume(101, 0); }},
        {"jump with nothing open", [&](IAudioStream& s) { return s.SetProperty(StreamProperty::JumpToSecond, &second, 1); }},
        {"device index", [&](IAudioStream& s) { return s.SelectOutputDevice(s.GetOutputDeviceCount()); }},
        {"position of nothing", [&](IAudioStream& s) {
             AudioPosition p;
             return s.GetPosition(&p);
         }},
        {"record into no folder", [&](IAudioStream& s) {
             return s.Open(kLineInUrl) && s.StartRecord(U16(Path("none/take.mp3")).c_str());
         }},
        {"record from no device", [&](IAudioStream& s) {
             // Points the input at a file that does not exist before the line-in is opened.
             setenv("SDL_DISKAUDIOFILEIN", Path("none.raw").c_str(), 1);
             return s.Open(kLineInUrl) && s.StartRecord(U16(Path("take.mp3")).c_str());
         }},
    };
    for (const Case& c : cases) {
        AudioStreamPtr stream(CreateAudioStream());
        EXPECT_FALSE(c.call(*stream)) << c.name;
        const std::u16string text = stream->GetLastErrorText();
        EXPECT_FALSE(text.empty()) << c.name;
        if (c.says) {
            EXPECT_NE(text.find(c.says), std::u16string::npos) << c.name << ": " << qv::os::Utf16ToUtf8(text);
        }
        texts.insert(text);
    }
    // At least 12 distinct texts among the 18 cases.
    EXPECT_GE(texts.size(), 12u) << "failures should say what went wrong, not one text for all";
}

// This process's peak resident memory in bytes since the last reset.
long PeakResidentBytes() {
    // Reads VmHWM, the peak resident size, which /proc reports in kB.
    std::ifstream status("/proc/self/status");
    std::string key;
    long kb = 0;
    while (status >> key) {
        if (key == "VmHWM:" && status >> kb) return kb * 1024;
        // Skips the rest of any other line.
        status.ignore(1 << 10, '\n');
    }
    return 0;
}

TEST_F(AudioStreamTest, ALargeFileIsHeldInMemoryOnce) {
    // 2 s of sound, then zeros up to 72 MiB; and a WAV file of that size,
    // which is held as it is read (what a sanitizer adds counts for both).
    constexpr long kSize = 72l << 20;
    const std::string mp3 = Path("big.mp3");
    ASSERT_TRUE(qv::test::WriteMp3(mp3, ToneSamples(2.0, 440, 44100, 2), 44100, 2));
    // Pads with zeros to 72 MiB; only the first 2 s decode as sound.
    std::filesystem::resize_file(mp3, kSize);
    const std::string wav = Path("big.wav");
    ASSERT_TRUE(qv::test::WriteBytes(wav, WavOf(ToneSamples(2.0, 440, 44100, 2), 44100, 2, 1, 16)));
    std::filesystem::resize_file(wav, kSize);
    auto peakOpening = [&](const std::string& file) {
        AudioStreamPtr player(CreateAudioStream());
        std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from here
        const long before = PeakResidentBytes();
        EXPECT_TRUE(player->Open(U16(file).c_str())) << qv::os::Utf16ToUtf8(player->GetLastErrorText());
        // The peak's growth during Open alone.
        return PeakResidentBytes() - before;
    };
    const long wavPeak = peakOpening(wav);
    const long mp3Peak = peakOpening(mp3);
    // The WAV must be held in memory, more than half of its 72 MiB, i.e. over 36 MiB.
    EXPECT_GT(wavPeak, kSize / 2);
    // The MP3 may cost at most 4/3 of the WAV's peak, so a second full copy of its 72 MiB fails
    // the check.
    EXPECT_LT(mp3Peak, wavPeak * 4 / 3) << "the MP3 was copied";
}

TEST_F(AudioStreamTest, ReleaseEndsCallbacksDevicesAndThreads) {
    const std::string blip = Path("blip.mp3");
    ASSERT_TRUE(qv::test::WriteMp3(blip, ToneSamples(0.1, 880, 44100, 2), 44100, 2));
    ASSERT_TRUE(qv::test::WriteRaw(Path("in.raw"), ToneSamples(2.0, 1000, kCaptureRate, 2)));
    const std::string out = Path("out.raw");
    // Released before, at and after the end: a callback after Release would
    // write to a freed counter.
    for (int blocks = 0; blocks < 12; ++blocks) {
        auto ends = std::make_unique<std::atomic<int>>(0);
        IAudioStream* player = CreateAudioStream();
        ASSERT_TRUE(player->SetCallback(&CountEnd, kMessagePlaybackEnd, ends.get()));
        ASSERT_TRUE(player->Open(U16(blip).c_str()));
        ASSERT_TRUE(player->Start());
        ASSERT_TRUE(WaitFor([&] {
            std::error_code ec;
            return std::filesystem::file_size(out, ec) >= static_cast<std::uintmax_t>(blocks) * 4096;
        })) << "the device never wrote block " << blocks;
        player->Release();
        // At most one end message arrives; the counter is freed when ends leaves scope at the end
        // of the pass.
        EXPECT_LE(ends->load(), 1);
    }
    // A recording released mid-way is a complete MP3 file.
    IAudioStream* recorder = CreateAudioStream();
    ASSERT_TRUE(recorder->Open(kLineInUrl) && recorder->StartRecord(U16(Path("cut.mp3")).c_str()) && recorder->Start());
    AudioPosition position;
    // At least 500 ms is recorded before Release.
    ASSERT_TRUE(WaitFor([&] { return recorder->GetPosition(&position) && position.milliseconds >= 500; }));
    recorder->Release();
    std::u16string error;
    EXPECT_NE(Mp3Source::Open(qv::test::ReadBytes(Path("cut.mp3")), error), nullptr);

    // Once every stream is released, SDL's audio subsystem is shut down and no SDLAudio thread
    // remains.
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    EXPECT_EQ(qv::test::CountThreadsNamed("SDLAudio"), 0);
}

}  // namespace
