// What a backend provides to the platform layer. One backend is linked into each program:
// sdl_backend.cpp (the window) or headless_backend.cpp (scripted keys, virtual clock).
#pragma once

#include <string>

namespace backend {

// Opens the screen; on failure returns false with the backend's own error text.
bool open(std::string& error);
void close();

// Called on every kbhit: handles pending window events (at most every few ms) and
// presents the drawing model when it changed (at most about 60 times a second).
void poll();
// The window's share of poll() without being a keyboard poll: long work calls it so that
// the window keeps handling its events (a headless run has nothing to do here).
void keep_alive();
// Blocks until the key buffer holds a key; presents at once first.
void wait_for_key();
void delay_ms(unsigned ms);
long seconds_now();

}  // namespace backend

// Thrown by a backend when the run must end wherever the program waits: the window was
// closed, or a headless script ran out. The explorer's main catches it and leaves as a
// confirmed exit does.
struct ProgramEnd {};
