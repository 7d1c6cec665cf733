// libFuzzer target: any bytes as a palette slot file.
#include <cstddef>
#include <cstdint>
#include <string>

#include "slot_oracles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!slot_oracles::paleta_coherente(std::string(reinterpret_cast<const char*>(data), size)))
    __builtin_trap();
  return 0;
}
