/*
 * Uploads a sound image to a card on a worker thread and reports to a window through posted
 * messages. Start launches Run, which calls UploadSound and posts kMsgUploadEnded with its result:
 * 0 when every block went through, 1 otherwise. UploadSound sends a header frame, then posts
 * kMsgUploadAccepted with the byte count. It then sends the image block by block, checking the
 * stop flag before each block and posting progress through ProgressPacer. The destructor calls
 * Stop and then joins the thread.
 */
#include "plugin/upload/UploadJob.h"

#include <algorithm>
#include <system_error>

#include "common/device/Frame.h"
#include "common/device/ICommDeviceMgmt.h"
#include "platform/os/Log.h"
#include "platform/os/MessageQueue.h"
#include "platform/os/Tick.h"
#include "plugin/upload/UploadFrames.h"

UploadJob::UploadJob(ICommDeviceMgmt* manager, std::int16_t slot, std::vector<std::uint8_t> image, HWND window)
    : m_manager(manager), m_slot(slot), m_image(std::move(image)), m_window(window) {}

UploadJob::~UploadJob() {
    Stop();
    if (m_thread.joinable()) m_thread.join();
}

bool UploadJob::Start() {
    try {
        // The thread uses this object, so the destructor joins it before the members go away.
        m_thread = std::thread([this] { Run(); });
    } catch (const std::system_error& e) {
        QV_LOGE("the upload thread did not start: %s", e.what());
        return false;
    }
    return true;
}

void UploadJob::Run() {
    const int result = UploadSound(m_manager, *this, m_stop);
    qv::os::PostMessage(m_window, kMsgUploadEnded, static_cast<WPARAM>(result), 0);
}

namespace {

// Lets a progress count through when a display frame has passed since the
// last one went (or since the header was taken), and the final count always.
class ProgressPacer {
public:
    explicit ProgressPacer(std::uint32_t total) : m_total(total), m_last(qv::os::NowMs()) {}

    [[nodiscard]] bool Due(std::uint32_t sent) {
        const std::uint64_t now = qv::os::NowMs();
        // The final count, where sent equals total, always goes through. Any other count waits
        // until kUploadProgressIntervalMs has passed.
        if (sent < m_total && now - m_last < kUploadProgressIntervalMs) return false;
        m_last = now;
        return true;
    }

private:
    std::uint32_t m_total;
    std::uint64_t m_last;
};

}  // namespace

int UploadSound(ICommDeviceMgmt* manager, const UploadJob& job, const std::atomic<bool>& stop) {
    // Returns 1 without sending anything when there is no manager or a stop was already asked.
    if (!manager || stop) return 1;
    // Only the first UploadBytes(size) bytes of the image are sent.
    const std::span<const std::uint8_t> sent = job.Image().first(UploadBytes(job.Image().size()));
    const auto bytes = static_cast<std::uint32_t>(sent.size());
    const std::uint32_t blocks = UploadBlockCount(bytes);
    std::uint8_t reply[qv::frame::kBufferSize];

    UploadFrame frame = MakeUploadHeader(job.Slot(), blocks, bytes);
    if (!manager->SendAndReceive(frame.data(), reply, kUploadHeaderAttempts, kUploadHeaderTimeoutMs)) {
        QV_LOGE("the card did not take the sound's header");
        return 1;
    }
    qv::os::PostMessage(job.Window(), kMsgUploadAccepted, 0, static_cast<LPARAM>(bytes));
    ProgressPacer pacer(bytes);
    for (std::uint32_t block = 0; block < blocks; ++block) {
        if (stop) return 1;
        frame = MakeUploadBlock(sent, block);
        if (!manager->SendAndReceive(frame.data(), reply, kUploadBlockAttempts, kUploadBlockTimeoutMs)) {
            QV_LOGE("the card did not take block %u of the sound", block);
            return 1;
        }
        // min keeps the last, partial block from reporting more than the total, which also lets
        // the pacer see the final count.
        const std::uint32_t done = std::min(bytes, (block + 1) * kUploadBlockBytes);
        if (pacer.Due(done)) qv::os::PostMessage(job.Window(), kMsgUploadProgress, static_cast<WPARAM>(done), 0);
    }
    return 0;
}
