#pragma once
// Puts 0x00RRGGBB pixels, row by row, into a drawable of a 24- or 32-bit
// depth, in requests small enough for any server.
#include <xcb/xcb.h>

#include <cstdint>

namespace qv::desktop {

void PutPixels(xcb_connection_t* conn, xcb_drawable_t drawable, std::uint8_t depth, const std::uint32_t* pixels,
               int width, int height);

}  // namespace qv::desktop
