#pragma once

// Internal to the platform layer: the message box that MessageBoxA shows
// when somebody is there to answer it.

// Shows the box and waits until it is answered, or until a termination
// request takes it down; the request then goes on to the program's other
// handlers (or to the signal's own end) as if no box had been there. Once
// a request has come, no box is shown: the program is ending. False when
// no box was shown (no display, a request came first): the caller says the
// message some other way.
bool vornShowMessageBox(bool error, const char* caption, const char* text);
