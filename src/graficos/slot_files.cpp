// Slot names and the slot files on disk. A save goes to a temporary file beside the slot and
// replaces it only once every byte is written and synced, so a failure never costs the old slot.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>

#include "slots.h"

namespace {

// The readers look at a few hundred characters at most; more can only be trailing text.
constexpr std::size_t kBytesLeidos = 64 * 1024;

bool escribir_todo(int fd, const std::string& contenido) {
  std::size_t hecho = 0;
  while (hecho < contenido.size()) {
    const ssize_t n = write(fd, contenido.data() + hecho, contenido.size() - hecho);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    hecho += static_cast<std::size_t>(n);
  }
  return true;
}

// A fresh file beside the slot, created with the mode a plain create would give it.
int crear_temporal(const std::string& nombre, std::string& temporal) {
  for (int intento = 0; intento < 100; ++intento) {
    temporal = nombre + ".tmp" + std::to_string(getpid()) + "_" + std::to_string(intento);
    const int fd = open(temporal.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Makes the rename itself durable; some file systems cannot sync a directory, which is no failure.
void sincronizar_carpeta(const std::string& carpeta) {
  const int fd = open(carpeta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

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
  std::string temporal;
  const int fd = crear_temporal(nombre, temporal);
  if (fd < 0) return false;
  bool ok = escribir_todo(fd, contenido) && fsync(fd) == 0;
  ok = close(fd) == 0 && ok;
  ok = ok && std::rename(temporal.c_str(), nombre.c_str()) == 0;
  if (!ok) {
    unlink(temporal.c_str());
    return false;
  }
  sincronizar_carpeta(carpeta);
  return true;
}
