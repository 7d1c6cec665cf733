// The screen capture: the screen as shown, with the current view in the PNG's text metadata.
#pragma once

#include <string>

namespace captura {

// Where captures go: a folder, created with its parents when missing at each capture, or ""
// (the start-up value) for the working directory.
void fijar_carpeta(const std::string& carpeta);
const std::string& carpeta();

// Saves the screen as `cardiolux-NNNN.png` under the next free number in the capture folder.
// Returns the file's name (with the folder when one is set), or false with the reason, in
// Spanish as the program speaks.
bool guardar_pantalla(std::string& nombre, std::string& error);

// What the window title shows after the capture key.
std::string guardar_para_titulo();

}  // namespace captura
