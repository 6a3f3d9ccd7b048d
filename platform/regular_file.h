#pragma once

// Opening files by name that must be plain files. Whatever the program reads
// or logs to may have been replaced by something else: a named pipe (FIFO)
// would block the opening thread until some other process came along, a
// device could be read for ever, a folder reads as nothing useful. These
// calls open without blocking, look at what was opened, and refuse anything
// but a regular file. Looking first and opening afterwards would leave room
// for the file to be swapped in between.

#include <cstdio>

// Opens an existing regular file for reading; the descriptor is
// close-on-exec and blocks as usual once open. -1 with errno set when it
// cannot be opened; EISDIR for a folder and EINVAL for any other kind of
// file. *size, when given, is its size.
int vornOpenRegularFile(const char* path, long long* size = nullptr);

// The same as a stdio stream for binary reading; null with errno set.
FILE* vornOpenRegularFileStream(const char* path, long long* size = nullptr);

// Opens a regular file for binary writing, made when missing: emptied first
// ("wb"), or appended to ("ab"). Null with errno set as above; a named pipe
// with no reader gives ENXIO.
FILE* vornOpenRegularFileForWriting(const char* path, bool append);
