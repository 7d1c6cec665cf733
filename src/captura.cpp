#include "captura.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "screen_files.h"
#include "slots.h"

namespace captura {
namespace {

constexpr int kNumeroMaximo = 9999;

// Why a file could not be written, in the program's own language.
std::string razon(int codigo) {
  switch (codigo) {
    case EACCES:
    case EPERM: return "permiso denegado";
    case ENOENT: return "la carpeta no existe";
    case ENOTDIR: return "la ruta no es una carpeta";
    case EISDIR: return "es una carpeta";
    case ENOSPC:
    case EDQUOT: return "no queda espacio en el disco";
    case EROFS: return "el disco es de solo lectura";
    case ENAMETOOLONG: return "el nombre es demasiado largo";
    case EIO: return "error de lectura o escritura en el disco";
    default: return "error del sistema " + std::to_string(codigo);
  }
}

// Claims the next free name by creating it exclusively, so two captures never share one.
bool reservar_nombre(std::string& nombre, std::string& error) {
  for (int n = 1; n <= kNumeroMaximo; ++n) {
    char candidato[32];
    std::snprintf(candidato, sizeof candidato, "cardiolux-%04d.png", n);
    const int fd = ::open(candidato, O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (fd >= 0) {
      ::close(fd);
      nombre = candidato;
      return true;
    }
    if (errno != EEXIST) {
      error = std::string(candidato) + ": " + razon(errno);
      return false;
    }
  }
  error = "no queda ningún nombre libre";
  return false;
}

}  // namespace

bool guardar_pantalla(std::string& nombre, std::string& error) {
  if (!reservar_nombre(nombre, error)) return false;
  std::string detalle;
  if (screen_files::write_png(nombre, {{kClaveVista, texto_fractal(fractal_actual())}}, detalle))
    return true;
  error = nombre + ": " + razon(errno);
  ::unlink(nombre.c_str());
  return false;
}

std::string guardar_para_titulo() {
  std::string nombre, error;
  if (guardar_pantalla(nombre, error)) return "captura guardada en " + nombre;
  return "no se pudo guardar la captura: " + error;
}

}  // namespace captura
