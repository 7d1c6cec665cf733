// The backend contract: all a backend defines. One of the three backends is linked into each
// program: sdl_backend.cpp (the window), headless_backend.cpp (scripted keys, a virtual clock)
// or web_backend.cpp (a canvas in a web page). Everything else (the drawing model, the key
// buffer, the key table) is shared.
//
// | function            | duty                                                              |
// |---------------------|-------------------------------------------------------------------|
// | open, close         | the screen; open fails with the backend's own error text          |
// | poll                | a keyboard poll: window events, keys into the buffer, presenting  |
// | keep_alive          | the same without being a keyboard poll, for long work             |
// | wait_for_key        | blocks until the key buffer holds a key (pointer::feed's among    |
// |                     | them: pointer events go to pointer::push, in picture pixels)      |
// | delay_ms            | waits (a virtual clock advances in the headless backend)          |
// | seconds_now         | the time of day in seconds                                        |
// | set_capture_handler | what the capture key calls; the backend shows its answer          |
// | show_message        | a few words for a moment where the capture's answer shows         |
//
// Any of them may throw ProgramEnd when the run must end.
#pragma once

#include <string>

#include "program_end.h"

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
// Blocks until the key buffer holds a key; presents at once first. The pointer's keys enter
// here, one a wait, so that each pointer event is translated with the state the keys before it
// left (pointer.h).
void wait_for_key();
void delay_ms(unsigned ms);
long seconds_now();

// Saves the screen; returns the text for the title (the file's name, or why it failed).
using CaptureHandler = std::string (*)();
// The capture key (Print Screen, Ctrl+F5: the key table's capture_screen) never reaches the
// program: the backend calls the handler, when one is set, and shows what it answered — the
// window in its title for a few seconds, the page beside the picture, the headless backend in
// headless::last_title().
void set_capture_handler(CaptureHandler handler);

// A message beside the picture, never on it: the window's title for a few seconds, the page's
// status line, headless::last_title() in a headless run.
void show_message(const std::string& text);

}  // namespace backend
