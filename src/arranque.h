// How the explorer starts: its options, and the folders they choose for the slots and captures.
#pragma once

#include <string>
#include <vector>

namespace arranque {

enum class Accion { Explorar, Ayuda, Version, Error };

struct Opciones {
  Accion accion = Accion::Explorar;
  bool escritorio = false;  // started from the menu: the per-user folders
  bool profundo = false;    // --deep: zooming goes on past doubles
  std::string carpeta;      // --dir: one folder for the slots and the captures
  std::string error;        // the one line an Accion::Error prints
};

// The options after the program's name. Changes nothing.
Opciones leer_opciones(const std::vector<std::string>& argumentos);

// Where the slots live when started from the menu: $XDG_DATA_HOME/cardiolux when that is an
// absolute path (the rule for XDG variables), else HOME/.local/share/cardiolux.
std::string carpeta_datos(const char* xdg_data_home, const std::string& home);

// Where captures go when started from the menu: what `xdg-user-dir PICTURES` answered, when it
// answered an absolute path other than HOME itself, else HOME/Pictures.
std::string carpeta_imagenes(const std::string& respuesta, const std::string& home);

// Reads the options and readies the folders: the slots' folder becomes the working directory
// and the captures' folder is set. -1 to go on to the explorer, else the status to exit with.
int preparar(int argc, char** argv);

}  // namespace arranque
