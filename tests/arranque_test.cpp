/*
 * Checks the program's start-up in two layers. The first tests call functions that turn argument
 * words, environment values and a command's answer into options or paths, so they need no set-up.
 * The later ones run preparar, which changes the process itself, and share a fixture that puts it
 * back. There -1 means that the program goes on, while 0, 1 and 2 are exit statuses for printed
 * text, an unusable folder and a bad option.
 */
#include "arranque.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "captura.h"
#include "cardiolux_version.h"
#include "files.h"
#include "key_legend.h"

namespace {

using arranque::Accion;
using arranque::leer_opciones;

TEST(StartUp, WithNoOptionTheExplorerKeepsTheWorkingDirectory) {
  const arranque::Opciones o = leer_opciones({});
  EXPECT_EQ(o.accion, Accion::Explorar);
  EXPECT_FALSE(o.escritorio);
  EXPECT_EQ(o.carpeta, "");
}

TEST(StartUp, ReadsTheMenusOptionAndAFolder) {
  EXPECT_TRUE(leer_opciones({"--desktop"}).escritorio);
  EXPECT_EQ(leer_opciones({"--dir", "slots"}).carpeta, "slots");
  EXPECT_EQ(leer_opciones({"--dir=a b"}).carpeta, "a b");
  const arranque::Opciones both = leer_opciones({"--desktop", "--dir", "x"});
  EXPECT_EQ(both.accion, Accion::Explorar);
  EXPECT_TRUE(both.escritorio);
  EXPECT_EQ(both.carpeta, "x");
}

// Reading stops at the help or version option: in the last case --bogus comes after --version and
// is not refused.
TEST(StartUp, HelpAndVersionWinOverEverythingBeforeThem) {
  EXPECT_EQ(leer_opciones({"--help"}).accion, Accion::Ayuda);
  EXPECT_EQ(leer_opciones({"-h"}).accion, Accion::Ayuda);
  EXPECT_EQ(leer_opciones({"--desktop", "--version"}).accion, Accion::Version);
  EXPECT_EQ(leer_opciones({"--version", "--bogus"}).accion, Accion::Version);
}

TEST(StartUp, RefusesWhatItDoesNotKnowInOneLine) {
  const arranque::Opciones unknown = leer_opciones({"--bogus"});
  EXPECT_EQ(unknown.accion, Accion::Error);
  EXPECT_EQ(unknown.error, "unknown option '--bogus' (see --help)");
  EXPECT_EQ(leer_opciones({"fra/7.fra"}).error, "unexpected argument 'fra/7.fra' (see --help)");
  EXPECT_EQ(leer_opciones({"--dir"}).error, "option --dir needs a folder");
  // Both spellings refuse an empty folder, so an empty carpeta can stand for no --dir at all.
  EXPECT_EQ(leer_opciones({"--dir="}).accion, Accion::Error);
  EXPECT_EQ(leer_opciones({"--dir", ""}).accion, Accion::Error);
}

// An empty or relative value counts as unset; a path such as "data" would otherwise depend on the
// directory the program was started from.
TEST(StartUp, TheSlotsFolderFollowsXdgDataHomeOnlyWhenItIsAbsolute) {
  EXPECT_EQ(arranque::carpeta_datos("/data", "/home/u"), "/data/cardiolux");
  EXPECT_EQ(arranque::carpeta_datos(nullptr, "/home/u"), "/home/u/.local/share/cardiolux");
  EXPECT_EQ(arranque::carpeta_datos("", "/home/u"), "/home/u/.local/share/cardiolux");
  EXPECT_EQ(arranque::carpeta_datos("data", "/home/u"), "/home/u/.local/share/cardiolux");
}

TEST(StartUp, CapturesGoWhereXdgUserDirSaysElseToPictures) {
  // The answer ends in a newline, as a command prints it, and the newline must not become part of
  // the path.
  EXPECT_EQ(arranque::carpeta_imagenes("/home/u/Imágenes\n", "/home/u"), "/home/u/Imágenes");
  EXPECT_EQ(arranque::carpeta_imagenes("", "/home/u"), "/home/u/Pictures");
  EXPECT_EQ(arranque::carpeta_imagenes("Imágenes\n", "/home/u"), "/home/u/Pictures");
  // Two lines are not one path, so this answer is dropped although both lines are absolute.
  EXPECT_EQ(arranque::carpeta_imagenes("/a\n/b\n", "/home/u"), "/home/u/Pictures");
  EXPECT_EQ(arranque::carpeta_imagenes("/home/u\n", "/home/u"), "/home/u/Pictures")
      << "the answer when no pictures folder is configured";
}

// Runs preparar with these arguments, then puts back the working directory, the capture
// folder and the environment.
class Prepared : public ::testing::Test {
 protected:
  // This body runs before the members are destroyed, so the process has left dir_ by the time dir_
  // goes.
  ~Prepared() override {
    std::filesystem::current_path(before_);
    captura::fijar_carpeta("");
    // Entries are replayed in the order they were saved, so a test sets each name once.
    for (const auto& [name, value] : saved_)
      value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str());
  }
  // Copies the old value before setenv, which may invalidate what getenv returned. nullopt marks a
  // name that was unset, as opposed to empty, so that the destructor removes it again.
  void set_env(const std::string& name, const std::string& value) {
    const char* old = getenv(name.c_str());
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    setenv(name.c_str(), value.c_str(), 1);
  }
  // Builds what main would receive: the program's name first, and at the end a null pointer that
  // argc does not count. The name goes in before the pointers are taken, because inserting moves
  // the strings they point to.
  int prepare(std::vector<std::string> args) {
    args.insert(args.begin(), "cardiolux");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return arranque::preparar(static_cast<int>(args.size()), argv.data());
  }

  files::TempDir dir_;
  std::filesystem::path before_ = std::filesystem::current_path();
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(Prepared, HelpAndVersionPrintAndEndWithZero) {
  testing::internal::CaptureStdout();
  EXPECT_EQ(prepare({"--version"}), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "cardiolux " CARDIOLUX_VERSION "\n");
  testing::internal::CaptureStdout();
  EXPECT_EQ(prepare({"--help"}), 0);
  const std::string help = testing::internal::GetCapturedStdout();
  // Searching backwards from position 0 can match there alone, so this asks whether the text
  // starts this way.
  EXPECT_EQ(help.rfind("usage: cardiolux ", 0), 0u);
  EXPECT_NE(help.find(std::string(key_legend::kKeyName) + " shows the legend"), std::string::npos);  // the legend key
  EXPECT_NE(help.find("man cardiolux"), std::string::npos);
  EXPECT_EQ(std::filesystem::current_path(), before_);
}

TEST_F(Prepared, AnUnknownOptionEndsWithTwoAndOneLine) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(prepare({"--bogus"}), 2);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "cardiolux: unknown option '--bogus' (see --help)\n");
}

TEST_F(Prepared, WithNoOptionNothingMoves) {
  EXPECT_EQ(prepare({}), -1);
  EXPECT_EQ(std::filesystem::current_path(), before_);
  EXPECT_EQ(captura::carpeta(), "");
}

TEST_F(Prepared, AFolderIsMadeAndHoldsTheSlotsAndTheCaptures) {
  const std::string folder = dir_ / "new/slots";
  EXPECT_EQ(prepare({"--dir", folder}), -1);
  EXPECT_EQ(std::filesystem::current_path(), folder);
  EXPECT_EQ(captura::carpeta(), "") << "captures in the working directory, which is the folder";
}

TEST_F(Prepared, AFolderThatCannotBeMadeEndsWithOne) {
  files::write(dir_ / "file", "x");
  testing::internal::CaptureStderr();
  EXPECT_EQ(prepare({"--dir", dir_ / "file"}), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "cardiolux: no se pudo usar la carpeta " + (dir_ / "file") + ": la ruta no es una carpeta\n");
  EXPECT_EQ(std::filesystem::current_path(), before_);
}

TEST_F(Prepared, FromTheMenuTheSlotsGoToThePerUserFolderAndCapturesToPictures) {
  set_env("HOME", dir_ / "home");
  set_env("XDG_DATA_HOME", dir_ / "data/share");
  set_env("XDG_CONFIG_HOME", dir_ / "config");
  // Written before preparar runs, since the answer is asked for during that call, with HOME
  // already pointing into dir_.
  files::write(dir_ / "config/user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/Imágenes\"\n");
  EXPECT_EQ(prepare({"--desktop"}), -1);
  EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(dir_ / "data/share/cardiolux"));
  // xdg-user-dir answers from the configuration above when it is installed.
  const bool asked = std::system("command -v xdg-user-dir >/dev/null 2>&1") == 0;
  EXPECT_EQ(captura::carpeta(), dir_ / (asked ? "home/Imágenes" : "home/Pictures"));
}

TEST_F(Prepared, FromTheMenuWithoutXdgDataHomeTheFolderIsUnderHome) {
  set_env("HOME", dir_ / "home");
  set_env("XDG_DATA_HOME", "");
  EXPECT_EQ(prepare({"--desktop"}), -1);
  EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(dir_ / "home/.local/share/cardiolux"));
}

}  // namespace
