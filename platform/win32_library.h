#pragma once

// Libraries loaded while the program runs, in our Windows layer.

#include "platform/win32_types.h"

#define ERROR_MOD_NOT_FOUND 126L
#define ERROR_PROC_NOT_FOUND 127L

// A function of a library as Windows hands it over: cast to its own type
// before it is called.
using FARPROC = INT_PTR(WINAPI*)();

// A library by file name, from the system's search order, with the
// libraries it needs; null with ERROR_MOD_NOT_FOUND when it or one of
// those cannot be loaded.
HMODULE LoadLibraryA(LPCSTR name);
// A function of a loaded library by name; null with ERROR_PROC_NOT_FOUND
// when the library has none of that name.
FARPROC GetProcAddress(HMODULE module, LPCSTR name);
