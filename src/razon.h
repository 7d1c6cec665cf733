// Why a file or folder could not be written, for the errno a call left, in Spanish as the
// program speaks: the capture's title, the slot boxes and the start-up's messages tell it so.
#pragma once

#include <string>

std::string razon(int codigo);
