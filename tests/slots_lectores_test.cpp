/*
 * Tests the parsers and writers of slot files directly on strings, without the explorer or a disk
 * slot. Two valid texts serve as the base; most cases change one piece of them with cambiar and
 * state whether the result is still accepted and what it then holds. Further tests cover number
 * conversion, the exact bytes written, the line-reading helpers, and a stored set of inputs run
 * through the same oracles the fuzzers use.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "../fuzz/slot_oracles.h"
#include "contenido_slot.h"
#include "exstr.h"
#include "fractal.h"
#include "same_bits.h"

namespace {

// Five of the six values differ from each other and all lie within range, so most mix-ups between
// keys change the result.
const std::string kPaleta = "a1=1\r\np1=2\r\na2=3\r\np2=4\r\na3=5\r\np3=0\r\n";
// The palette lines are embedded unchanged, so the same edit, such as replacing p1=2, works on
// both base texts.
const std::string kFractal =
    "MANDELBROT\r\nx1=-2\r\ny1=-1\r\nx2=1\r\ny2=1\r\n" + kPaleta + "lm=300\r\n";

// Replaces the first match only. If the text to replace is absent the test fails, so a mistyped
// case cannot quietly run on the unmodified base file.
std::string cambiar(std::string s, const std::string& de, const std::string& a) {
  const auto i = s.find(de);
  EXPECT_NE(i, std::string::npos) << de;
  return i == std::string::npos ? s : s.replace(i, de.size(), a);
}

std::string sin_cr(const std::string& s) { return slot_oracles::sin_cr(s); }

enum Lector { P, F };  // palette file, fractal file

struct Caso {
  const char* que;
  Lector lector;
  std::string bytes;
  bool acepta;
  int p1 = 2;  // what an accepted file holds for p1; everything else as in the base files
};

// Numbers keep their low 16 bits as a signed value before the range check: 65537 becomes 1 and
// passes, 65600 becomes 64 and exceeds 63, 32768 becomes -32768, and 65836 becomes 300. Lines may
// come in any order, but each key must appear exactly once, and reading stops after the sixth
// palette line or the twelfth fractal line.
TEST(LectoresSlot, AcceptAndRefuseLikeTheDosReader) {
  // Palette lines are read in pieces of at most 14 characters, fractal lines in pieces of 44.
  // "a1=0000000001" plus LF is 14 and fits; one more digit leaves the LF behind as an empty piece,
  // which is refused. In the same way 4 + 10 spaces and 5 + 39 spaces fill a piece exactly, so the
  // next key starts a new one. The literal "\x1A" stands apart from "a3=5" because a and 3 would
  // otherwise be read as more hex digits.
  const Caso casos[] = {
      {"palette as written", P, kPaleta, true},
      {"LF line ends", P, sin_cr(kPaleta), true},
      {"no line end at the end", P, kPaleta.substr(0, kPaleta.size() - 2), true},
      {"another order", P, "p3=0\na3=5\np2=4\na2=3\np1=2\na1=1\n", true},
      {"upper-case keys", P, "A1=1\nP1=2\nA2=3\nP2=4\nA3=5\nP3=0\n", true},
      {"a seventh line is not read", P, kPaleta + "a1=99 whatever\r\n", true},
      {"p1= 3", P, cambiar(kPaleta, "p1=2", "p1= 3"), true, 3},
      {"trailing text after the number", P, cambiar(kPaleta, "p1=2", "p1=+3 pasos"), true, 3},
      {"no digits give 0", P, cambiar(kPaleta, "p1=2", "p1=x"), true, 0},
      {"low 16 bits: 65537 is 1", P, cambiar(kPaleta, "a1=1", "a1=65537"), true},
      {"low 16 bits: 65600 is 64", P, cambiar(kPaleta, "a1=1", "a1=65600"), false},
      {"a CR inside a line is dropped", P, cambiar(kPaleta, "p1=2", "p\r1=\r3"), true, 3},
      {"14 characters with the LF fit", P, cambiar(kPaleta, "a1=1\r", "a1=0000000001"), true},
      {"15 leave an empty piece", P, cambiar(kPaleta, "a1=1\r", "a1=00000000001"), false},
      {"a long line read in two pieces", P,
       cambiar(kPaleta, "a1=1\r\np1=2", "a1=1          p1=2"), true},
      {"space before the equals sign", P, cambiar(kPaleta, "p1=2", "p1 =2"), false},
      {"empty line among the six", P, cambiar(kPaleta, "a2=3", "\na2=3"), false},
      {"unknown key", P, cambiar(kPaleta, "p1=2", "c1=5"), false},
      {"repeated key", P, cambiar(kPaleta, "p1=2", "a1=1"), false},
      {"a1=64", P, cambiar(kPaleta, "a1=1", "a1=64"), false},
      {"a2=-1", P, cambiar(kPaleta, "a2=3", "a2=-1"), false},
      {"a3=64", P, cambiar(kPaleta, "a3=5", "a3=64"), false},
      {"p1=-1", P, cambiar(kPaleta, "p1=2", "p1=-1"), false},
      {"p2=6", P, cambiar(kPaleta, "p2=4", "p2=6"), false},
      {"p3=6", P, cambiar(kPaleta, "p3=0", "p3=6"), false},
      {"0x1A ends the file", P, cambiar(kPaleta, "a3=5", "\x1A" "a3=5"), false},
      {"five lines", P, kPaleta.substr(0, kPaleta.rfind("p3")), false},
      {"empty file", P, "", false},

      {"fractal as written", F, kFractal, true},
      {"LF line ends", F, sin_cr(kFractal), true},
      {"no line end at the end", F, kFractal.substr(0, kFractal.size() - 2), true},
      {"another order", F,
       "MANDELBROT\nlm=300\np3=0\na3=5\np2=4\na2=3\np1=2\na1=1\ny2=1\nx2=1\ny1=-1\nx1=-2\n", true},
      {"upper-case keys", F,
       "MANDELBROT\nX1=-2\nY1=-1\nX2=1\nY2=1\nA1=1\nP1=2\nA2=3\nP2=4\nA3=5\nP3=0\nLM=300\n", true},
      {"a thirteenth line is not read", F, kFractal + "x1=zz\r\n", true},
      {"lower-case name", F, cambiar(kFractal, "MANDELBROT", "mandelbrot"), true},
      {"another name", F, cambiar(kFractal, "MANDELBROT", "JULIA"), false},
      {"name with a trailing space", F, cambiar(kFractal, "MANDELBROT", "MANDELBROT "), false},
      {"no name line", F, "", false},
      {"p1= 3", F, cambiar(kFractal, "p1=2", "p1= 3"), true, 3},
      {"space before the equals sign", F, cambiar(kFractal, "y1=-1", "y1 =-1"), false},
      {"empty line", F, cambiar(kFractal, "x2=1", "\nx2=1"), false},
      {"unknown key", F, cambiar(kFractal, "y1=-1", "z1=-1"), false},
      {"repeated key", F, cambiar(kFractal, "y1=-1", "x1=-1"), false},
      {"a1=64", F, cambiar(kFractal, "a1=1", "a1=64"), false},
      {"p1=6", F, cambiar(kFractal, "p1=2", "p1=6"), false},
      {"a2=-1", F, cambiar(kFractal, "a2=3", "a2=-1"), false},
      {"p2=6", F, cambiar(kFractal, "p2=4", "p2=6"), false},
      {"a3=64", F, cambiar(kFractal, "a3=5", "a3=64"), false},
      {"p3=-1", F, cambiar(kFractal, "p3=0", "p3=-1"), false},
      {"lm=0", F, cambiar(kFractal, "lm=300", "lm=0"), false},
      {"lm=32768 is -32768", F, cambiar(kFractal, "lm=300", "lm=32768"), false},
      {"lm=65836 is 300", F, cambiar(kFractal, "lm=300", "lm=65836"), true},
      {"x1 equal to x2", F, cambiar(kFractal, "x1=-2", "x1=1"), false},
      {"y1 above y2", F, cambiar(kFractal, "y1=-1", "y1=2"), false},
      {"an infinite edge", F, cambiar(kFractal, "x1=-2", "x1=-1e999"), false},
      {"an infinite top edge", F, cambiar(kFractal, "y2=1", "y2=1e999"), false},
      {"an infinite width", F, cambiar(cambiar(kFractal, "x1=-2", "x1=-1e308"), "x2=1", "x2=1e308"),
       false},
      {"a CR inside a line is dropped", F, cambiar(kFractal, "x2=1", "x\r2=\r1"), true},
      {"0x1A ends the file", F, cambiar(kFractal, "lm=300", "\x1Alm=300"), false},
      {"a long line read in two pieces", F,
       cambiar(kFractal, "x1=-2\r\ny1=-1", "x1=-2" + std::string(39, ' ') + "y1=-1"), true},
      {"a value longer than the buffer", F,
       cambiar(kFractal, "x1=-2", "x1=-2." + std::string(38, '0')), false},
  };
  for (const Caso& c : casos) {
    // The accepted variants may differ from the base file in p1 alone, so one expected value per
    // case is enough.
    const ValoresPaleta base{1, c.p1, 3, 4, 5, 0};
    if (c.lector == P) {
      ValoresPaleta v;
      ASSERT_EQ(leer_paleta(c.bytes, v), c.acepta) << "palette: " << c.que;
      if (c.acepta) {
        EXPECT_TRUE(slot_oracles::misma_paleta(v, base)) << "palette: " << c.que;
      }
      continue;
    }
    ValoresFractal v;
    const bool acepta = leer_fractal(c.bytes, v);
    // A fractal counts as accepted when the reader takes its lines and the name is a known one.
    // The && keeps the name from being looked up for a file the reader has refused.
    ASSERT_EQ(acepta && SeleccionarFractal(v.nombre) == 1, c.acepta) << "fractal: " << c.que;
    if (!c.acepta) continue;
    EXPECT_TRUE(slot_oracles::misma_paleta(v.paleta, base)) << "fractal: " << c.que;
    EXPECT_EQ((std::array<double, 4>{v.x1, v.y1, v.x2, v.y2}),
              (std::array<double, 4>{-2, -1, 1, 1})) << "fractal: " << c.que;
    EXPECT_EQ(v.limite, 300) << "fractal: " << c.que;
  }
}

TEST(LectoresSlot, NumbersConvertAsC89Does) {
  struct Conversion {
    const char* texto;
    bool acepta;
    double x1 = 0;
  };
  // Parsing stops at the first character that does not fit, and no digits at all give 0. An
  // exponent without digits is dropped, so "1e+" is 1; "0x10" stops after the 0, and "inf" and
  // "nan" have no digits. A value too small becomes 0 and is accepted, while one too large is
  // infinite and refused.
  const Conversion conversiones[] = {
      {"16", true, 16},           {" \t\v-1.5", true, -1.5},  {"+.5", true, 0.5},
      {"5.", true, 5},            {".", true, 0},              {"-", true, 0},
      {"1e3", true, 1000},        {"1E-2", true, 0.01},        {"1e", true, 1},
      {"1e+", true, 1},           {"2e+x", true, 2},           {"12abc", true, 12},
      {"1,5", true, 1},           {"0.1", true, 0.1},          {"1e-999", true, 0},
      {"0x10", true, 0},          {"-0x1.8p1", true, -0.0},    {"inf", true, 0},
      {"-infinity", true, 0},     {"nan", true, 0},            {"NAN(1)", true, 0},
      {"1e999", false},           {"-1e999", false},
  };
  for (const Conversion& c : conversiones) {
    ValoresFractal v;
    // The right edge moves from 1 to 1e300 because x1 must stay below x2: inputs such as "5." or
    // "1e3" would otherwise be refused for their position and say nothing about the conversion.
    const std::string bytes = cambiar(cambiar(kFractal, "x1=-2", std::string("x1=") + c.texto),
                                      "x2=1", "x2=1e300");
    ASSERT_EQ(leer_fractal(bytes, v), c.acepta) << c.texto;
    if (c.acepta) {
      // Comparing bits tells -0.0 from 0.0, which the case "-0x1.8p1" depends on.
      EXPECT_TRUE(same_bits(v.x1, c.x1)) << c.texto << " gave " << v.x1;
    }
  }
}

TEST(LectoresSlot, WrittenBytes) {
  ValoresFractal v;
  std::snprintf(v.nombre, sizeof v.nombre, "MANDELBROT");
  v.x1 = -2.5, v.y1 = -1.2, v.x2 = 0.7, v.y2 = 1.2;
  // The order is a1, p1, a2, p2, a3, p3, the same as in the written lines. The six values differ,
  // so a swapped pair would show.
  v.paleta = {63, 5, 0, 1, 12, 3};
  v.limite = 10240;
  EXPECT_EQ(texto_fractal(v),
            "MANDELBROT\r\nx1=-2.5\r\ny1=-1.1999999999999999556\r\nx2=0.69999999999999995559\r\n"
            "y2=1.1999999999999999556\r\na1=63\r\np1=5\r\na2=0\r\np2=1\r\na3=12\r\np3=3\r\n"
            "lm=10240\r\n");
  EXPECT_EQ(texto_paleta(v.paleta), "a1=63\r\np1=5\r\na2=0\r\np2=1\r\na3=12\r\np3=3\r\n");
}

TEST(Exstr, FindRightAndLineReading) {
  struct Busqueda { const char* str; char car; int resultado, pos; };
  // The position is that of the last match: "a\nb\n" gives 3, not 1. Without a match it is the
  // length of the string, and the terminating zero can itself be found, at that same index.
  for (const Busqueda& c : {Busqueda{"a\nb\n", '\n', 1, 3}, Busqueda{"ab\nc", '\n', 1, 2},
                            Busqueda{"abc", '\n', 0, 3}, Busqueda{"abc", '\0', 1, 3},
                            Busqueda{"", 'x', 0, 0}}) {
    // Starts at a value no case expects, so a position left unset is noticed.
    int pos = -1;
    EXPECT_EQ(ex_strfindright(c.str, c.car, &pos), c.resultado) << c.str;
    EXPECT_EQ(pos, c.pos) << c.str;
  }
  const std::string bytes = "uno\r\ndos\x1Atres\n";
  TextoDos f(bytes);
  char sz[45];
  EXPECT_STREQ(ex_fgets(sz, sizeof sz, &f), "uno");
  // The byte 0x1A ends the text, so "dos" is returned though no line end follows it, and the next
  // call gives null without reaching "tres".
  EXPECT_STREQ(ex_fgets(sz, sizeof sz, &f), "dos");
  EXPECT_EQ(ex_fgets(sz, sizeof sz, &f), nullptr);
}

// Every input the fuzzers found worth keeping, replayed through the readers' invariants.
TEST(LectoresSlot, RegressionCorpus) {
  int vistos = 0;
  for (const char* lector : {"paleta", "fractal"}) {
    // The folder name also selects the oracle below. A missing folder makes directory_iterator
    // throw, which fails the test.
    const std::filesystem::path dir = std::filesystem::path(CARDIOLUX_SOURCE_DIR) / "tests/corpus" / lector;
    for (const auto& entrada : std::filesystem::directory_iterator(dir)) {
      // Binary mode keeps CR and 0x1A as stored on platforms that would translate them, and both
      // bytes matter to the readers.
      std::ifstream in(entrada.path(), std::ios::binary);
      const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      const bool bien = std::string(lector) == "paleta" ? slot_oracles::paleta_coherente(bytes)
                                                         : slot_oracles::fractal_coherente(bytes);
      EXPECT_TRUE(bien) << entrada.path();
      ++vistos;
    }
  }
  // The count covers both folders together and keeps the test from passing on an empty corpus.
  EXPECT_GE(vistos, 12);
}

}  // namespace
