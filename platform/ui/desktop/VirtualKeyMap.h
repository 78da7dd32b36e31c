#pragma once
// Windows virtual-key codes mapped to X11 keysyms, for key grabs, and to
// the keysyms' names, for the desktop portal's shortcut triggers.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/os/Types.h"

namespace qv::desktop {

struct KeySymMapping {
    std::uint32_t keysym;
    // Keypad digits and the decimal point exist only while NumLock is on; with
    // it off the same keys are the navigation keys.
    bool needsNumLock;
};

std::optional<KeySymMapping> KeySymForVirtualKey(UINT vk);
// "a", "F5", "KP_1", "XF86AudioMute"...; nothing for a key without a keysym.
std::optional<std::string> KeyNameForVirtualKey(UINT vk);

}  // namespace qv::desktop
