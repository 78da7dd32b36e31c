/*
 * Decodes MPEG audio with libmad into 16-bit little-endian PCM handed to a caller's sink.
 * DecodeMp3 probes for where the stream starts. When the probe marks a tag, it skips the tag frame
 * and bounds the sound by the span the tag yields. It then runs libmad's synchronous decoder,
 * whose callbacks share one Run record. Input hands the whole buffer over once. Output checks each
 * frame's format, keeps only samples inside the span, scales them and passes them on. The outcome
 * gathers the format, the count handed on and why the decode ended.
 */
#include "plugin/upload/Mp3Decode.h"

#include <mad.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <utility>
#include <type_traits>

#include "platform/audio/Mp3InfoTag.h"
#include "platform/audio/MpegStream.h"
#include "platform/os/Log.h"

// The rounding and shifts below treat each sample as a plain 32-bit integer.
static_assert(std::is_same_v<mad_fixed_t, std::int32_t>, "the scaling takes libmad's samples as they are");

namespace {

// With 28 fraction bits, kShift is 13 and kRounding is 4096, half of the lowest bit kept. Clipping
// to [-MAD_F_ONE, MAD_F_ONE) turns 1.0 into 32767 and -1.0 into -32768.
constexpr std::int64_t kRounding = 1 << (MAD_F_FRACBITS - 16);
constexpr std::int64_t kMin = -MAD_F_ONE;
constexpr std::int64_t kMax = MAD_F_ONE - 1;
constexpr int kShift = MAD_F_FRACBITS + 1 - 16;

std::int16_t ScaleOne(std::int32_t sample, float gain) {
    const std::int64_t clipped = std::clamp<std::int64_t>(static_cast<std::int64_t>(sample) + kRounding, kMin, kMax);
    const auto value = static_cast<std::int32_t>(clipped >> kShift);
    // The gain is applied after clipping, and the product is truncated toward zero: -3 times 0.5
    // gives -1.
    return static_cast<std::int16_t>(static_cast<std::int32_t>(std::trunc(static_cast<float>(value) * gain)));
}

// The low byte goes first, so the output is little-endian on any host.
void Put16(std::uint8_t* out, std::int16_t v) {
    const auto u = static_cast<std::uint16_t>(v);
    out[0] = static_cast<std::uint8_t>(u);
    out[1] = static_cast<std::uint8_t>(u >> 8);
}

// What libmad's callbacks share for one run.
struct Run {
    std::span<const std::uint8_t> mp3;
    bool given = false;  // the data went to libmad (once)
    float gain;
    int limitSeconds;
    const PcmSink& sink;
    const std::atomic<bool>* stop;
    // A sample span in samples per channel: a sample at position p goes on when first <= p < end.
    qv::audio::Mp3InfoTag::Span sound;  // the decoded samples handed on
    std::uint64_t decoded = 0;          // samples per channel of the frames so far
    bool formatKnown = false;
    Mp3DecodeOutcome outcome;
    // 1152 samples times 2 channels times 2 bytes gives 4608 bytes, which fits because Output caps
    // each frame at 1152.
    std::array<std::uint8_t, 1152 * 4> pcm{};  // a frame holds at most 1152 samples per channel

    // A null stop pointer never stops the decode.
    bool Stopping() const { return stop && stop->load(); }
};

// The frames from the start of the bytes up to the first in another format
// than the first one, and the samples each holds.
std::pair<std::uint64_t, unsigned> CountFrames(std::span<const std::uint8_t> mp3) {
    // Only headers are decoded here, on a stream separate from the decoder's. Counting ends at the
    // first frame whose layer, rate, channel count or LSF flag differs from the first frame.
    mad_stream stream;
    mad_header header;
    mad_header first;
    mad_stream_init(&stream);
    mad_header_init(&header);
    mad_header_init(&first);
    mad_stream_buffer(&stream, mp3.data(), mp3.size());
    std::uint64_t frames = 0;
    for (;;) {
        if (mad_header_decode(&header, &stream) != 0) {
            // Recoverable errors such as lost sync skip ahead. Any other error, including the end
            // of the buffer, ends the count.
            if (MAD_RECOVERABLE(stream.error)) continue;
            break;
        }
        if (frames == 0) {
            first = header;
        } else if (header.layer != first.layer || header.samplerate != first.samplerate ||
                   MAD_NCHANNELS(&header) != MAD_NCHANNELS(&first) ||
                   ((header.flags ^ first.flags) & MAD_FLAG_LSF_EXT)) {
            break;
        }
        ++frames;
    }
    mad_header_finish(&header);
    mad_stream_finish(&stream);
    // Samples per frame are 32 times the subband samples: 36 gives 1152 (MPEG-1 layer III), and 12
    // gives 384 (layer I).
    return {frames, frames ? 32 * MAD_NSBSAMPLES(&first) : 0};
}

mad_flow Input(void* data, mad_stream* stream) {
    auto* run = static_cast<Run*>(data);
    // The buffer is never refilled, so the next call after the first stops the decoder. The guard
    // bytes must already follow the data.
    if (run->given || run->mp3.empty() || run->Stopping()) return MAD_FLOW_STOP;
    mad_stream_buffer(stream, run->mp3.data(), run->mp3.size());
    run->given = true;
    return MAD_FLOW_CONTINUE;
}

mad_flow Filter(void*, const mad_stream*, mad_frame*) { return MAD_FLOW_CONTINUE; }
// Continuing on errors makes libmad skip damaged frames instead of ending the decode.
mad_flow Error(void*, mad_stream*, mad_frame*) { return MAD_FLOW_CONTINUE; }

mad_flow Output(void* data, const mad_header*, mad_pcm* pcm) {
    auto* run = static_cast<Run*>(data);
    Mp3DecodeOutcome& out = run->outcome;
    if (run->Stopping()) {
        out.stopped = true;
        return MAD_FLOW_STOP;
    }
    const unsigned channels = pcm->channels;
    const unsigned rate = pcm->samplerate;
    // n is capped at 1152 so the frame fits run->pcm.
    const unsigned n = std::min<unsigned>(pcm->length, 1152);
    if (channels == 0 || channels > 2 || rate == 0) return MAD_FLOW_STOP;
    // The first frame fixes the format; a frame in another one ends the sound.
    if (!run->formatKnown) {
        out.format = MakePcmFormat(static_cast<std::uint16_t>(channels), rate, 16);
        run->formatKnown = true;
    } else if (channels != out.format.channels || rate != out.format.samplesPerSec) {
        QV_LOGW("a frame of %u channels at %u Hz ends the sound", channels, rate);
        return MAD_FLOW_STOP;
    }
    // Only the frame's samples inside the sound go on.
    const std::uint64_t at = run->decoded;
    // decoded advances even for frames skipped whole, so positions stay counted from the first
    // audio frame.
    run->decoded += n;
    if (at >= run->sound.end) return MAD_FLOW_STOP;
    if (at + n <= run->sound.first) return MAD_FLOW_CONTINUE;
    // With first = 576 and a frame at 0 of 1152 samples, samples 576 to 1152 go on. With end =
    // 2000, the next frame at 1152 stops at 848.
    const auto from = static_cast<unsigned>(at < run->sound.first ? run->sound.first - at : 0);
    const auto to = static_cast<unsigned>(std::min<std::uint64_t>(at + n, run->sound.end) - at);
    out.samples += to - from;
    const std::size_t bytes = ScaleMadSamples(run->gain, pcm->samples[0] + from,
                                              channels > 1 ? pcm->samples[1] + from : nullptr, to - from, run->pcm.data());
    if (!run->sink({run->pcm.data(), bytes})) {
        out.sinkFailed = true;
        return MAD_FLOW_STOP;
    }
    const double seconds = static_cast<double>(out.samples) / rate;
    // The limit is checked after handing on, so the frame that reaches it is sent whole. A limit
    // of 0 or less stops after the first frame sent.
    return static_cast<long long>(seconds) < run->limitSeconds ? MAD_FLOW_CONTINUE : MAD_FLOW_STOP;
}

}  // namespace

// out must hold 2n bytes for mono and 4n for stereo.
std::size_t ScaleMadSamples(float gain, const std::int32_t* left, const std::int32_t* right, unsigned n,
                            std::uint8_t* out) {
    std::uint8_t* at = out;
    for (unsigned i = 0; i < n; ++i) {
        Put16(at, ScaleOne(left[i], gain));
        at += 2;
        if (right) {
            Put16(at, ScaleOne(right[i], gain));
            at += 2;
        }
    }
    return static_cast<std::size_t>(at - out);
}

Mp3DecodeOutcome DecodeMp3(std::span<const std::uint8_t> mp3, float gain, int limitSeconds, const PcmSink& sink,
                           const std::atomic<bool>* stop, bool whole) {
    // A span of {0, UINT64_MAX} lets every sample through when no tag narrows it.
    Run run{.mp3 = mp3,
            .gain = gain,
            .limitSeconds = limitSeconds,
            .sink = sink,
            .stop = stop,
            .sound = {0, UINT64_MAX},
            .outcome = {}};
    // Only a stream the probe finds is decoded, from its first frame: bytes
    // that are no such stream are never taken for sound.
    const auto data = mp3.first(mp3.size() - std::min<std::size_t>(mp3.size(), MAD_BUFFER_GUARD));
    const auto stream = qv::audio::ProbeMpegStream(data, qv::audio::Mp3DataStart(data), whole).stream;
    if (!stream) return run.outcome;
    run.mp3 = mp3.subspan(stream->start);
    // The decode restarts past the tag frame. The frames counted from there give the tag the
    // figures for its sound span.
    if (const auto tag = stream->tagged ? qv::audio::FindMp3InfoTag(mp3, stream->start) : std::nullopt) {
        run.mp3 = mp3.subspan(tag->audioOffset);
        const auto [frames, frameSamples] = CountFrames(run.mp3);
        run.sound = tag->Sound(frames, frameSamples);
    }
    mad_decoder decoder;
    mad_decoder_init(&decoder, &run, Input, nullptr, Filter, Output, Error, nullptr);
    mad_decoder_run(&decoder, MAD_DECODER_MODE_SYNC);
    mad_decoder_finish(&decoder);
    // A stop can come after Output's last check, so it is looked at again here.
    if (run.Stopping()) run.outcome.stopped = true;
    return run.outcome;
}
