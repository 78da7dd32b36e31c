/*
 * Maps a virtual-key code to a fader's next value. Page Up and Page Down move by (max - min) / 5
 * in integer division, so a range of 0 to 4 gives a page of 0.
 */
#include "controls/FaderKeys.h"

#include "platform/ui/WinDefs.h"

namespace qv::controls {

std::optional<long long> FaderKeyValue(UINT vk, long long value, long long minimum, long long maximum) {
    const long long page = (maximum - minimum) / 5;
    switch (vk) {
    case VK_PRIOR: return value + page;
    case VK_NEXT: return value - page;
    case VK_HOME: return maximum;
    case VK_END: return minimum;
    case VK_LEFT:
    case VK_DOWN: return value - 1;
    case VK_UP:
    case VK_RIGHT: return value + 1;
    default: return std::nullopt;
    }
}

}  // namespace qv::controls
