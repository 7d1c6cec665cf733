#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <array>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "state_dump.h"
#include "explorer.h"
#include "files.h"
#include "full_disk.h"
#include "graficos.h"
#include "key_buffer.h"
#include "program_end.h"
#include "same_bits.h"
#include "screen_text.h"
#include "unprivileged.h"

namespace fs = std::filesystem;

namespace {

// Every test runs in a fresh, empty working directory of its own.
class Slots : public ::testing::Test {
 private:
  // Being a fixture member, it exists before the test body starts and until after it ends, which
  // is what lets the tests use relative paths such as pal/4.pal.
  files::InTempDir dir_;
};

std::string leer(const fs::path& p) { return files::read(p); }
void escribir(const fs::path& p, const std::string& bytes) { files::write(p, bytes); }

// A missing folder gives an empty list instead of the exception directory_iterator would throw.
// The order of the names is unspecified, so callers compare only the count.
std::vector<std::string> contenido(const char* carpeta) {
  std::vector<std::string> nombres;
  if (fs::is_directory(carpeta))
    for (const auto& e : fs::directory_iterator(carpeta)) nombres.push_back(e.path().filename());
  return nombres;
}

// One slot command with a key script, on the state as it stands.
void ejecutar(void (*comando)(char), char c, const std::string& teclas) {
  // The keys have to be queued before the call, because the command reads its answers while it
  // runs.
  explorer::feed(teclas);
  // A ProgramEnd is swallowed so that the test can go on to inspect the globals, files and screen
  // as the command left them.
  try {
    comando(c);
  } catch (const ProgramEnd&) {
  }
}

// Screen cells of a UTF-8 text: one per character.
int celdas(const std::string& s) {
  // Continuation bytes have the top bits 10 and are skipped. The two bytes of "¿" count once, so "
  // ¿Salvar paleta  4?" is 21 bytes but 20 cells.
  int n = 0;
  for (unsigned char ch : s) n += (ch & 0xC0) != 0x80;
  return n;
}

// A view the loader accepts, with whole-number edges that can be compared exactly. It is 78 bytes
// long: 12 for the name line and 6 for each of the eleven others.
const char* const kVista0a8 =
    "MANDELBROT\r\nx1=0\r\ny1=0\r\nx2=8\r\ny2=8\r\na1=1\r\np1=2\r\na2=3\r\np2=4\r\na3=5\r\np3=0\r\nlm=1\r\n";

TEST_F(Slots, SlotNamesAndQuestions) {
  struct Caso { const char* teclas; const char* archivo; const char* pregunta; };
  // A slot number is the active range times ten plus the digit: range 2 and key 4 give 24. Without
  // a range the tens place is shown as a blank.
  const Caso casos[] = {{"F5 S 4", "pal/4.pal", "  ¿Salvar paleta  4?"},
                        {"F5 K 2 x S 4", "pal/24.pal", "  ¿Salvar paleta 24?"},
                        {"G 7", "fra/7.fra", "  ¿Salvar fractal  7?"},
                        {"D 3 x G 7", "fra/37.fra", "  ¿Salvar fractal 37?"}};
  for (const Caso& c : casos) {
    // Both folders go before each case, so the save has to create the one it needs, and the later
    // count of one file is not disturbed by the previous case.
    fs::remove_all("pal");
    fs::remove_all("fra");
    explorer::run(c.teclas);
    // One cell more than the question is read, and it must be blank, so text running on past the
    // question is noticed.
    EXPECT_EQ(screen_text::read_text(225, 230, celdas(c.pregunta) + 1, 12), std::string(c.pregunta) + " ")
        << c.teclas;
    EXPECT_EQ(screen_text::read_text(225, 243, 18, 9), "      Si = [ENTER]") << c.teclas;
    EXPECT_FALSE(fs::exists(c.archivo));
    explorer::run(std::string(c.teclas) + " Enter");
    EXPECT_TRUE(fs::is_regular_file(c.archivo)) << c.teclas;
    EXPECT_EQ(contenido(fs::path(c.archivo).parent_path().c_str()).size(), 1u) << "no stray file";
  }
  explorer::run("G 7 Enter");
  char esperado[400];
  // Edges are written with up to 20 significant digits and no trailing zeros: -1.2 becomes
  // -1.1999999999999999556, while -2.5 stays short. The palette numbers are taken from the globals
  // because the run chose them, not the test.
  std::snprintf(esperado, sizeof esperado,
                "MANDELBROT\r\nx1=-2.5\r\ny1=-1.1999999999999999556\r\nx2=0.69999999999999995559\r\n"
                "y2=1.1999999999999999556\r\na1=%d\r\np1=%d\r\na2=%d\r\np2=%d\r\na3=%d\r\np3=%d\r\n"
                "lm=256\r\n",
                a1, p1, a2, p2, a3, p3);
  EXPECT_EQ(leer("fra/7.fra"), esperado);
  explorer::run("F5 S 4 Enter");
  std::snprintf(esperado, sizeof esperado, "a1=%d\r\np1=%d\r\na2=%d\r\np2=%d\r\na3=%d\r\np3=%d\r\n",
                a1, p1, a2, p2, a3, p3);
  EXPECT_EQ(leer("pal/4.pal"), esperado);
}

TEST_F(Slots, RangeBoxesAreIndependentAndConsumeAFunctionKeyWhole) {
  explorer::run("K 2");
  EXPECT_EQ(screen_text::read_text(225, 230, 24, 12), "Rango de paleta activa 2");
  EXPECT_EQ(screen_text::read_text(229, 243, 22, 9), " Desde: 20   Hasta: 29");
  EXPECT_EQ(model::pixel(420, 240), 12);
  EXPECT_EQ(gn_RangoPaleta, 2);
  EXPECT_EQ(gn_RangoFractal, 0);
  explorer::run("D 3");
  EXPECT_EQ(screen_text::read_text(225, 230, 25, 12), "Rango de fractal activo 3");
  EXPECT_EQ(screen_text::read_text(235, 243, 22, 9), " Desde: 30   Hasta: 39");
  EXPECT_EQ(model::pixel(428, 240), 12);
  EXPECT_EQ(gn_RangoFractal, 3);
  EXPECT_EQ(gn_RangoPaleta, 0);

  explorer::run("");
  // The reference picture without any box. Comparing with it after the Left key shows that the
  // range box was closed and what lay beneath it was restored.
  const explorer::Screen picture = explorer::screen();
  explorer::run("K 2 Left 5");  // Left is 0 then 0x4B, the code of K: a half left over would set 5
  EXPECT_EQ(gn_RangoPaleta, 2);
  EXPECT_EQ(explorer::screen(), picture);
  // Both ranges are set within one run here, so this is the check that neither resets the other;
  // the separate runs above each begin with both at 0.
  explorer::run("D 3 Left 5 K 4 Left");
  EXPECT_EQ(gn_RangoFractal, 3);
  EXPECT_EQ(gn_RangoPaleta, 4);
}

TEST_F(Slots, SaveThenLoadGivesBackEveryBit) {
  struct Vista { double x1, y1, x2, y2; int limite; int pal[6]; };
  // Extreme values that the loader still takes: signed zero, the smallest denormal, the largest
  // double and neighbouring doubles as opposite edges. Each view keeps a width and height that are
  // finite and above zero, and the limits include 1 and 32767, the ends of the positive 16-bit
  // range.
  const Vista vistas[] = {
      {-2.5, -1.2, 0.7, 1.2, 256, {0, 0, 0, 0, 0, 0}},
      {-0.0, 1e-300, 5e-324, DBL_MAX, 32767, {63, 5, 0, 0, 63, 5}},
      {-DBL_MAX, 0.1, std::nextafter(-DBL_MAX, 0.0), 0.30000000000000004, 1, {17, 1, 42, 3, 9, 4}},
      {-5e-324, -1.0000000000000002, 0.0, -1.0, 10240, {1, 2, 3, 4, 5, 0}},
  };
  for (const Vista& v : vistas) {
    explorer::open_screen();
    gf_x1 = v.x1, gf_y1 = v.y1, gf_x2 = v.x2, gf_y2 = v.y2, gn_pasos = v.limite;
    a1 = v.pal[0], p1 = v.pal[1], a2 = v.pal[2], p2 = v.pal[3], a3 = v.pal[4], p3 = v.pal[5];
    gn_Paleta = 6;
    ejecutar(salvar_fractal, '7', "Enter");
    ejecutar(salvar_paleta, '4', "Enter");
    // Everything saved is overwritten with other values, so a load that does nothing cannot pass.
    gf_x1 = gf_y1 = -3, gf_x2 = gf_y2 = 3, gn_pasos = 99;
    a1 = p1 = a2 = p2 = a3 = p3 = 2;
    ejecutar(cargar_fractal, '7', "Space@1");  // the drawing is not what is looked at here
    // Bits are compared because == treats -0.0 and 0.0 as equal and would miss a lost sign.
    EXPECT_TRUE(same_bits(gf_x1, v.x1) && same_bits(gf_y1, v.y1) && same_bits(gf_x2, v.x2) &&
                same_bits(gf_y2, v.y2))
        << v.x1 << " " << v.y1 << " " << v.x2 << " " << v.y2;
    EXPECT_EQ(gn_pasos, v.limite);
    EXPECT_EQ((std::array<int, 6>{a1, p1, a2, p2, a3, p3}),
              (std::array<int, 6>{v.pal[0], v.pal[1], v.pal[2], v.pal[3], v.pal[4], v.pal[5]}));
    EXPECT_EQ(gn_Paleta, 5);
    a1 = p1 = a2 = p2 = a3 = p3 = 2;
    // Set away from 5 again, so that the 5 expected below can come only from the palette load.
    gn_Paleta = 6;
    ejecutar(cargar_paleta, '4', "");
    EXPECT_EQ((std::array<int, 6>{a1, p1, a2, p2, a3, p3}),
              (std::array<int, 6>{v.pal[0], v.pal[1], v.pal[2], v.pal[3], v.pal[4], v.pal[5]}));
    EXPECT_EQ(gn_Paleta, 5);
  }
}

TEST_F(Slots, PaletteLoadRecoloursEntries1To15Only) {
  escribir("pal/4.pal", "a1=60\r\np1=2\r\na2=0\r\np2=0\r\na3=63\r\np3=5\r\n");
  explorer::run("F2");
  const explorer::Screen picture = explorer::screen();
  const model::Rgb6 cero = model::state().palette[0];
  explorer::run("F2 L 4");
  EXPECT_EQ(gn_Paleta, 5);
  EXPECT_EQ(explorer::screen(), picture);
  EXPECT_EQ(model::state().palette[0], cero);
  // Each colour starts at its a value and moves by its p value, turning back at 0 and 63. An
  // overshoot v at the top becomes 127 - v: red 62 + 2 = 64 gives 63, then 61; blue 63 + 5 = 68
  // gives 59. At the bottom it becomes -1 - v: blue 4 - 5 = -1 gives 0, then 5.
  const int rojo[15] = {60, 62, 63, 61, 59, 57, 55, 53, 51, 49, 47, 45, 43, 41, 39};
  const int azul[15] = {63, 59, 54, 49, 44, 39, 34, 29, 24, 19, 14, 9, 4, 0, 5};
  for (int k = 1; k <= 15; ++k) {
    const model::Rgb6 c = model::state().palette[k];
    EXPECT_EQ((std::array<int, 3>{c.r, c.g, c.b}), (std::array<int, 3>{rojo[k - 1], 0, azul[k - 1]}))
        << k;
  }
}

TEST_F(Slots, SavingUnderAFixedScheme) {
  // Schemes 1 to 4 are not described by a1 to p3, the only values a slot stores. Saving the
  // palette is therefore ignored without a question, while saving the fractal first switches to
  // scheme 5 with new values, and keeps that switch even when the question is answered with Esc.
  for (int modo = 1; modo <= 4; ++modo) {
    explorer::open_screen();
    CambiarColoresPaleta(modo);
    // Every stretch of 16 pixels in a row holds all 16 indices, so the remains of a box would show
    // wherever it stood.
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) putpixel(x, y, (x + 3 * y) % 16);
    const explorer::Screen picture = explorer::screen();
    const auto colores = model::state().palette;
    ejecutar(salvar_paleta, '4', "Enter");
    EXPECT_EQ(explorer::screen(), picture) << modo << ": no box";
    EXPECT_EQ(model::state().palette, colores);
    EXPECT_EQ(gn_Paleta, modo);
    EXPECT_FALSE(fs::exists("pal")) << modo;

    ejecutar(salvar_fractal, '7', "Esc");
    EXPECT_EQ(gn_Paleta, 5) << modo;
    EXPECT_GE(p1 + p2 + p3, 5) << "a new random palette";
    const model::Rgb6 primera = model::state().palette[1];
    // Entry 1 is the unstepped start of the ramps, which ties the colours on screen to the new
    // globals.
    EXPECT_EQ((std::array<int, 3>{primera.r, primera.g, primera.b}), (std::array<int, 3>{a1, a2, a3}));
    EXPECT_EQ(explorer::screen(), picture) << modo;
    EXPECT_FALSE(fs::exists("fra")) << modo;
  }
}

TEST_F(Slots, AFunctionKeyAnswerSavesNothingAndIsConsumedWhole) {
  explorer::run("");
  const explorer::Screen picture = explorer::screen();
  // Left and Down end in the codes of K and P: a half left over would set a range or open a box.
  for (const char* teclas : {"F5 S 4 Left 3", "G 7 Left 3", "F5 S 4 Down", "G 7 Down"}) {
    explorer::run(teclas);
    EXPECT_FALSE(fs::exists("pal") || fs::exists("fra")) << teclas;
    EXPECT_EQ(gn_RangoPaleta, 0) << teclas;
    EXPECT_EQ(explorer::screen(), picture) << teclas;
  }
}

TEST_F(Slots, LoadingWhileTheGridIsShownDrawsItsCellOfTheLoadedView) {
  escribir("fra/7.fra", kVista0a8);
  explorer::run("Z F 7");
  // The cell spans the middle half of each axis: of 0 to 8 it takes 2 to 6. The second load,
  // without the grid, takes the full edges.
  EXPECT_EQ((std::array<double, 4>{gf_x1, gf_y1, gf_x2, gf_y2}), (std::array<double, 4>{2, 2, 6, 6}));
  EXPECT_EQ(gn_pasos, 1);
  EXPECT_EQ(gn_GrillaActiva, 0);
  EXPECT_EQ(p_buf, nullptr);
  explorer::run("F 7");
  EXPECT_EQ((std::array<double, 4>{gf_x1, gf_y1, gf_x2, gf_y2}), (std::array<double, 4>{0, 0, 8, 8}));
}

TEST_F(Slots, RefusedOrUnreadableSlotsChangeNothingAndNeverWait) {
  const std::string bueno = kVista0a8;
  struct Caso { const char* que; void (*preparar)(const std::string&); };
  // The lambdas capture nothing, so they convert to plain function pointers; that is why the valid
  // text is handed in as an argument. Opening a FIFO that has no writer can block, and /dev/zero
  // never ends, so a loader that did not refuse them could hang the test instead of failing it.
  const Caso casos[] = {
      {"missing directory", [](const std::string&) {}},
      {"lm=0", [](const std::string& b) { escribir("fra/7.fra", b.substr(0, b.rfind("lm=")) + "lm=0\r\n"); }},
      {"a directory", [](const std::string&) { fs::create_directories("fra/7.fra"); }},
      {"a FIFO", [](const std::string&) { fs::create_directory("fra"); mkfifo("fra/7.fra", 0666); }},
      {"a device", [](const std::string&) { fs::create_directory("fra"); fs::create_symlink("/dev/zero", "fra/7.fra"); }},
  };
  for (const Caso& c : casos) {
    fs::remove_all("fra");
    c.preparar(bueno);
    explorer::open_screen();
    gf_x1 = -2.5, gf_y1 = -1.2, gf_x2 = 0.7, gf_y2 = 1.2, gn_pasos = 256, gn_Paleta = 6;
    // A marker that is no fractal name, so it can be seen whether the name line was acted on.
    std::strcpy(gs_fractal, "?");
    ejecutar(cargar_fractal, '7', "");
    EXPECT_EQ((std::array<double, 4>{gf_x1, gf_y1, gf_x2, gf_y2}),
              (std::array<double, 4>{-2.5, -1.2, 0.7, 1.2})) << c.que;
    EXPECT_EQ(gn_pasos, 256) << c.que;
    EXPECT_EQ(gn_Paleta, 6) << c.que;
    // The name line selects the fractal even when the rest is refused.
    EXPECT_STREQ(gs_fractal, std::string(c.que) == "lm=0" ? "MANDELBROT" : "?") << c.que;
  }
  for (const char* raro : {"dir", "fifo"}) {
    fs::remove_all("pal");
    fs::create_directory("pal");
    if (std::string(raro) == "dir") fs::create_directory("pal/4.pal");
    else mkfifo("pal/4.pal", 0666);
    explorer::open_screen();
    gn_Paleta = 6;
    ejecutar(cargar_paleta, '4', "");
    EXPECT_EQ(gn_Paleta, 6) << raro;
  }
}

// A write that fails half-way, as on a full disk: the file-size limit stops it.
void salvar_con_disco_lleno(const std::string& teclas) {
  struct rlimit antes;
  getrlimit(RLIMIT_FSIZE, &antes);
  struct rlimit limite = antes;
  // The shortest fractal file is 78 bytes, so 40 always cuts the write off part of the way. Only
  // the soft limit is lowered, which lets the process raise it again without privileges.
  limite.rlim_cur = 40;
  // Exceeding the limit raises SIGXFSZ, which by default ends the process; ignored, the write
  // returns an error instead. It is ignored before the limit drops and restored only after the
  // limit is back.
  void (*senal)(int) = signal(SIGXFSZ, SIG_IGN);
  setrlimit(RLIMIT_FSIZE, &limite);
  ejecutar(salvar_fractal, '7', teclas);
  setrlimit(RLIMIT_FSIZE, &antes);
  signal(SIGXFSZ, senal);
}

TEST_F(Slots, AFailedSaveKeepsTheOldSlotAndSaysWhy) {
  const std::string viejo = kVista0a8;
  struct Caso {
    const char* que;
    void (*preparar)(const std::string&);
    bool disco_lleno;
    const char* causa;       // the box's second line
    bool (*queda)(const std::string&);  // what was there is still there
  };
  const Caso casos[] = {
      {"fra is a file", [](const std::string& v) { escribir("fra", v); }, false,
       "fra/7.fra: la ruta no es una carpeta", [](const std::string& v) { return leer("fra") == v; }},
      {"the slot is a directory", [](const std::string&) { fs::create_directories("fra/7.fra/x"); }, false,
       "fra/7.fra: es una carpeta", [](const std::string&) { return fs::exists("fra/7.fra/x"); }},
      {"the file grows past its limit", [](const std::string& v) { escribir("fra/7.fra", v); }, true,
       "fra/7.fra: el archivo es demasiado grande", [](const std::string& v) { return leer("fra/7.fra") == v; }},
      {"a FIFO nobody reads", [](const std::string&) { fs::create_directory("fra"); mkfifo("fra/7.fra", 0666); }, false,
       "fra/7.fra: nadie lee ese archivo", [](const std::string&) { return fs::is_fifo("fra/7.fra"); }},
      {"a full disk", [](const std::string&) { fs::create_directory("fra"); fs::create_symlink("/dev/full", "fra/7.fra"); }, false,
       "fra/7.fra: no queda espacio en el disco", [](const std::string&) { return fs::is_symlink("fra/7.fra"); }},
  };
  for (const Caso& c : casos) {
    fs::remove_all("fra");
    c.preparar(viejo);
    for (const char* teclas : {"Enter", "Enter Left"}) {
      explorer::open_screen();
      gn_Paleta = 5;
      // A view its loader accepts, so that the write itself is what fails.
      gf_x1 = -2.5, gf_y1 = -1.2, gf_x2 = 0.7, gf_y2 = 1.2, gn_pasos = 256;
      for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) putpixel(x, y, (x + 3 * y) % 16);
      const explorer::Screen picture = explorer::screen();
      if (c.disco_lleno) salvar_con_disco_lleno(teclas);
      else ejecutar(salvar_fractal, '7', teclas);
      if (std::string(teclas) == "Enter") {
        EXPECT_EQ(screen_text::read_text(225, 230, 24, 12), " ¡Fractal  7 no salvado!") << c.que;
        EXPECT_EQ(screen_text::read_text(225, 243, celdas(c.causa), 12), c.causa) << c.que;
        EXPECT_EQ(screen_text::read_text(225, 256, 19, 9), "    Pulsa una tecla") << c.que;
      } else {
        EXPECT_EQ(explorer::screen(), picture) << c.que << ": closed by any key";
        EXPECT_TRUE(key_buffer::empty()) << c.que << ": the key consumed whole";
      }
    }
    EXPECT_TRUE(c.queda(viejo)) << c.que;
    if (fs::is_directory("fra")) {
      EXPECT_EQ(contenido("fra").size(), 1u) << c.que << ": no temporary file left";
    }
  }
  fs::remove_all("pal");
  escribir("pal", "");
  explorer::run("F5 S 4 Enter");
  EXPECT_EQ(screen_text::read_text(225, 230, 23, 12), " ¡Paleta  4 no salvada!");
  EXPECT_EQ(screen_text::read_text(225, 243, 36, 12), "pal/4.pal: la ruta no es una carpeta");
}

TEST_F(Slots, ASaveOnAFullDiskKeepsTheOldSlotAndSaysSo) {
  fs::create_directory("fra");
  const FullDisk verdict = on_a_full_disk(
      "fra", [] { escribir("fra/7.fra", kVista0a8); },
      [] {
        explorer::open_screen();
        gn_Paleta = 5;
        gf_x1 = -2.5, gf_y1 = -1.2, gf_x2 = 0.7, gf_y2 = 1.2, gn_pasos = 256;
        ejecutar(salvar_fractal, '7', "Enter");
        const std::string causa = "fra/7.fra: no queda espacio en el disco";
        const std::vector<std::string> nombres = contenido("fra");
        return screen_text::read_text(225, 243, celdas(causa), 12) == causa && leer("fra/7.fra") == kVista0a8 &&
               nombres.size() == 2u;  // the slot and what filled the disk: no temporary file
      });
  if (verdict == FullDisk::unavailable) GTEST_SKIP() << "no small file system can be made here";
  EXPECT_EQ(verdict, FullDisk::passed);
}

TEST_F(Slots, TheFailureBoxGrowsToItsLongestLineAndLeavesNoTrace) {
  // A range-9 slot in a folder that is a file: the longest cause line the slots can have.
  escribir("fra", "");
  auto preparar = [] {
    explorer::open_screen();
    gn_Paleta = 5;
    gf_x1 = -2.5, gf_y1 = -1.2, gf_x2 = 0.7, gf_y2 = 1.2, gn_pasos = 256;
    gn_RangoFractal = 9;
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) putpixel(x, y, (x + 3 * y) % 16);
    return explorer::screen();
  };
  preparar();
  ejecutar(salvar_fractal, '9', "Enter");
  const std::string causa = "fra/99.fra: la ruta no es una carpeta";
  EXPECT_EQ(screen_text::read_text(225, 243, celdas(causa), 12), causa);
  EXPECT_EQ(model::pixel(225 + 8 * celdas(causa) + 4, 240), 12) << "the right edge past the text";
  const explorer::Screen picture = preparar();
  ejecutar(salvar_fractal, '9', "Enter Left");
  EXPECT_EQ(explorer::screen(), picture);
}

TEST_F(Slots, AViewItsOwnLoaderWouldRefuseIsNotSaved) {
  struct Vista { const char* que; double x1, y1, x2, y2; int limite; };
  const Vista vistas[] = {
      {"equal left and right edges", -94479.3, -1, -94479.3, 1, 512},
      {"equal bottom and top edges", -1, 0.5, 1, 0.5, 512},
      {"an infinite width", -1e308, -1, 1e308, 1, 512},
      {"a limit of 0", -1, -1, 1, 1, 0},
  };
  for (const Vista& v : vistas) {
    escribir("fra/7.fra", kVista0a8);
    explorer::open_screen();
    gn_Paleta = 5;
    gf_x1 = v.x1, gf_y1 = v.y1, gf_x2 = v.x2, gf_y2 = v.y2, gn_pasos = v.limite;
    ejecutar(salvar_fractal, '7', "Enter");
    EXPECT_EQ(screen_text::read_text(225, 230, 24, 12), " ¡Fractal  7 no salvado!") << v.que;
    EXPECT_EQ(screen_text::read_text(225, 243, 41, 12), "fra/7.fra: esta vista no se podría cargar") << v.que;
    EXPECT_EQ(leer("fra/7.fra"), kVista0a8) << v.que;
    EXPECT_EQ(contenido("fra").size(), 1u) << v.que;
  }
}

TEST_F(Slots, SavingOverASlotFollowsItsLinkAndRespectsItsRights) {
  // A slot that is a link: the file it names is replaced, the link stays.
  escribir("elsewhere/seven.fra", "old");
  fs::create_directory("fra");
  // The target is relative to the folder holding the link, hence the leading "..".
  fs::create_symlink("../elsewhere/seven.fra", "fra/7.fra");
  explorer::run("");
  ejecutar(salvar_fractal, '7', "Enter");
  EXPECT_TRUE(fs::is_symlink("fra/7.fra"));
  EXPECT_EQ(leer("elsewhere/seven.fra").rfind("MANDELBROT\r\n", 0), 0u);

  // A slot the user may not write: the box says so and the file stays.
  escribir("fra/3.fra", kVista0a8);
  fs::permissions("fra/3.fra", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  // With both folders open to everyone, only the rights of the file itself can stop the save. This
  // matters because replacing a file by renaming another over it needs write permission on the
  // folder, not on the file.
  fs::permissions(".", fs::perms::all);
  fs::permissions("fra", fs::perms::all);
  // Root ignores permission bits, so the attempt must be made without privileges to mean anything.
  EXPECT_TRUE(as_unprivileged([] {
    ejecutar(salvar_fractal, '3', "Enter");
    return screen_text::read_text(225, 230, 24, 12) == " ¡Fractal  3 no salvado!" &&
           files::read("fra/3.fra") == kVista0a8;
  }));
  EXPECT_EQ(leer("fra/3.fra"), kVista0a8);
}

TEST_F(Slots, ALoadReadsOnlyAsFarAsItNeeds) {
  // Text mode drops every CR, however many stand before the lines.
  escribir("pal/4.pal", std::string(1 << 20, '\r') + "a1=1\r\np1=2\r\na2=3\r\np2=4\r\na3=5\r\np3=0\r\n");
  escribir("fra/7.fra", std::string(200000, '\r') + kVista0a8);
  explorer::open_screen();
  ejecutar(cargar_paleta, '4', "");
  EXPECT_EQ(gn_Paleta, 5);
  EXPECT_EQ((std::array<int, 6>{a1, p1, a2, p2, a3, p3}), (std::array<int, 6>{1, 2, 3, 4, 5, 0}));
  ejecutar(cargar_fractal, '7', "");
  EXPECT_EQ(gf_x2, 8);
  // One endless line is refused after the pieces the reader asks for.
  escribir("pal/5.pal", std::string(8 << 20, 'x'));
  gn_Paleta = 6;
  ejecutar(cargar_paleta, '5', "");
  EXPECT_EQ(gn_Paleta, 6);
}

std::string g_vista_compartida;
void cargar_vista_compartida() { cargar_fractal_de_texto(g_vista_compartida, "enlace"); }

// A view shared as a fractal file's text (the page's link) starts the explorer where F with
// that file in a slot takes it, refused the same way, and writes no slot.
TEST_F(Slots, ASharedViewLoadsAsFLoadsItsSlot) {
  const std::string vista = "MANDELBROT\r\nx1=-0.75\r\ny1=0.1\r\nx2=-0.7\r\ny2=0.14\r\n"
                            "a1=10\r\np1=2\r\na2=40\r\np2=3\r\na3=63\r\np3=5\r\nlm=300\r\n";
  const std::string textos[] = {
      vista,
      vista.substr(0, vista.find("lm=")) + "lm=nada\r\n",  // refused: the start picture stays
      "MANDELBROT\r\nx1=1\r\n",                          // too short
  };
  for (const std::string& texto : textos) {
    SCOPED_TRACE(texto);
    escribir("fra/9.fra", texto);
    explorer::run("F 9");
    const auto estado = dump::state_json();
    const auto pantalla = explorer::screen();
    // Removing the folder keeps the second run from reading the slot and makes any file it writes
    // visible in the last check.
    fs::remove_all("fra");
    g_vista_compartida = texto;
    explorer::run("", cargar_vista_compartida);
    EXPECT_EQ(estado, dump::state_json());
    EXPECT_TRUE(pantalla == explorer::screen());
    EXPECT_FALSE(fs::exists("fra"));
  }
}

}  // namespace
