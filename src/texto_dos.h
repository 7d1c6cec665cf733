// A file's bytes read back as a DOS text-mode stream: every CR is dropped wherever it
// stands and the first 0x1A ends the file. The slot readers take their lines from it.
#pragma once

#include <cstddef>
#include <string>

struct TextoDos {
  std::string texto;  // the bytes as text mode delivers them
  std::size_t pos = 0;
};

TextoDos abrir_texto_dos(const std::string& bytes);

// As fgets: at most size - 1 characters, up to and including the next LF, then a NUL.
// Null when nothing was left to read.
char* fgets_dos(char* str, int size, TextoDos* pfile);
