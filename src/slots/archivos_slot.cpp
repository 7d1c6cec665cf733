// Slot names and the slot files on disk. A save goes through the all-or-nothing writer, so a
// failure never costs the old slot.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "retrying_calls.h"
#include "safe_file.h"
#include "slots.h"

std::string con_slot(const char* formato_0, const char* formato_n, int rango, char c) {
  char sz[60];
  if (rango == 0) std::snprintf(sz, sizeof sz, formato_0, c);
  else std::snprintf(sz, sizeof sz, formato_n, rango, c);
  return sz;
}

int abrir_slot(const std::string& nombre) {
  const int fd = retrying::open(nombre.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    retrying::close(fd);
    return -1;
  }
  return fd;
}

bool escribir_slot(const std::string& nombre, const std::string& contenido, int& causa) {
  const std::string carpeta = nombre.substr(0, nombre.rfind('/'));
  if (mkdir(carpeta.c_str(), 0777) != 0 && errno != EEXIST) {
    causa = errno;
    return false;
  }
  std::string error;
  return write_whole_file(nombre, contenido, error, &causa);
}
