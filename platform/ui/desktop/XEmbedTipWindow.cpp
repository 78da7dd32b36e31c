/*
 * Shows one tooltip at a time as an override-redirect X window whose background pixmap holds text
 * drawn off-screen. Show first hides any previous tip, measures and draws the text, places the
 * window by the pointer, creates the window, and maps it. Hide destroys the window. The
 * connection, root and depth come from the caller. The window copies its depth from the root while
 * the pixmap uses the given depth, so the two must agree for the pixmap to serve as the
 * background.
 */
#include "platform/ui/desktop/XEmbedTipWindow.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/ui/SRenderTarget.h"
#include "platform/ui/desktop/XcbPutPixels.h"

namespace qv::desktop {
namespace {

constexpr int kPadding = 4;
constexpr int kPointerGap = 16;  // below the pointer, clear of its arrow

xcb_atom_t Atom(xcb_connection_t* conn, const char* name) {
    auto* reply =
        xcb_intern_atom_reply(conn, xcb_intern_atom(conn, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    // XCB_ATOM_NONE when interning fails.
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}

}  // namespace

XEmbedTipWindow::XEmbedTipWindow(xcb_connection_t* conn, std::uint32_t root, std::uint8_t depth)
    : m_conn(conn), m_root(root), m_depth(depth) {}

XEmbedTipWindow::~XEmbedTipWindow() { Hide(); }

void XEmbedTipWindow::Show(const std::string& text, int x, int y, int screenWidth, int screenHeight) {
    // Any previous tip is removed even when the new text is empty, so Show("") hides.
    Hide();
    if (text.empty()) return;
    const ui::SStringW tip = ui::SStringW::FromUtf8(text);
    const ui::SFont font;
    const ui::CSize size = ui::SRenderTarget::MeasureTextWith(tip, font);
    const int w = size.cx + 2 * kPadding, h = size.cy + 2 * kPadding;
    ui::SRenderTarget rt(w, h);
    rt.Clear(ui::RGBA(255, 255, 225, 255));
    rt.SelectPen(ui::SPen{ui::RGBA(118, 118, 118, 255), 1});
    rt.DrawRectangle(ui::CRect(0, 0, w, h));
    rt.SelectFont(font);
    rt.SetTextColor(ui::RGBA(0, 0, 0, 255));
    rt.TextOut(kPadding, kPadding, tip);

    int left = x, top = y + kPointerGap;
    // A tip that would cross the right edge moves to the pointer's left, clamped at 0. With width
    // 1920, x 1900 and w 120, left becomes 1780. A tip that would cross the bottom edge moves
    // above the pointer.
    if (left + w > screenWidth) left = std::max(0, x - w);
    if (top + h > screenHeight) top = std::max(0, y - h - 2);
    // The text becomes the window's background, which the server redraws.
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * h);
    for (int py = 0; py < h; ++py)
        for (int px = 0; px < w; ++px) pixels[static_cast<std::size_t>(py) * w + px] = ui::ToArgb(rt.GetPixel(px, py)) & 0xFFFFFF;
    const xcb_pixmap_t background = xcb_generate_id(m_conn);
    xcb_create_pixmap(m_conn, m_depth, background, m_root, static_cast<std::uint16_t>(w), static_cast<std::uint16_t>(h));
    PutPixels(m_conn, background, m_depth, pixels.data(), w, h);

    m_window = xcb_generate_id(m_conn);
    // Values follow the mask bits in order: background pixmap, then override-redirect on, so no
    // window manager frames or places the tip.
    const std::uint32_t values[] = {background, 1};
    xcb_create_window(m_conn, XCB_COPY_FROM_PARENT, m_window, m_root, static_cast<std::int16_t>(left),
                      static_cast<std::int16_t>(top), static_cast<std::uint16_t>(w), static_cast<std::uint16_t>(h), 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXMAP | XCB_CW_OVERRIDE_REDIRECT,
                      values);
    // The window keeps its background, so the pixmap can be freed right away.
    xcb_free_pixmap(m_conn, background);
    xcb_change_property(m_conn, XCB_PROP_MODE_REPLACE, m_window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        static_cast<std::uint32_t>(text.size()), text.data());
    const xcb_atom_t type = Atom(m_conn, "_NET_WM_WINDOW_TYPE");
    const xcb_atom_t tooltip = Atom(m_conn, "_NET_WM_WINDOW_TYPE_TOOLTIP");
    xcb_change_property(m_conn, XCB_PROP_MODE_REPLACE, m_window, type, XCB_ATOM_ATOM, 32, 1, &tooltip);
    xcb_map_window(m_conn, m_window);
    xcb_flush(m_conn);
}

void XEmbedTipWindow::Hide() {
    // m_window 0 means no tip is shown, so Hide can be called repeatedly.
    if (!m_window) return;
    xcb_destroy_window(m_conn, m_window);
    m_window = 0;
    xcb_flush(m_conn);
}

}  // namespace qv::desktop
