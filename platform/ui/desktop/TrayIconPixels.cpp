#include "platform/ui/desktop/TrayIconPixels.h"

namespace qv::desktop {

// The size that fits best: the smallest at least as large as the tray's,
// else the largest.
const TrayIconImage* PickIconSize(const std::vector<TrayIconImage>& icon, int side) {
    const TrayIconImage* best = nullptr;
    for (const TrayIconImage& image : icon) {
        const bool fits = image.width >= side;
        if (!best || (fits && (best->width < side || image.width < best->width)) ||
            (!fits && best->width < side && image.width > best->width)) {
            best = &image;
        }
    }
    return best;
}

// Blends the icon, scaled to a square of `side` centred in the w x h area,
// over 0x00RRGGBB pixels.
void BlendIcon(std::uint32_t* pixels, int w, int h, const TrayIconImage& image, int side) {
    const int left = (w - side) / 2;
    const int top = (h - side) / 2;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const int sx = x * image.width / side;
            const int sy = y * image.height / side;
            const std::uint32_t p = image.argb[static_cast<std::size_t>(sy) * image.width + sx];
            const std::uint32_t a = p >> 24;
            std::uint32_t& d = pixels[static_cast<std::size_t>(top + y) * w + left + x];
            std::uint32_t out = 0;
            for (int shift = 0; shift <= 16; shift += 8) {
                const std::uint32_t s = (p >> shift) & 0xFF;
                const std::uint32_t b = (d >> shift) & 0xFF;
                out |= ((s * a + b * (255 - a) + 127) / 255) << shift;
            }
            d = out;
        }
    }
}

}  // namespace qv::desktop
