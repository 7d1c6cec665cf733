// Slot names and the slot files on disk. A save goes through the all-or-nothing writer, so a
// failure never costs the old slot.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>

#include "safe_file.h"
#include "slots.h"

namespace {

// The readers look at a few hundred characters at most; more can only be trailing text.
constexpr std::size_t kBytesLeidos = 64 * 1024;

}  // namespace

std::string con_slot(const char* formato_0, const char* formato_n, int rango, char c) {
  char sz[60];
  if (rango == 0) std::snprintf(sz, sizeof sz, formato_0, c);
  else std::snprintf(sz, sizeof sz, formato_n, rango, c);
  return sz;
}

bool leer_slot(const std::string& nombre, std::string& bytes) {
  const int fd = open(nombre.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  bytes.clear();
  char bloque[4096];
  while (ok && bytes.size() < kBytesLeidos) {
    const ssize_t n = read(fd, bloque, std::min(sizeof bloque, kBytesLeidos - bytes.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    bytes.append(bloque, static_cast<std::size_t>(n));
  }
  close(fd);
  return ok;
}

bool escribir_slot(const std::string& nombre, const std::string& contenido) {
  const std::string carpeta = nombre.substr(0, nombre.rfind('/'));
  if (mkdir(carpeta.c_str(), 0777) != 0 && errno != EEXIST) return false;
  std::string error;
  return write_whole_file(nombre, contenido, error);
}
