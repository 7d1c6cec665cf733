#include "viewer_page.h"

#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "dzi_layout.h"

namespace {

const char* kPage = R"(<!doctype html>
<html lang="es">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>@TITLE@ · Cardiolux</title>
<style>
  html, body { margin: 0; height: 100%; background: #000; color: #ccc; font: 14px sans-serif; }
  body { display: flex; flex-direction: column; }
  #picture { flex: 1; min-height: 0; }
  #bar { padding: 0.4em 0.6em; background: #111; font: 13px monospace; }
</style>
</head>
<body>
<div id="picture"></div>
<div id="bar">
  <div id="view">Vista: x1=@X1@ y1=@Y1@ x2=@X2@ y2=@Y2@ · límite de iteraciones @LIMIT@ · @WIDTH@ × @HEIGHT@ píxeles</div>
  <div id="shown">&nbsp;</div>
</div>
<script src="@URL@_files/viewer/openseadragon.min.js"></script>
<script>
"use strict";
// Column 0 shows x1 and the last column x2; row 0 shows y2 and the last row y1.
const print = {x1: @X1@, y1: @Y1@, x2: @X2@, y2: @Y2@, width: @WIDTH@, height: @HEIGHT@};
window.cardioluxViewer = {loaded: false, failed: 0};
const viewer = OpenSeadragon({
  element: document.getElementById("picture"),
  prefixUrl: "@URL@_files/viewer/images/",
  drawer: "canvas",
  showNavigator: true,
  maxZoomPixelRatio: 8,
  // NAME.dzi as it stands, given here: a page opened from the disk may not fetch it.
  tileSources: {Image: {xmlns: "http://schemas.microsoft.com/deepzoom/2008", Url: "@URL@_files/",
                        Format: "png", Overlap: "@OVERLAP@", TileSize: "@TILE@",
                        Size: {Width: "@WIDTH@", Height: "@HEIGHT@"}}}
});
viewer.addHandler("tile-load-failed", () => { window.cardioluxViewer.failed++; });
viewer.world.addHandler("add-item", (added) => {
  added.item.addHandler("fully-loaded-change", (change) => {
    if (change.fullyLoaded) window.cardioluxViewer.loaded = true;
  });
});
// The part of the plane on the screen: pixel k's centre shows x1 + k * (x2 - x1) / (width - 1).
function showPlane() {
  const r = viewer.viewport.viewportToImageRectangle(viewer.viewport.getBounds(true));
  const sx = (print.x2 - print.x1) / Math.max(1, print.width - 1);
  const sy = (print.y2 - print.y1) / Math.max(1, print.height - 1);
  const x = (px) => print.x1 + (px - 0.5) * sx, y = (py) => print.y2 - (py - 0.5) * sy;
  document.getElementById("shown").textContent =
      "En pantalla: x " + x(r.x).toPrecision(17) + " … " + x(r.x + r.width).toPrecision(17) +
      " · y " + y(r.y + r.height).toPrecision(17) + " … " + y(r.y).toPrecision(17) +
      " · aumento ×" + (print.width / r.width).toPrecision(4);
}
for (const event of ["open", "animation", "resize"]) viewer.addHandler(event, showPlane);
</script>
</body>
</html>
)";

void replace_all(std::string& text, const std::string& key, const std::string& value) {
  for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size()))
    text.replace(at, key.size(), value);
}

// A relative URL that names the file exactly, whatever characters its name has.
std::string url_of(const std::string& name) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string url;
  for (unsigned char c : name) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') url += static_cast<char>(c);
    else url += {'%', kHex[c >> 4], kHex[c & 15]};
  }
  return url;
}

std::string html_text(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// As the slot files write it: JavaScript reads back the same double.
std::string number(double v) {
  char text[40];
  std::snprintf(text, sizeof text, "%.20g", v);
  return text;
}

bool has_viewer(const std::string& folder) { return ::access((folder + "/openseadragon.min.js").c_str(), R_OK) == 0; }

}  // namespace

std::string viewer_page(const ViewerPage& p) {
  std::string page = kPage;
  replace_all(page, "@TITLE@", html_text(p.name));
  replace_all(page, "@URL@", url_of(p.name));
  replace_all(page, "@X1@", number(p.x1));
  replace_all(page, "@Y1@", number(p.y1));
  replace_all(page, "@X2@", number(p.x2));
  replace_all(page, "@Y2@", number(p.y2));
  replace_all(page, "@LIMIT@", std::to_string(p.limit));
  replace_all(page, "@WIDTH@", std::to_string(p.width));
  replace_all(page, "@HEIGHT@", std::to_string(p.height));
  replace_all(page, "@OVERLAP@", std::to_string(dzi::kOverlap));
  replace_all(page, "@TILE@", std::to_string(dzi::kTileSize));
  return page;
}

std::string installed_viewer() {
  std::vector<char> exe(PATH_MAX + 1);
  const ssize_t n = ::readlink("/proc/self/exe", exe.data(), PATH_MAX);
  if (n <= 0) return "";
  std::string folder(exe.data(), static_cast<size_t>(n));
  folder.erase(folder.rfind('/'));
  for (const std::string& candidate : {folder + "/viewer", folder + "/../share/cardiolux/viewer"})
    if (has_viewer(candidate)) return candidate;
  return "";
}
