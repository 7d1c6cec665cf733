/*
 * Saves the screen as a PNG under the first unused numbered name. The name is claimed on disk as
 * an empty file before the picture is written over it. A failed write must therefore remove that
 * file, or its number would stay taken.
 */
#include "capture.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "dump.h"
#include "slots.h"

namespace capture {
namespace {

constexpr int kMaxNumber = 9999;

// Claims the next free name by creating it exclusively, so two captures never share one.
bool claim_next_name(std::string& name, std::string& error) {
  for (int n = 1; n <= kMaxNumber; ++n) {
    char candidate[32];
    std::snprintf(candidate, sizeof candidate, "cardiolux-%04d.png", n);
    const int fd = ::open(candidate, O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (fd >= 0) {
      ::close(fd);
      name = candidate;
      return true;
    }
    // Only a taken name moves on to the next number; another error, such as a folder without write
    // permission, would likely repeat for every name.
    if (errno != EEXIST) {
      error = std::string(candidate) + ": " + std::strerror(errno);
      return false;
    }
  }
  error = "no free capture name left";
  return false;
}

}  // namespace

bool save_screen(std::string& file_name, std::string& error) {
  if (!claim_next_name(file_name, error)) return false;
  if (dump::write_png(file_name, {{kViewKey, texto_fractal(fractal_actual())}}, error)) return true;
  ::unlink(file_name.c_str());
  return false;
}

std::string save_screen_for_title() {
  std::string name, error;
  if (save_screen(name, error)) return "captura guardada en " + name;
  return "no se pudo guardar la captura: " + error;
}

}  // namespace capture
