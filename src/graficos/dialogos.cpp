// Dialog boxes and the saved screen areas under them and under the zoom grid.
#include <cstdlib>

#include "graficos.h"

// There is one saved area for all dialogs, so opening a second box discards what the first had
// saved. On success the border colour stays current and colours the caller's text.
int show_dialog(int x1, int y1, int x2, int y2, int borde_color, int color) {
  const unsigned size = imagesize(x1, y1, x2, y2);
  if (p_dlg) {
    std::free(p_dlg);
    p_dlg = nullptr;
  }
  if (size == 0) return 0;
  p_dlg = std::malloc(size);
  if (!p_dlg) return 0;
  getimage(x1, y1, x2, y2, p_dlg);
  setcolor(borde_color);
  setfillstyle(SOLID_FILL, color);
  bar3d(x1, y1, x2, y2, 0, 0);
  return 1;
}

// The corner must be the one given to show_dialog, as the saved image is put back from there.
void hide_dialog(int x1, int y1) {
  if (p_dlg) putimage(x1, y1, p_dlg, COPY_PUT);
  std::free(p_dlg);
  p_dlg = nullptr;
}

int save_screen(int x1, int y1, int x2, int y2) {
  const unsigned size = imagesize(x1, y1, x2, y2);
  if (size == 0) {
    std::free(p_buf);
    p_buf = nullptr;
    gu_size = 0;
    return 0;
  }
  // A moved grid of unchanged size reuses its buffer; gu_size must therefore always match p_buf.
  if (p_buf && size == gu_size) {
    getimage(x1, y1, x2, y2, p_buf);
    return 1;
  }
  std::free(p_buf);
  p_buf = std::malloc(size);
  if (!p_buf) {
    gu_size = 0;
    return 0;
  }
  getimage(x1, y1, x2, y2, p_buf);
  gu_size = size;
  return 1;
}

void restore_screen(int x1, int y1) { putimage(x1, y1, p_buf, COPY_PUT); }

void invert_screen(int x1, int y1) { putimage(x1, y1, p_buf, NOT_PUT); }
