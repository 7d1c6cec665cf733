// FRACTAL: start-up, the command loop, the second-key reader and the fractal selection.
#include "fractal.h"

#include <cstring>

#include "fractal_conocido.h"
#include "graficos.h"
#include "mandel.h"
#include "modo_profundo.h"
#include "pc_keyboard.h"
#include "pointer.h"
#include "program_end.h"
#include "puntero.h"

namespace {

// One extended key of the command loop, by the scan code read after the 0.
void TeclaExtendida(int cx) {
  namespace scan = pc_keyboard::scan;
  switch (cx) {
    case scan::F1: CambiarColoresPaleta(4); break;
    case scan::F2: CambiarColoresPaleta(2); break;
    case scan::F3: CambiarColoresPaleta(3); break;
    case scan::F4: CambiarColoresPaleta(1); break;
    case scan::F5: CambiarColoresPaleta(5); break;
    case scan::F6: PsycoPaleta(); break;
    case scan::F7:
      if (gn_Estilo != 0) {
        gn_Estilo = 0;
        Redibujar(gpf_fractal);
      }
      break;
    case scan::F8:
      if (gn_Estilo != 1) {
        gn_Estilo = 1;
        Redibujar(gpf_fractal);
      }
      break;
    case scan::F9:
      if (gn_Paleta != 6) {
        gn_Paleta = 6;
        Redibujar(gpf_fractal);
      } else {
        gn_Paleta = 5;
      }
      break;
    case scan::Up: GrillaArriba(); break;
    case scan::PgUp: AumentarZoom(); break;
    case scan::Left: GrillaIzquierda(); break;
    case scan::Right: GrillaDerecha(); break;
    case scan::Down: GrillaAbajo(); break;
    case scan::PgDn: DisminuirZoom(); break;
    case scan::F12: AcercaDe(); break;
    default: break;  // read and ignored
  }
}

// Carries out the command of one key; 0 when the user has confirmed the exit.
int AtenderTecla(int c) {
  switch (c) {
    case 13: Zoom(gpf_fractal); break;
    case 27:
      return Salir() == 1 ? 0 : 1;
    case 'C': case 'c': Coordenadas(); break;
    case 'D': case 'd': Archivo(5); break;
    case 'E': case 'e': ZoomOutDirecto(gpf_fractal); break;
    case 'F': case 'f': Archivo(3); break;
    case 'G': case 'g': Archivo(4); break;
    case 'I': case 'i': DibujarFractal(gpf_fractal); break;
    case 'K': case 'k': Archivo(6); break;
    case 'L': case 'l': Archivo(1); break;
    case 'M': case 'm':
      if (profundo::encendido()) ZoomAlMinibrot(gpf_fractal);
      break;
    case 'P': case 'p': VerPaleta(); break;
    case 'Q': case 'q': Redibujar(gpf_fractal); break;
    case 'R': case 'r': DibujarFractalDirecto(gpf_fractal); break;
    case 'S': case 's': Archivo(2); break;
    case 'T': case 't': case 'Y': case 'y': ModificarLimite(); break;
    case 'X': case 'x': ZoomOut(gpf_fractal); break;
    case 'Z': case 'z': DibujarGrilla(); break;
    case 0: TeclaExtendida(getch()); break;
    default: break;
  }
  return 1;
}

}  // namespace

int SeleccionarFractal(const char* fractal) {
  if (!fractal_conocido(fractal)) return 0;
  std::strcpy(gs_fractal, "MANDELBROT");
  gpf_fractal = Mandelbrot;
  return 1;
}

void Archivo(int opc) {
  const char c = static_cast<char>(getch());
  if (c == 0) {
    getch();
    return;
  }
  if (c < '0' || c > '9') return;
  switch (opc) {
    case 1: cargar_paleta(c); break;
    case 2: salvar_paleta(c); break;
    case 3: cargar_fractal(c); break;
    case 4: salvar_fractal(c); break;
    case 5: rango_fractal(c); break;
    case 6: rango_paleta(c); break;
    default: break;
  }
}

int fractal_main(void (*al_empezar)()) {
  cargar_valores_iniciales();
  pointer::set_grid_reader(estado_para_el_puntero);
  if (!InicializarGraficos()) return 1;
  try {
    SeleccionarFractal("MANDELBROT");
    DibujarFractal(gpf_fractal);
    if (al_empezar) al_empezar();
    // The loop waits for the next key instead of polling kbhit: the same behaviour, no spinning.
    while (AtenderTecla(getch())) {
    }
  } catch (const ProgramEnd&) {
    // The window was closed (or a script ran out): leave as a confirmed exit does.
  }
  clean_graphics();
  closegraph();
  return 0;
}
