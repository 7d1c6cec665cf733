// A file read back as a DOS text-mode stream: every CR is dropped wherever it stands and the
// first 0x1A ends the file. The bytes come from memory or are read from a file only as far as
// the reader asks, through one small buffer, so a file of any size costs no more memory. The
// slot readers take their lines from it.
#pragma once

#include <cstddef>
#include <string>

class TextoDos {
 public:
  // Reads `bytes`, which must outlive the stream.
  explicit TextoDos(const std::string& bytes);
  // Reads the open file `fd` from where it stands, and closes it.
  explicit TextoDos(int fd);
  ~TextoDos();
  TextoDos(const TextoDos&) = delete;
  TextoDos& operator=(const TextoDos&) = delete;

  // The next character text mode delivers, or -1 at the end of the file.
  int siguiente();
  // A read of the file failed (the stream then ended there).
  bool fallo() const { return fallo_; }

 private:
  bool rellenar();

  int fd_ = -1;
  const char* datos_ = nullptr;  // what is still to read of the buffer or of `bytes`
  std::size_t quedan_ = 0;
  bool fin_ = false;
  bool fallo_ = false;
  char bloque_[4096];
};

// As fgets: at most size - 1 characters, up to and including the next LF, then a NUL.
// Null when nothing was left to read.
char* fgets_dos(char* str, int size, TextoDos* pfile);
