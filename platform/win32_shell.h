#pragma once

// Shell, user, file, text-conversion and message-box calls of our Windows layer.

#include "platform/win32_types.h"

#include <cstdarg>

#define CP_UTF8 65001
#define CSIDL_LOCAL_APPDATA 0x001c
#define SHGFP_TYPE_CURRENT 0
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_MINIMIZE 6
#define SW_SHOW 5
#define ERROR_FILE_NOT_FOUND 2L
#define ERROR_PATH_NOT_FOUND 3L
#define ERROR_TOO_MANY_OPEN_FILES 4L
#define ERROR_ACCESS_DENIED 5L
#define ERROR_WRITE_PROTECT 19L
#define ERROR_GEN_FAILURE 31L
#define ERROR_SHARING_VIOLATION 32L
#define ERROR_NOT_SUPPORTED 50L
#define ERROR_INVALID_PARAMETER 87L
#define ERROR_DISK_FULL 112L
#define ERROR_ALREADY_EXISTS 183L
#define ERROR_FILENAME_EXCED_RANGE 206L
#define ERROR_DIRECTORY_NOT_SUPPORTED 336L
#define ERROR_CANT_RESOLVE_FILENAME 1921L
#define GENERIC_READ 0x80000000UL
#define GENERIC_WRITE 0x40000000UL
#define OPEN_ALWAYS 4
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010
#define FILE_ATTRIBUTE_NORMAL 0x00000080
#define INVALID_FILE_ATTRIBUTES ((DWORD)-1)
#define FORMAT_MESSAGE_IGNORE_INSERTS 0x00000200
#define FORMAT_MESSAGE_FROM_SYSTEM 0x00001000
#define INVALID_HANDLE_VALUE ((HANDLE)(LONG_PTR)-1)
#define MB_OK 0x00000000L
#define MB_ICONERROR 0x00000010L

struct SECURITY_ATTRIBUTES;
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

// The local application-data folder: $XDG_DATA_HOME, or ~/.local/share,
// made when missing. Into a buffer of MAX_PATH units; a failure says why as
// HRESULT_FROM_WIN32 of the error (E_FAIL when there is no home folder).
HRESULT SHGetFolderPathW(HWND owner, int folder, HANDLE token, DWORD flags, LPWSTR path);
// FALSE when the joined path would not fit in MAX_PATH units.
BOOL PathAppendW(LPWSTR path, LPCWSTR more);
// FALSE with ERROR_ALREADY_EXISTS for anything already at the path, a file included.
BOOL CreateDirectoryW(LPCWSTR path, LPSECURITY_ATTRIBUTES attributes);
// FILE_ATTRIBUTE_DIRECTORY for a folder (or a link to one), else
// FILE_ATTRIBUTE_NORMAL; INVALID_FILE_ATTRIBUTES when nothing can be found there.
DWORD GetFileAttributesW(LPCWSTR name);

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
// The system's words for an error number of GetLastError, or for a failed
// result code made of one (FORMAT_MESSAGE_FROM_SYSTEM, inserts ignored; no
// language but the one): the count of characters written, the text ending
// in CR LF as Windows ends it; 0 for a number it has no words for, or a
// buffer too small.
DWORD FormatMessageA(DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId, LPSTR buffer, DWORD size,
                     va_list* arguments);

// Opens a document or address with the desktop's handler; never through a shell.
HINSTANCE ShellExecuteA(HWND owner, LPCSTR operation, LPCSTR file, LPCSTR parameters,
                        LPCSTR directory, INT show);

// UTF-8 <-> UTF-16. Wide strings hold UTF-16 code units; a unit above 0xFFFF
// (wchar_t is 32 bits here) is taken as a whole code point.
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int bytes, LPWSTR wide, int units);
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wide, int units, LPSTR text, int bytes,
                        LPCSTR defaultChar, LPBOOL usedDefault);

// Shows a modal message; an error (MB_ICONERROR) is also written to
// standard error. With nobody there to answer it (no display, or
// VORN_HEADLESS set, as under tests) the message goes to standard error
// instead, and so it does once a termination request has come: the box
// would hold up the end. A request that comes while the box waits closes
// it, and goes on to the console control handlers as usual.
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

void Sleep(DWORD milliseconds);
