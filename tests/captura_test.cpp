// The screen capture: what it saves, where, what a failure says, and the capture key of a key
// script.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "backend.h"
#include "captura.h"
#include "clave_vista.h"
#include "decoded_png.h"
#include "explorer.h"
#include "files.h"
#include "globales.h"
#include "headless.h"
#include "same_bits.h"
#include "slots.h"

namespace {

TEST(Capture, SavesTheScreenAsShownWithTheViewUnderTheNextFreeName) {
  files::InTempDir dir;
  explorer::run("F5 Z Right PgUp Enter");
  const explorer::Screen screen = explorer::screen();
  const auto palette = model::state().palette;
  const ValoresFractal view = fractal_actual();

  std::string name, error;
  ASSERT_TRUE(captura::guardar_pantalla(name, error)) << error;
  EXPECT_EQ(name, "cardiolux-0001.png");
  ASSERT_TRUE(captura::guardar_pantalla(name, error)) << error;
  EXPECT_EQ(name, "cardiolux-0002.png");
  EXPECT_EQ(explorer::screen(), screen) << "nothing on screen changes";

  DecodedPng png;
  ASSERT_TRUE(read_png(name, png));
  ASSERT_EQ(png.width, 640u);
  ASSERT_EQ(png.height, 480u);
  ASSERT_EQ(png.color_type, PNG_COLOR_TYPE_PALETTE);
  ASSERT_EQ(png.bit_depth, 4) << "16 entries in 4 bits";
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      const model::Rgb6 c = palette[screen[y * 640 + x]];
      const uint8_t* got = &png.rows[y][x * 3];
      ASSERT_EQ(got[0], model::expand6(c.r)) << x << "," << y;
      ASSERT_EQ(got[1], model::expand6(c.g));
      ASSERT_EQ(got[2], model::expand6(c.b));
    }

  ValoresFractal stored;
  ASSERT_TRUE(leer_fractal(png.text[captura::kClaveVista], stored));
  EXPECT_STREQ(stored.nombre, "MANDELBROT");
  EXPECT_TRUE(same_bits(stored.x1, view.x1) && same_bits(stored.y1, view.y1) &&
              same_bits(stored.x2, view.x2) && same_bits(stored.y2, view.y2));
  EXPECT_EQ(stored.limite, 512);
  EXPECT_EQ(stored.paleta.a1, a1);
  EXPECT_EQ(stored.paleta.p3, p3);
}

// Resets the capture folder to the working directory however the test ends.
struct CaptureFolder {
  explicit CaptureFolder(const std::string& folder) { captura::fijar_carpeta(folder); }
  ~CaptureFolder() { captura::fijar_carpeta(""); }
};

TEST(Capture, GoesToTheFolderSetForItCreatingItWhenMissing) {
  files::InTempDir work;
  files::TempDir pictures;
  explorer::run("F5");
  const std::string folder = pictures / "a/b";
  CaptureFolder set(folder + "/");
  EXPECT_EQ(captura::carpeta(), folder) << "a trailing slash is dropped";

  std::string name, error;
  ASSERT_TRUE(captura::guardar_pantalla(name, error)) << error;
  EXPECT_EQ(name, folder + "/cardiolux-0001.png");
  EXPECT_TRUE(std::filesystem::is_regular_file(name));
  EXPECT_FALSE(std::filesystem::exists(work.path() / "cardiolux-0001.png"));
  EXPECT_EQ(captura::guardar_para_titulo(), "captura guardada en " + folder + "/cardiolux-0002.png");

  std::filesystem::remove_all(pictures.path() / "a");
  ASSERT_TRUE(captura::guardar_pantalla(name, error)) << "made again: " << error;
  EXPECT_EQ(name, folder + "/cardiolux-0001.png");

  captura::fijar_carpeta("");
  ASSERT_TRUE(captura::guardar_pantalla(name, error)) << error;
  EXPECT_EQ(name, "cardiolux-0001.png") << "back in the working directory";
}

// No file of this process may grow while it lives: a write fails with EFBIG, as on a disk
// where a quota or a size limit stops the file, instead of raising SIGXFSZ.
class NoFileMayGrow {
 public:
  NoFileMayGrow() : handler_(std::signal(SIGXFSZ, SIG_IGN)) {
    getrlimit(RLIMIT_FSIZE, &before_);
    rlimit none = before_;
    none.rlim_cur = 0;
    setrlimit(RLIMIT_FSIZE, &none);
  }
  ~NoFileMayGrow() {
    setrlimit(RLIMIT_FSIZE, &before_);
    std::signal(SIGXFSZ, handler_);
  }

 private:
  rlimit before_{};
  void (*handler_)(int);
};

// Every path that lets a capture fail: the title gives the reason of the call that failed, in
// the program's Spanish, and the capture leaves nothing behind.
TEST(Capture, AFailureSaysWhyAndLeavesNothing) {
  struct Case {
    const char* what;
    const char* folder;     // the capture folder, in a fresh working directory
    bool remove_directory;  // the working directory is removed under the program
    bool no_file_may_grow;  // the PNG writer's writes fail
    const char* error;
  };
  const Case cases[] = {
      {"the name cannot be reserved", "", true, false, "cardiolux-0001.png: la carpeta no existe"},
      {"the folder cannot be made", "file/sub", false, false, "file/sub: la ruta no es una carpeta"},
      {"the writer fails", "", false, true, "cardiolux-0001.png: el archivo es demasiado grande"},
  };
  explorer::run("F5");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    files::InTempDir dir;
    files::write(dir.path() / "file", "x");
    CaptureFolder set(c.folder);
    if (c.remove_directory) std::filesystem::remove_all(dir.path());
    std::string name, error, title;
    bool saved;
    {
      std::unique_ptr<NoFileMayGrow> limit(c.no_file_may_grow ? new NoFileMayGrow : nullptr);
      saved = captura::guardar_pantalla(name, error);
      title = captura::guardar_para_titulo();
    }
    EXPECT_FALSE(saved);
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(title, std::string("no se pudo guardar la captura: ") + c.error)
        << "every word of it in Spanish";
    if (c.remove_directory) continue;
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path()))
      left.push_back(std::filesystem::relative(e.path(), dir.path()).string());
    EXPECT_EQ(left, std::vector<std::string>{"file"}) << "neither the name nor a temporary file";
  }
}

// Sets the capture handler the explorer's window has, and takes it away however the test ends.
struct CaptureKey {
  CaptureKey() { backend::set_capture_handler(captura::guardar_para_titulo); }
  ~CaptureKey() { backend::set_capture_handler(nullptr); }
};

TEST(Capture, TheCaptureKeyOfAKeyScriptCapturesWithoutReachingTheProgram) {
  files::InTempDir dir;
  explorer::run("");
  const explorer::Screen whole = explorer::screen();
  {
    CaptureKey key;
    // In the middle of the first picture, which goes on to its end: no key reached it.
    explorer::run("PrintScreen@100");
    EXPECT_EQ(explorer::screen(), whole);
    EXPECT_EQ(headless::last_title(), "captura guardada en cardiolux-0001.png");
    DecodedPng png;
    ASSERT_TRUE(read_png("cardiolux-0001.png", png));
    EXPECT_EQ(png.text.count(captura::kClaveVista), 1u);
    bool part_drawn = false;
    for (int y = 0; y < 480 && !part_drawn; ++y)
      for (int x = 0; x < 640 && !part_drawn; ++x) {
        const model::Rgb6 c = model::state().palette[whole[y * 640 + x]];
        part_drawn = png.rows[y][x * 3] != model::expand6(c.r) ||
                     png.rows[y][x * 3 + 1] != model::expand6(c.g) ||
                     png.rows[y][x * 3 + 2] != model::expand6(c.b);
      }
    EXPECT_TRUE(part_drawn) << "the capture shows the picture at the 100th column";

    explorer::run("Z Ctrl+F5 Ctrl+F5");
    EXPECT_EQ(gn_GrillaActiva, 1) << "Z came through";
    EXPECT_EQ(headless::last_title(), "captura guardada en cardiolux-0003.png");
    EXPECT_TRUE(std::filesystem::is_regular_file("cardiolux-0002.png"));
  }
  explorer::run("PrintScreen");
  EXPECT_EQ(headless::last_title(), "") << "no handler, no capture";
  EXPECT_FALSE(std::filesystem::exists("cardiolux-0004.png"));
}

}  // namespace
