#include "texto_dos.h"


TextoDos abrir_texto_dos(const std::string& bytes) {
  TextoDos t;
  const std::size_t fin = bytes.find('\x1A');
  const std::size_t n = fin == std::string::npos ? bytes.size() : fin;
  t.texto.reserve(n);
  for (std::size_t i = 0; i < n; ++i)
    if (bytes[i] != '\r') t.texto += bytes[i];
  return t;
}

char* fgets_dos(char* str, int size, TextoDos* pfile) {
  if (size < 1 || pfile->pos >= pfile->texto.size()) return nullptr;
  int n = 0;
  while (n < size - 1 && pfile->pos < pfile->texto.size()) {
    const char ch = pfile->texto[pfile->pos++];
    str[n++] = ch;
    if (ch == '\n') break;
  }
  str[n] = '\0';
  return str;
}
