// NAME.html, the page that shows a pyramid in OpenSeadragon from the disk, with no server and
// no network: the viewer's script comes from NAME_files/viewer/ (copied there with every
// pyramid, so the page, NAME.dzi and NAME_files move together as one), and the tile source is
// written into the page, since a page opened from the disk may not fetch NAME.dzi. Under the
// picture the print's view and iteration limit, and the part of the plane on the screen.
#pragma once

#include <string>

struct ViewerPage {
  std::string name;                // NAME, the pyramid's file name without .dzi
  int width, height;               // the full size
  double x1, y1, x2, y2;           // the view's edges
  int limit;
};

std::string viewer_page(const ViewerPage& page);

// The folder of the viewer's files beside the program (the build's viewer/) or installed with
// it (share/cardiolux/viewer/); empty when there is none.
std::string installed_viewer();
