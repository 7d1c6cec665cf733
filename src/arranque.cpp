#include "arranque.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "captura.h"
#include "modo_profundo.h"
#include "cardiolux_version.h"
#include "razon.h"

namespace arranque {
namespace {

const char* const kUso =
    "usage: cardiolux [--desktop | --dir DIR] [--deep] [--help] [--version]\n"
    "\n"
    "The Mandelbrot explorer. Started with no option it keeps its slots (pal/, fra/) and\n"
    "captures (cardiolux-NNNN.png) in the working directory.\n"
    "\n"
    "  --desktop    as started from the menu: slots in $XDG_DATA_HOME/cardiolux\n"
    "               (~/.local/share/cardiolux), captures in the pictures folder\n"
    "               (xdg-user-dir PICTURES, else ~/Pictures)\n"
    "  --dir DIR    slots and captures in DIR (created when missing); wins over --desktop\n"
    "  --deep       deep mode: past the width of about 1e-14 where doubles end, the views\n"
    "               go on in high precision, drawn by perturbation, down to about 1e-12000;\n"
    "               M zooms to the minibrot in the grid's target rectangle\n"
    "  --help       this text\n"
    "  --version    the version\n"
    "\n"
    "In the window F11 shows the legend of every key (any key hides it). The mouse gives\n"
    "keys too: a click shows the zoom grid or moves its rectangle under the pointer, a\n"
    "double click or the wheel up zooms in there, a right click or the wheel down zooms\n"
    "out. See man cardiolux.\n";

bool absoluta(const std::string& ruta) { return !ruta.empty() && ruta[0] == '/'; }

// A set, non-empty HOME wins over the user database; "" comes back when neither gives a folder,
// and preparar refuses it.
std::string carpeta_personal() {
  const char* home = std::getenv("HOME");
  if (home && *home) return home;
  const passwd* usuario = ::getpwuid(::getuid());
  return usuario && usuario->pw_dir ? usuario->pw_dir : "";
}

// xdg-user-dir's answer, or "" when the command is missing or fails.
std::string preguntar_imagenes() {
  std::FILE* salida = ::popen("xdg-user-dir PICTURES 2>/dev/null", "r");
  if (!salida) return "";
  std::string respuesta;
  char trozo[512];
  // Read to the end, so the command never waits on a full pipe; keep a path's worth.
  while (std::fgets(trozo, sizeof trozo, salida))
    if (respuesta.size() < 8192) respuesta += trozo;
  // Output counts only if the command exited with 0. Its trailing newline is kept here;
  // carpeta_imagenes strips it.
  return ::pclose(salida) == 0 ? respuesta : "";
}

// Creates the folder with its parents and works in it; false with the reason, said in Spanish.
bool trabajar_en(const std::string& carpeta) {
  std::error_code ec;
  std::filesystem::create_directories(carpeta, ec);
  // A folder that already exists leaves ec clear, so chdir still runs. errno is copied at once,
  // before another call can change it.
  if (!ec && ::chdir(carpeta.c_str()) != 0) ec.assign(errno, std::generic_category());
  if (!ec) return true;
  std::fprintf(stderr, "cardiolux: no se pudo usar la carpeta %s: %s\n", carpeta.c_str(),
               razon(ec.value()).c_str());
  return false;
}

}  // namespace

Opciones leer_opciones(const std::vector<std::string>& argumentos) {
  Opciones o;
  auto fallo = [&o](const std::string& error) {
    o.accion = Accion::Error;
    o.error = error;
    return o;
  };
  for (std::size_t i = 0; i < argumentos.size(); ++i) {
    const std::string& arg = argumentos[i];
    if (arg == "--help" || arg == "-h") {
      o.accion = Accion::Ayuda;
      return o;
    } else if (arg == "--version") {
      o.accion = Accion::Version;
      return o;
    } else if (arg == "--desktop") {
      o.escritorio = true;
    } else if (arg == "--deep") {
      o.profundo = true;
    } else if (arg == "--dir" || arg.rfind("--dir=", 0) == 0) {
      if (arg == "--dir") {
        if (i + 1 >= argumentos.size()) return fallo("option --dir needs a folder");
        o.carpeta = argumentos[++i];
      } else {
        o.carpeta = arg.substr(6);
      }
      if (o.carpeta.empty()) return fallo("option --dir needs a folder");
    } else if (!arg.empty() && arg[0] == '-') {
      return fallo("unknown option '" + arg + "' (see --help)");
    } else {
      return fallo("unexpected argument '" + arg + "' (see --help)");
    }
  }
  return o;
}

std::string carpeta_datos(const char* xdg_data_home, const std::string& home) {
  if (xdg_data_home && absoluta(xdg_data_home)) return std::string(xdg_data_home) + "/cardiolux";
  return home + "/.local/share/cardiolux";
}

std::string carpeta_imagenes(const std::string& respuesta, const std::string& home) {
  std::string ruta = respuesta;
  while (!ruta.empty() && (ruta.back() == '\n' || ruta.back() == '\r')) ruta.pop_back();
  // xdg-user-dir answers the home folder itself when no pictures folder is configured.
  const bool propia = ruta != home && ruta != home + "/";
  // With home "/home/u", the answer "/home/u\n" is stripped to "/home/u", equals home and gives
  // "/home/u/Pictures". A newline left inside the path also rejects it.
  if (absoluta(ruta) && propia && ruta.find('\n') == std::string::npos) return ruta;
  return home + "/Pictures";
}

int preparar(int argc, char** argv) {
  const Opciones o = leer_opciones(std::vector<std::string>(argv + 1, argv + argc));
  switch (o.accion) {
    case Accion::Error: std::fprintf(stderr, "cardiolux: %s\n", o.error.c_str()); return 2;
    case Accion::Ayuda: std::fputs(kUso, stdout); return 0;
    case Accion::Version: std::puts("cardiolux " CARDIOLUX_VERSION); return 0;
    case Accion::Explorar: break;
  }
  profundo::encender(o.profundo);
  if (!o.carpeta.empty()) {
    if (!trabajar_en(o.carpeta)) return 1;
    captura::fijar_carpeta("");
  } else if (o.escritorio) {
    const std::string home = carpeta_personal();
    if (!absoluta(home)) {
      std::fprintf(stderr, "cardiolux: no se sabe cuál es la carpeta personal (HOME)\n");
      return 1;
    }
    if (!trabajar_en(carpeta_datos(std::getenv("XDG_DATA_HOME"), home))) return 1;
    captura::fijar_carpeta(carpeta_imagenes(preguntar_imagenes(), home));
  }
  return -1;
}

}  // namespace arranque
