// EXSTR: the line-reading functions of the fractal file reader.
#pragma once

#include "texto_dos.h"

// One line into str (as fgets_dos) with its last LF, if any, replaced by a NUL.
// Null when nothing was read.
char* ex_fgets(char* str, int size, TextoDos* pfile);

// Scans str from its terminating NUL down to index 0 for car. At the first hit stores the
// index in *pos and returns 1; otherwise leaves strlen(str) in *pos and returns 0.
int ex_strfindright(const char* str, char car, int* pos);
