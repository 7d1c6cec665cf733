// What only the page asks of the program beyond keys (web_backend.cpp): the current view for a
// share link, deep mode on or off, and a start again after the exit.
#pragma once

#include <string>

namespace web_page {

// The current view as a fractal file's text, for the page's share link.
using ShareHandler = std::string (*)();
void set_share_handler(ShareHandler handler);

// The page's deep control, pressed (called where the page's keys are taken).
using DeepHandler = void (*)();
void set_deep_handler(DeepHandler handler);

// After the program has ended: blocks until the page asks for a new start.
void wait_for_restart();

}  // namespace web_page
