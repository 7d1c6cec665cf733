#include "texto_dos.h"

#include "retrying_calls.h"

TextoDos::TextoDos(const std::string& bytes) : datos_(bytes.data()), quedan_(bytes.size()) {}

TextoDos::TextoDos(int fd) : fd_(fd) {}

TextoDos::~TextoDos() {
  if (fd_ >= 0) retrying::close(fd_);
}

bool TextoDos::rellenar() {
  if (fd_ < 0) return false;
  const ssize_t n = retrying::read(fd_, bloque_, sizeof bloque_);
  if (n < 0) fallo_ = true;
  if (n <= 0) return false;
  datos_ = bloque_;
  quedan_ = static_cast<std::size_t>(n);
  return true;
}

int TextoDos::siguiente() {
  while (!fin_) {
    if (quedan_ == 0 && !rellenar()) break;
    const char ch = *datos_++;
    --quedan_;
    if (ch == '\x1A') break;
    if (ch != '\r') return static_cast<unsigned char>(ch);
  }
  fin_ = true;
  return -1;
}

char* fgets_dos(char* str, int size, TextoDos* pfile) {
  if (size < 1) return nullptr;
  int n = 0;
  while (n < size - 1) {
    const int ch = pfile->siguiente();
    if (ch < 0) break;
    str[n++] = static_cast<char>(ch);
    if (ch == '\n') break;
  }
  if (n == 0) return nullptr;
  str[n] = '\0';
  return str;
}
