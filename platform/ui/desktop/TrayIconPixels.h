#pragma once
// Drawing a tray icon into a tray's space: the size to draw from and the
// icon scaled and blended over the tray's pixels.
#include <cstdint>
#include <vector>

#include "platform/ui/desktop/TrayIcon.h"

namespace qv::desktop {

// The size that fits a square of `side` best: the smallest at least that
// large, else the largest; null for no sizes.
const TrayIconImage* PickIconSize(const std::vector<TrayIconImage>& icon, int side);
// Blends the icon, scaled to a square of `side` centred in the w x h area,
// over 0x00RRGGBB pixels; side is at most w and h.
void BlendIcon(std::uint32_t* pixels, int w, int h, const TrayIconImage& image, int side);

}  // namespace qv::desktop
