// The graphics, keyboard and timer layer the explorer draws and reads through.
//
// | function          | what the explorer relies on                                          |
// |-------------------|----------------------------------------------------------------------|
// | initgraph         | opens the 640x480, 16-colour screen (driver VGA, mode VGAHI)          |
// | graphresult       | 0 when open, else a code for grapherrormsg                            |
// | grapherrormsg     | one line of text naming the error                                     |
// | getmaxx/getmaxy   | largest x and y: 639 and 479                                          |
// | closegraph        | closes the screen (the drawing model stays readable for tools)        |
// | cleardevice       | whole screen to entry 0                                               |
// | setcolor          | colour of lines, outlines and text                                    |
// | setfillstyle      | colour of bar interiors (pattern 1, solid)                            |
// | bar3d             | filled rectangle with a one-pixel outline (depth 0, no top)           |
// | line              | one-pixel line, both end points included                              |
// | putpixel          | one pixel                                                             |
// | outtextxy         | UTF-8 text in the 8x8 font, strokes only, cell top-left at (x, y)     |
// | imagesize         | bytes to capture a rectangle; 0 when it would need 64 KiB or more     |
// | getimage/putimage | capture a rectangle; put it back copied (COPY_PUT) or inverted (NOT_PUT) |
// | getpalette        | 16 entries; colors[i] is the register that shows entry i              |
// | setrgbpalette     | register to (r, g, b), 0..63 each; every pixel of it recolours at once |
// | kbhit             | non-zero when a key waits; never blocks                               |
// | getch             | next code, blocking; function and cursor keys give 0 then a scan code |
// | delay             | waits the given milliseconds                                          |
// | keep_alive        | lets the window handle its events during long work; reads no key      |
// | time_of_day       | current time in seconds (the random seed)                             |
//
// Everything is implemented once on the drawing model (platform/model.h); a backend
// (SDL window or headless) is chosen at link time and only shows, delivers keys and waits.
#pragma once

#include <cstdint>

enum { VGA = 9, VGAHI = 2 };
enum { grOk = 0, grNotDetected = -2 };
enum { COPY_PUT = 0, NOT_PUT = 4 };
enum { SOLID_FILL = 1 };

struct palettetype {
  unsigned char size;
  signed char colors[16];
};

void initgraph(int* driver, int* mode, const char* driver_path);
int graphresult();
const char* grapherrormsg(int code);
int getmaxx();
int getmaxy();
void closegraph();

void cleardevice();
void setcolor(int color);
void setfillstyle(int pattern, int color);
void bar3d(int left, int top, int right, int bottom, int depth, int topflag);
void line(int x1, int y1, int x2, int y2);
void putpixel(int x, int y, int color);
void outtextxy(int x, int y, const char* text);

unsigned imagesize(int left, int top, int right, int bottom);
void getimage(int left, int top, int right, int bottom, void* block);
void putimage(int left, int top, const void* block, int op);

void getpalette(palettetype* pal);
void setrgbpalette(int color, int red, int green, int blue);

int kbhit();
int getch();
void delay(unsigned milliseconds);
void keep_alive();
long time_of_day();
