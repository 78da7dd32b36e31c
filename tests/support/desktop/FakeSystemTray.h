#pragma once
// A System Tray manager for tests on a private X server, as a panel's tray
// is: it owns _NET_SYSTEM_TRAY_S0, announces itself with MANAGER on the root
// window, and embeds each icon window that asks to dock into its own
// override-redirect window at the screen's top right, at kIconSize pixels.
// A thread serves its connection; clicks go through XTest as a hand's would.
#include <xcb/xcb.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace qv::test {

class FakeSystemTray {
public:
    static constexpr int kIconSize = 24;

    explicit FakeSystemTray(const std::string& display);
    ~FakeSystemTray();
    FakeSystemTray(const FakeSystemTray&) = delete;
    FakeSystemTray& operator=(const FakeSystemTray&) = delete;

    // False when the display cannot be reached or the selection not taken.
    [[nodiscard]] bool Start();
    // Waits up to timeoutMs for the first icon to dock; its window.
    std::optional<std::uint32_t> WaitForIcon(int timeoutMs);
    // How many dock requests came.
    std::size_t Docked() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_icons.size();
    }
    // The first icon's place on the screen (x, y of its top-left corner).
    std::pair<int, int> IconCorner() const { return {m_x + kMargin, m_y + kMargin}; }
    // 0x00RRGGBB pixels of the first icon's area as the screen shows it.
    std::vector<std::uint32_t> IconPixels();
    // A click on the first icon: button 1 left, 3 right.
    void ClickIcon(int button);
    // The pointer to the middle of the first icon, or elsewhere.
    void PointerToIcon();
    void PointerTo(int x, int y);
    // The first icon's minimum size from its WM_NORMAL_HINTS, by which
    // GTK-based trays size it (1x1 without them).
    std::pair<int, int> IconMinSize();
    // A mapped top-level window with that WM_NAME: (x, y, width, height).
    std::optional<std::tuple<int, int, int, int>> FindTopLevel(const std::string& name);

private:
    static constexpr int kMargin = 4;
    void Serve();
    void OnEvent(xcb_generic_event_t* event);

    std::string m_display;
    xcb_connection_t* m_conn = nullptr;
    xcb_window_t m_root = 0;
    xcb_window_t m_window = 0;
    xcb_atom_t m_opcode = 0;
    int m_x = 0;
    int m_y = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    std::mutex m_mutex;
    std::vector<std::uint32_t> m_icons;
};

}  // namespace qv::test
