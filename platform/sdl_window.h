#pragma once

// Internal to the platform layer: the SDL window behind a window handle, for
// the parts of the layer (the Direct3D device) that draw into it, and why
// there is none.

#include "platform/win32_types.h"

#include <string>

struct SDL_Window;

namespace d3d9gl {
// Finishes and deletes the GL context of every device that draws into the
// window, before the window (or the display under it) goes.
void retireDrawingOn(SDL_Window* window);
} // namespace d3d9gl

// Null for a null or unknown handle.
SDL_Window* vornSdlWindow(HWND window);

// Why the display could not be used (no display server, no file descriptors
// left to reach it, SDL's video failing); empty while it can be, or before
// it was tried. The program's own message about it says the rest.
const std::string& vornDisplayFailure();
