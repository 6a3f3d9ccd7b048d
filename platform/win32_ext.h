#pragma once

// What our Windows layer offers beyond Windows itself, for the engine.

// The file name of the libcurl library on this system, as LoadLibraryA
// takes it.
extern const char vornCurlLibraryName[];

// From now on every large block goes back to the system when it is freed,
// as Windows' heap does, and the free memory the heap holds goes back now.
// Decoded pictures and their staging copies are large and short-lived;
// glibc would raise its mapping threshold after the first such free and
// keep the later ones resident in its heap. Called once the first frame is
// up: the graphics driver's start-up makes and frees many large blocks, and
// mapping each afresh would slow it by about 20 ms.
void vornReturnLargeBlocks();
