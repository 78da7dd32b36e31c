// Start-up of the real program under a private Xvfb against the simulated
// card: the time from exec to the main window's first drawn frame, median of
// 10 runs, and the resident memory once the window shows. The main window
// opens 300 ms after the loop starts (the switch timer), so the figure
// without those 300 ms is the program's own start-up.
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/SimCard.h"
#include "tests/support/SimCardServer.h"
#include "tests/support/desktop/XClient.h"
#include "tests/support/desktop/XvfbServer.h"
#include "tests/support/process/HostProcess.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRuns = 10;
constexpr double kSwitchTimerMs = 300;

long ResidentKb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Waits for the main window and for its caption to be drawn (the title's
// text brings many colours); the time since start, or -1.
double FirstFrameMs(qv::test::XClient& x, Clock::time_point start, qv::test::ScreenRect& rect) {
    const auto end = start + std::chrono::seconds(20);
    while (Clock::now() < end) {
        if (auto found = x.FindWindow("Quorvel")) {
            const qv::test::ScreenRect caption{found->x, found->y, 200, 40};
            const std::vector<std::uint32_t> pixels = x.Grab(caption);
            if (std::set<std::uint32_t>(pixels.begin(), pixels.end()).size() >= 16) {
                rect = *found;
                return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return -1;
}

}  // namespace

int main() {
    qv::test::XvfbServer xvfb;
    if (!xvfb.Start("1280x800")) {
        std::fprintf(stderr, "startup: Xvfb is not available\n");
        return 1;
    }
    qv::test::XClient x(xvfb.Display());
    HostSandbox box;
    std::filesystem::copy_file(QV_DORBII_PLUGIN, box.Root() + "/app/dorbII.so");
    qv::test::SimCard card(qv::test::SimCard::kDorbProductId);
    qv::test::SimCardServer server(card);
    if (!x.Connected() || !server.Start(box.SimSocket())) {
        std::fprintf(stderr, "startup: no X connection or simulated card\n");
        return 1;
    }

    // When the card's session opens: the plug-in's start-up is done and its
    // loop is about to run.
    std::atomic<std::int64_t> sessionOpenNs{0};
    card.SetFrameObserver([&](bool fromHost, const qv::test::SimCard::Frame& frame) {
        if (fromHost && frame[0] == 0x90 && frame[4] == 1 && sessionOpenNs == 0)
            sessionOpenNs = Clock::now().time_since_epoch().count();
    });

    std::vector<double> frames;
    std::vector<double> sessions;
    std::vector<double> residentKb;
    for (int run = 0; run < kRuns; ++run) {
        sessionOpenNs = 0;
        const auto start = Clock::now();
        const pid_t pid = box.Start({{"DISPLAY", xvfb.Display()}, {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent"}});
        qv::test::ScreenRect main;
        const double ms = FirstFrameMs(x, start, main);
        if (ms < 0) {
            std::fprintf(stderr, "startup: run %d showed no main window\n", run + 1);
            box.Wait(pid, 1000);
            return 1;
        }
        frames.push_back(ms);
        sessions.push_back(static_cast<double>(sessionOpenNs - start.time_since_epoch().count()) / 1e6);
        residentKb.push_back(static_cast<double>(ResidentKb(pid)));
        x.Click(main.Right() - 36 + 12, main.y + 20);  // close: the program ends
        if (!box.Wait(pid, 15000)) std::fprintf(stderr, "startup: run %d did not end; killed\n", run + 1);
    }

    const double median = Median(frames);
    std::printf("startup: exec to the main window's first frame, %d runs under Xvfb\n", kRuns);
    std::printf("  median %.1f ms (min %.1f, max %.1f)\n", median, *std::min_element(frames.begin(), frames.end()),
                *std::max_element(frames.begin(), frames.end()));
    std::printf("  median without the %.0f ms switch timer: %.1f ms (target < 300 ms)\n", kSwitchTimerMs,
                median - kSwitchTimerMs);
    std::printf("  of which exec to the card's session (host and plug-in start-up): median %.1f ms\n",
                Median(sessions));
    std::printf("  resident memory with the window shown: median %.1f MB\n", Median(residentKb) / 1024.0);
    return 0;
}
