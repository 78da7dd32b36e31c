#pragma once
// The tip of an XEmbed tray icon, which the icon shows itself: a small
// override-redirect window with the text, below and right of the pointer
// (above or left of it where the screen ends there). Drawn with the UI
// layer's text rendering; used on the icon's thread and connection.
#include <cstdint>
#include <string>

struct xcb_connection_t;

namespace qv::desktop {

class XEmbedTipWindow {
public:
    XEmbedTipWindow(xcb_connection_t* conn, std::uint32_t root, std::uint8_t depth);
    ~XEmbedTipWindow();
    XEmbedTipWindow(const XEmbedTipWindow&) = delete;
    XEmbedTipWindow& operator=(const XEmbedTipWindow&) = delete;

    // Shows the text (UTF-8) for a pointer at (x, y) on a screen of that size.
    void Show(const std::string& text, int x, int y, int screenWidth, int screenHeight);
    void Hide();
    [[nodiscard]] bool Shown() const { return m_window != 0; }

private:
    xcb_connection_t* m_conn;
    std::uint32_t m_root;
    std::uint8_t m_depth;
    std::uint32_t m_window = 0;
};

}  // namespace qv::desktop
