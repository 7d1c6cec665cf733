// Controls of the headless backend: keys from a script, a virtual clock.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pointer.h"

namespace headless {

// The largest N of a KEY@N token: far more polls than any drawing or animation makes before
// a key, and few enough that every script ends.
constexpr long kMaxPollCount = 10000000;

// The farthest a pointer token may point outside the picture (onto the bars around it).
constexpr int kMaxPointerOffset = 100000;

struct ScriptKey {
  bool capture = false;   // the capture key: the program gets nothing, the capture handler runs
  bool extended = false;  // delivered as 0 then `code`
  uint8_t code = 0;
  long at_poll = 0;  // 0: at the next wait; N: at the N-th keyboard poll since the last delivery
  bool is_pointer = false;  // a pointer action instead of a key, given at the next wait
  pointer::Event pointer;
};

// Parses "Z Up Enter Space@100 F6 PrintScreen Click:320,240 WheelDown:10,20 ..."; on failure
// returns false and says why, quoting at most the first 80 characters of the bad token. A
// token is a pointer token only when it starts with one of the five pointer names and a colon;
// every other printable character, ':' and '#' among them, is a key.
bool parse_script(const std::string& text, std::vector<ScriptKey>& keys, std::string& error);

// A keys file's text without its comment lines: those whose first character other than a
// space or a tab is '#'.
std::string without_comment_lines(const std::string& text);

// Starts a fresh run: the script, the virtual clock at `start_seconds`, an empty key buffer.
void start(std::vector<ScriptKey> keys, long start_seconds = 1000000);

// Makes the next open fail with this text (an empty text opens normally again).
void fail_next_open(const std::string& error_text);

// Called when the script runs out, before the run ends (nullptr: nobody).
void on_used_up(void (*callback)());

bool script_used_up();  // the run ended because the program waited with no key left
// What the window would show in its title last: the capture handler's answer to the last
// capture key of the run, or the last backend::show_message; empty when neither came.
const std::string& last_title();
long virtual_ms();
long polls_total();

}  // namespace headless
