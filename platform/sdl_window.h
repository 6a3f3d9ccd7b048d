#pragma once

// Internal to the platform layer: the SDL window behind a window handle, for
// the parts of the layer (the Direct3D device) that draw into it, and why
// there is none.

#include "platform/win32_types.h"

#include <string>

struct SDL_Window;

// Null for a null or unknown handle.
SDL_Window* vornSdlWindow(HWND window);

// Why the display could not be used (no display server, no file descriptors
// left to reach it, SDL's video failing); empty while it can be, or before
// it was tried. The program's own message about it says the rest.
const std::string& vornDisplayFailure();
