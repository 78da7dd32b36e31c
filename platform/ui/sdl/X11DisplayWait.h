#pragma once
// Whether the X server that $DISPLAY names takes connections. Windows of the
// SDL backend need one (on a Wayland desktop, its XWayland).
namespace qv::ui::sdl {

// True once a connection to $DISPLAY opens; asks again until timeoutMs have
// passed (a server still starting, or busy with many clients at once).
// False at once when DISPLAY is unset or empty.
[[nodiscard]] bool WaitForXDisplay(unsigned timeoutMs);

}  // namespace qv::ui::sdl
