#include "captura.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "safe_file.h"
#include "screen_files.h"
#include "slots.h"

namespace captura {
namespace {

constexpr int kNumeroMaximo = 9999;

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
      error = io_error(candidato);
      return false;
    }
  }
  error = "no free capture name left";
  return false;
}

}  // namespace

bool guardar_pantalla(std::string& nombre, std::string& error) {
  if (!reservar_nombre(nombre, error)) return false;
  if (screen_files::write_png(nombre, {{kClaveVista, texto_fractal(fractal_actual())}}, error))
    return true;
  ::unlink(nombre.c_str());
  return false;
}

std::string guardar_para_titulo() {
  std::string nombre, error;
  if (guardar_pantalla(nombre, error)) return "captura guardada en " + nombre;
  return "no se pudo guardar la captura: " + error;
}

}  // namespace captura
