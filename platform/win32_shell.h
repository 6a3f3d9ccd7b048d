#pragma once

// Shell, user, file, text-conversion and message-box calls of our Windows layer.

#include "platform/win32_types.h"

#define CP_UTF8 65001
#define CSIDL_LOCAL_APPDATA 0x001c
#define SHGFP_TYPE_CURRENT 0
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_MINIMIZE 6
#define SW_SHOW 5
#define ERROR_PATH_NOT_FOUND 3L
#define ERROR_ACCESS_DENIED 5L
#define ERROR_GEN_FAILURE 31L
#define ERROR_SHARING_VIOLATION 32L
#define ERROR_INVALID_PARAMETER 87L
#define ERROR_ALREADY_EXISTS 183L
#define GENERIC_READ 0x80000000UL
#define GENERIC_WRITE 0x40000000UL
#define OPEN_ALWAYS 4
#define FILE_ATTRIBUTE_NORMAL 0x00000080
#define INVALID_HANDLE_VALUE ((HANDLE)(LONG_PTR)-1)
#define MB_OK 0x00000000L
#define MB_ICONERROR 0x00000010L

struct SECURITY_ATTRIBUTES;
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

// The local application-data folder: $XDG_DATA_HOME, or ~/.local/share.
HRESULT SHGetFolderPathW(HWND owner, int folder, HANDLE token, DWORD flags, LPWSTR path);
BOOL PathAppendW(LPWSTR path, LPCWSTR more);
BOOL CreateDirectoryW(LPCWSTR path, LPSECURITY_ATTRIBUTES attributes);

// Opens a file, made when missing (OPEN_ALWAYS, the one disposition
// supported). A share mode of 0 asks for the file alone: while the handle is
// open, every other open asking for it alone, by this process or another,
// fails with ERROR_SHARING_VIOLATION. Here that is an advisory lock (flock),
// which the system lets go of when the process ends, however it ends; opens
// that share the file are not refused, as they would be on Windows. The
// handle is not inherited by programs started later.
HANDLE CreateFileW(LPCWSTR name, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES security, DWORD creation,
                   DWORD flags, HANDLE templateFile);
BOOL CloseHandle(HANDLE handle);

BOOL GetUserNameW(LPWSTR buffer, LPDWORD size);
DWORD GetLastError();
void SetLastError(DWORD error);

// Opens a document or address with the desktop's handler; never through a shell.
HINSTANCE ShellExecuteA(HWND owner, LPCSTR operation, LPCSTR file, LPCSTR parameters,
                        LPCSTR directory, INT show);

// UTF-8 <-> UTF-16. Wide strings hold UTF-16 code units; a unit above 0xFFFF
// (wchar_t is 32 bits here) is taken as a whole code point.
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int bytes, LPWSTR wide, int units);
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wide, int units, LPSTR text, int bytes,
                        LPCSTR defaultChar, LPBOOL usedDefault);

// Shows a modal message. With nobody there to answer it (no display, or
// VORN_HEADLESS set, as under tests) the message goes to standard error instead.
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

void Sleep(DWORD milliseconds);

// Beyond Windows: from now on every large block goes back to the system
// when it is freed, as Windows' heap does, and the free memory the heap
// holds goes back now. Decoded pictures and their staging copies are large
// and short-lived; glibc would raise its mapping threshold after the first
// such free and keep the later ones resident in its heap. Called once the
// first frame is up: the graphics driver's start-up makes and frees many
// large blocks, and mapping each afresh would slow it by about 20 ms.
void vornReturnLargeBlocks();

// A shared library by name; null when it cannot be loaded.
HMODULE LoadLibraryA(LPCSTR name);
