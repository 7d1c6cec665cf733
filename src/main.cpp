#include "fractal.h"

int main() { return fractal_main(); }
