/*
 * Runs the send window on a private Xvfb against a cardsim process and measures the upload's cost.
 * MeasureWindowUpload starts both, builds the application, display backend and device manager,
 * connects to the first simulated card found, and shows TimedSendWindow modally. The window reads
 * the clocks on its own thread as the upload messages arrive. After teardown the card is asked for
 * its status, and the block count is read back from its log.
 */
#include "bench/sound_upload/WindowUpload.h"

#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>

#include "common/device/DeviceManager.h"
#include "common/device/HidDevice/HidBase.h"
#include "controls/PluginControls.h"
#include "platform/hid/Hid.h"
#include "platform/os/MessageQueue.h"
#include "platform/os/Utf.h"
#include "platform/ui/SApplication.h"
#include "platform/ui/SNotifyCenter.h"
#include "platform/ui/SRenderTarget.h"
#include "platform/ui/controls/StandardControls.h"
#include "platform/ui/sdl/SdlDisplay.h"
#include "plugin/app/NamedIds.h"
#include "plugin/device/QuorvelProtocol.h"
#include "plugin/upload/SendWindow.h"
#include "tests/support/FakeMessageBoxService.h"
#include "tests/support/SimCard.h"
#include "tests/support/desktop/XvfbServer.h"
#include "tests/support/mainwnd/MainWndTestEnv.h"
#include "tests/support/process/CardSimProcess.h"

namespace {

using Clock = std::chrono::steady_clock;

// The process clock counts every thread. The thread clock counts only the calling thread, so
// reading it from the window's messages gives the UI thread's share.
double CpuSeconds(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// Reads the clocks at the header's acceptance and at the end (on the
// window's thread), and counts the progress messages between.
class TimedSendWindow : public SendWindow {
public:
    TimedSendWindow(const std::u16string& path, int slot) : SendWindow(path, slot, 100, 0) {}

    // Timing is read before the base class handles each message, so the base still sees every one
    // and the end is stamped before its own handling. A nonzero wParam on the end message marks
    // failure.
    BOOL ProcessWindowMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override {
        if (msg == kMsgUploadAccepted) {
            m_cpu0 = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
            m_uiCpu0 = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
            m_wall0 = Clock::now();
        } else if (msg == kMsgUploadProgress) {
            ++m_cost.progressMessages;
        } else if (msg == kMsgUploadEnded) {
            m_cost.cpuSeconds = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - m_cpu0;
            m_cost.uiCpuSeconds = CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - m_uiCpu0;
            m_cost.wallSeconds = std::chrono::duration<double>(Clock::now() - m_wall0).count();
            m_failed = wParam != 0;
        }
        return SendWindow::ProcessWindowMessage(hwnd, msg, wParam, lParam, result);
    }

    WindowUploadCost m_cost;
    // Starts true, so a window that closes without an end message counts as failed.
    bool m_failed = true;

private:
    double m_cpu0 = 0;
    double m_uiCpu0 = 0;
    Clock::time_point m_wall0;
};

// The card's summary line of the upload into the key: its block count.
std::size_t SummaryBlocks(const std::string& log, int slot) {
    std::ifstream in(log);
    const std::string prefix = "cardsim: upload key " + std::to_string(slot) + ": ";
    unsigned blocks = 0;
    for (std::string line; std::getline(in, line);)
        if (line.rfind(prefix, 0) == 0 && line.find(", complete,") != std::string::npos)
            std::sscanf(line.c_str() + prefix.size(), "%*u of %u blocks", &blocks);
    return blocks;
}

}  // namespace

std::optional<WindowUploadCost> MeasureWindowUpload(const std::string& dir, const std::string& mp3, int slot) {
    using namespace qv::ui;
    qv::test::XvfbServer xvfb;
    if (!xvfb.Start()) {
        std::fprintf(stderr, "sound_upload: Xvfb did not start\n");
        return std::nullopt;
    }
    // Set before the application and SdlDisplay are built, so they draw on the private server; it
    // is unset after the scope closes.
    setenv("DISPLAY", xvfb.Display().c_str(), 1);
    const std::string socket = dir + "/window-card.sock", log = dir + "/window-card.log";
    // The same socket path goes to cardsim and into this variable.
    setenv("QV_SIM_SOCKET", socket.c_str(), 1);
    qv::test::CardSimProcess cardsim;
    if (!cardsim.Start(socket, log, {"--usb-timing", "--quiet"})) {
        std::fprintf(stderr, "sound_upload: cardsim did not start\n");
        return std::nullopt;
    }
    std::optional<WindowUploadCost> cost;
    {
        SApplication app(nullptr);
        RegisterStandardControls(app.GetWindowFactory());
        qv::controls::RegisterPluginControls(app.GetWindowFactory(), app.GetSkinFactory());
        if (!app.AddResProvider(nullptr, u"uidef:xml_init")) return std::nullopt;
        app.SetNamedIds(kNamedIds, kNamedIdCount);
        (void)app.InstallLanguage(u"translator:lang_cn");
        SNotifyCenter center;
        sdl::SdlDisplay display;
        SetDisplayBackend(&display);
        CDeviceManager manager;
        CQuorvelProtocol protocol;
        qv::test::FakePluginApp plugin;
        // A failure's box is recorded, not shown: nobody is there to close it.
        qv::test::FakeMessageBoxService boxes;
        const auto found = qv::hid::Enumerate(qv::test::SimCard::kVendorId, qv::test::SimCard::kDorbProductId);
        // If no card is found or the connection fails, cost stays empty and the failure line below
        // is printed.
        if (!found.empty() && manager.Connect(new CHidBase(found[0].path.c_str()), &protocol)) {
            plugin.manager = &manager;
            TimedSendWindow window(qv::os::Utf8ToUtf16(mp3), slot);
            const INT_PTR result = window.DoModal(nullptr);
            if (result == IDOK && !window.m_failed) cost = window.m_cost;
            for (const auto& box : boxes.Boxes()) std::fprintf(stderr, "sound_upload: box \"%s\"\n", box.text.ToUtf8().c_str());
            manager.Disconnect();
        }
        // Clears the backend before the display object is destroyed at the scope's end.
        SetDisplayBackend(nullptr);
        qv::os::DestroyThreadQueue();
        SRenderTarget::ReleaseThreadFontCache();
    }
    unsetenv("DISPLAY");
    if (!cost) {
        std::fprintf(stderr, "sound_upload: the send window's upload failed\n");
        return std::nullopt;
    }
    // The wait's result is ignored, so a summary line that never appears gives a block count of 0.
    cardsim.Command("status");
    (void)cardsim.WaitFor("cardsim: upload key " + std::to_string(slot) + ": ", 1, 10000);
    cost->blocks = SummaryBlocks(log, slot);
    return cost;
}
