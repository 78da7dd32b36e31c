#pragma once
// A recording cut off before it was finished (the program killed, a crash, a
// power cut) leaves the encoder's new file beside the take. At the next
// start the newest such file of this user's that holds a whole MP3 frame
// becomes the take, cut after its last whole frame, as a failed write's file
// is; every other one is removed. One that cannot become the take yet (its
// folder read-only) is kept for a later start. Never more than one take is kept.
#include <string>

namespace qv::audio {

// target: the take's path. True when a left-over file became the take.
[[nodiscard]] bool RecoverInterruptedTake(const std::string& target);

}  // namespace qv::audio
