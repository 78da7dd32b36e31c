/*
 * Uploads a buffer of width*height 32-bit pixels, stored row after row. It creates a temporary
 * graphics context on the drawable, sends the rows as Z-pixmap put_image requests, and frees the
 * context.
 */
#include "platform/ui/desktop/XcbPutPixels.h"

#include <algorithm>
#include <cstddef>

namespace qv::desktop {

namespace {
constexpr int kRowsPerPut = 32;  // keeps each put_image request small
}  // namespace

void PutPixels(xcb_connection_t* conn, xcb_drawable_t drawable, std::uint8_t depth, const std::uint32_t* pixels,
               int width, int height) {
    const xcb_gcontext_t gc = xcb_generate_id(conn);
    xcb_create_gc(conn, gc, drawable, 0, nullptr);
    // Each request covers at most 32 rows. A 70-row image, for example, goes as 32, 32 and 6 rows,
    // each starting at pixels + y*width.
    for (int y = 0; y < height; y += kRowsPerPut) {
        const int rows = std::min(kRowsPerPut, height - y);
        xcb_put_image(conn, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, gc, static_cast<std::uint16_t>(width),
                      static_cast<std::uint16_t>(rows), 0, static_cast<std::int16_t>(y), 0, depth,
                      static_cast<std::uint32_t>(width * rows * 4),
                      reinterpret_cast<const std::uint8_t*>(pixels + static_cast<std::size_t>(y) * width));
    }
    xcb_free_gc(conn, gc);
}

}  // namespace qv::desktop
