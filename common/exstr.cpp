#include "exstr.h"

#include <cstring>

char* ex_fgets(char* str, int size, TextoDos* pfile) {
  if (!fgets_dos(str, size, pfile)) return nullptr;
  int pos = 0;
  if (ex_strfindright(str, '\n', &pos)) str[pos] = '\0';
  return str;
}

int ex_strfindright(const char* str, char car, int* pos) {
  const int n = static_cast<int>(std::strlen(str));
  *pos = n;
  for (int i = n; i >= 0; --i) {
    if (str[i] == car) {
      *pos = i;
      return 1;
    }
  }
  return 0;
}
