#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "captura.h"
#include "decoded_png.h"
#include "explorer.h"
#include "files.h"
#include "globales.h"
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

TEST(Capture, AFailureSaysWhyAndLeavesNothing) {
  const auto before = std::filesystem::current_path();
  {
    files::TempDir gone;
    std::filesystem::current_path(gone.path());
    std::filesystem::remove(gone.path());
    std::string name, error;
    EXPECT_FALSE(captura::guardar_pantalla(name, error));
    EXPECT_NE(error.find("cardiolux-0001.png"), std::string::npos) << error;
    EXPECT_EQ(captura::guardar_para_titulo(),
              "no se pudo guardar la captura: cardiolux-0001.png: la carpeta no existe")
        << "every word of it in Spanish";
    std::filesystem::current_path(before);
  }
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

TEST(Capture, AFolderThatCannotBeMadeSaysWhy) {
  files::TempDir dir;
  files::write(dir / "file", "x");
  CaptureFolder set(dir / "file/sub");
  std::string name, error;
  EXPECT_FALSE(captura::guardar_pantalla(name, error));
  EXPECT_EQ(error, (dir / "file/sub") + ": la ruta no es una carpeta");
}

}  // namespace
