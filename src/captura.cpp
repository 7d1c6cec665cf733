#include "captura.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "clave_vista.h"
#include "modo_profundo.h"
#include "razon.h"
#include "retrying_calls.h"
#include "screen_files.h"
#include "slots.h"

namespace captura {
namespace {

constexpr int kNumeroMaximo = 9999;

std::string g_carpeta;  // "" is the working directory

// The folder may have been removed since start-up, or never made: a capture makes it again.
bool crear_carpeta(std::string& error) {
  if (g_carpeta.empty()) return true;
  std::error_code ec;
  std::filesystem::create_directories(g_carpeta, ec);
  if (!ec) return true;
  error = g_carpeta + ": " + razon(ec.value());
  return false;
}

// Claims the next free name by creating it exclusively, so two captures never share one.
bool reservar_nombre(std::string& nombre, std::string& error) {
  const std::string prefijo = g_carpeta.empty() ? "" : g_carpeta + "/";
  for (int n = 1; n <= kNumeroMaximo; ++n) {
    char numerado[32];
    std::snprintf(numerado, sizeof numerado, "cardiolux-%04d.png", n);
    const std::string candidato = prefijo + numerado;
    const int fd = retrying::open(candidato.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      retrying::close(fd);
      nombre = candidato;
      return true;
    }
    if (errno != EEXIST) {
      error = candidato + ": " + razon(errno);
      return false;
    }
  }
  error = "no queda ningún nombre libre";
  return false;
}

}  // namespace

void fijar_carpeta(const std::string& carpeta) {
  g_carpeta = carpeta;
  while (g_carpeta.size() > 1 && g_carpeta.back() == '/') g_carpeta.pop_back();
}

const std::string& carpeta() { return g_carpeta; }

bool guardar_pantalla(std::string& nombre, std::string& error) {
  if (!crear_carpeta(error) || !reservar_nombre(nombre, error)) return false;
  // The writer's own reason, in the program's words; one that is no system call's keeps the
  // writer's text.
  std::string detalle;
  int causa = 0;
  if (screen_files::write_png(nombre, {{kClaveVista, profundo::texto_vista(fractal_actual())}}, detalle,
                              &causa))
    return true;
  error = causa != 0 ? nombre + ": " + razon(causa) : detalle;
  ::unlink(nombre.c_str());
  return false;
}

std::string guardar_para_titulo() {
  std::string nombre, error;
  if (guardar_pantalla(nombre, error)) return "captura guardada en " + nombre;
  return "no se pudo guardar la captura: " + error;
}

}  // namespace captura
