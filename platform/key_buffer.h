// The key buffer between a backend and kbhit/getch, shared by both backends.
#pragma once

#include <cstdint>

namespace key_buffer {

constexpr int kCapacity = 32;  // codes; an extended key takes two

// Queues a plain key code (ASCII or a code page 437 code above 127).
// A full buffer drops the new key: it never wraps into looking empty.
bool push_plain(uint8_t code);
// Queues a function or cursor key: 0, then its scan code, both or neither.
bool push_extended(uint8_t scan);

bool empty();
int pop();  // precondition: !empty()
void clear();

}  // namespace key_buffer
