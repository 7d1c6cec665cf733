// The default colour table: the explorer's palette at start-up and the source of its fixed
// schemes, and the colours the batch tools give a view whose waves were never generated.
#pragma once

// Row i is the colour of entry i as red, green and blue (0 to 63).
extern const int gzn_color[16][3];
