// Slot names and the slot files on disk. A save goes through the all-or-nothing writer, so a
// failure never costs the old slot.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "safe_file.h"
#include "slots.h"

std::string con_slot(const char* formato_0, const char* formato_n, int rango, char c) {
  char sz[60];
  if (rango == 0) std::snprintf(sz, sizeof sz, formato_0, c);
  else std::snprintf(sz, sizeof sz, formato_n, rango, c);
  return sz;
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
