#pragma once
// The main window's timers. The pages share the window, so each id names one
// timer among all of them; this is the one table of them.
#include "platform/os/Types.h"

namespace main_timer {

inline constexpr UINT_PTR kParamSend = 1000;        // the parameter-send throttle
inline constexpr UINT_PTR kRecordClock = 1002;      // recording page: the recording's clock
inline constexpr UINT_PTR kRecordPlayClock = 1003;  // recording page: the take's play clock
inline constexpr UINT_PTR kPadPlayClock = 1004;     // the sound pads' play clock
inline constexpr UINT_PTR kCloudFailure = 1005;     // the cloud lists' failure panel
// Set by the effect page once its cloud list is in, answered by the sound page.
inline constexpr UINT_PTR kCloudSoundFetch = 1006;
inline constexpr UINT_PTR kTopmostEnd = 1007;       // end of the topmost state at opening
inline constexpr UINT_PTR kRecordLevel = 1008;      // recording page: the input's level
inline constexpr UINT_PTR kRecordPlayLevel = 1009;  // recording page: the take's level

}  // namespace main_timer
