#include "platform/win32_library.h"

#include "platform/win32_shell.h"

#include <dlfcn.h>

HMODULE LoadLibraryA(LPCSTR name) {
    // Every symbol bound now: a library that lacks one its own code calls
    // fails here, as it would on Windows, not at that call.
    void* library = name ? dlopen(name, RTLD_NOW | RTLD_LOCAL) : nullptr;
    if (library == nullptr) SetLastError(ERROR_MOD_NOT_FOUND);
    return static_cast<HMODULE>(library);
}

FARPROC GetProcAddress(HMODULE module, LPCSTR name) {
    void* function = module && name ? dlsym(module, name) : nullptr;
    if (function == nullptr) SetLastError(ERROR_PROC_NOT_FOUND);
    return reinterpret_cast<FARPROC>(function);
}
