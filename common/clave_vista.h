// Where a capture keeps its view, for every program that reads or writes one.
#pragma once

namespace captura {

// The text key under which a capture stores the view: the twelve lines of a fractal file.
constexpr const char* kClaveVista = "Cardiolux fractal";

}  // namespace captura
