#pragma once
// The keys the program's faders (the linear slider and the rotary knob) take:
// the arrows step by one, Page Up/Down by a fifth of the range, Home goes to
// the maximum and End to the minimum.
#include <optional>

#include "platform/os/Types.h"

namespace qv::controls {

// The value the key sets, from the current value and the range; nullopt for a
// key the faders leave to their base control. The caller clamps to the range.
std::optional<long long> FaderKeyValue(UINT vk, long long value, long long minimum, long long maximum);

}  // namespace qv::controls
