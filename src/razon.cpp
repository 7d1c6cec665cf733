/*
 * Maps an errno value to a fixed Spanish phrase through one switch, which needs no state beyond
 * its argument.
 */
#include "razon.h"

#include <cerrno>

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
    case EFBIG: return "el archivo es demasiado grande";
    case ENXIO: return "nadie lee ese archivo";
    // A code with no phrase of its own keeps its number: 0 gives "error del sistema 0".
    default: return "error del sistema " + std::to_string(codigo);
  }
}
