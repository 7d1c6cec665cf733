// Option values the command-line tools share.
#pragma once

#include <string>

// "WxH" in plain digits, each side within its bounds: no sign, no space, nothing that could
// wrap round.
bool parse_size(const std::string& text, int min_width, int min_height, int max_width,
                int max_height, int& width, int& height);
