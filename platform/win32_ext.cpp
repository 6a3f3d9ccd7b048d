/*
 * Linux values for the layer's extras: libcurl's file name, and glibc heap tuning.
 */
#include "platform/win32_ext.h"

#include <malloc.h>

const char vornCurlLibraryName[] = "libcurl.so.4";

void vornReturnLargeBlocks() {
    // Blocks of 128 KiB or more are mapped on their own; setting the threshold stops glibc from
    // raising it later.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    malloc_trim(0);
}
