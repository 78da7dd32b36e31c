/*
 * Tracks, across Feed calls of any size, how many leading bytes form complete layer III frames: it
 * reads each 4-byte header, skips the frame's body unread, and records the byte count at each
 * frame's end.
 */
#include "platform/audio/Mp3FrameEnds.h"

#include <algorithm>

#include "platform/audio/MpegHeader.h"

namespace qv::audio {

std::size_t Mp3FrameLength(const std::uint8_t* h) {
    const std::optional<MpegHeader> header = ParseMpegHeader(h);
    return header && header->layer == 3 ? header->bytes : 0;
}

void Mp3FrameEnds::Feed(const std::uint8_t* bytes, std::size_t size) {
    while (size > 0 && !m_lost) {
        if (m_frameLeft == 0) {
            m_header[m_headerBytes++] = *bytes++;
            --size;
            ++m_fed;
            if (m_headerBytes < 4) continue;
            m_headerBytes = 0;
            const std::size_t length = Mp3FrameLength(m_header);
            // A header that is not layer III gives length 0 and stops all tracking for good;
            // WholeBytes keeps the end of the last whole frame.
            if (length <= 4) m_lost = true;
            else m_frameLeft = length - 4;
            continue;
        }
        const std::size_t n = std::min(size, m_frameLeft);
        bytes += n;
        size -= n;
        m_fed += n;
        m_frameLeft -= n;
        if (m_frameLeft == 0) {
            m_wholeBytes = m_fed;
            ++m_wholeFrames;
        }
    }
}

}  // namespace qv::audio
