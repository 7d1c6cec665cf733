// What the PNG reader must keep whatever the bytes: checked by the fuzzer on each input and
// by the corpus replay in the tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "png_reader.h"

namespace png_reader_oracle {

// Read up to the image data and through to the end: each read either fails with a reason or
// gives what a PNG has (a signature, sides within bounds, wholeness only when read to the
// end), and both give the same header and texts.
inline bool coherent(const uint8_t* data, size_t size) {
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  png_io::Summary head, whole;
  std::string head_reason, whole_reason;
  const bool head_ok = png_io::read_summary(data, size, false, head, head_reason);
  const bool whole_ok = png_io::read_summary(data, size, true, whole, whole_reason);
  auto sound = [&](bool ok, const png_io::Summary& s, const std::string& reason) {
    if (!ok) return !reason.empty();
    return size >= 8 && std::memcmp(data, kSignature, 8) == 0 && s.width >= 1 && s.height >= 1 &&
           s.width <= static_cast<int>(png_io::kMaxSide) && s.height <= static_cast<int>(png_io::kMaxSide) &&
           s.palette.size() <= 256;
  };
  if (!sound(head_ok, head, head_reason) || !sound(whole_ok, whole, whole_reason)) return false;
  if (head_ok && head.whole) return false;
  if (whole_ok && (!head_ok || !whole.whole)) return false;
  if (whole_ok && (whole.width != head.width || whole.height != head.height || whole.text != head.text))
    return false;
  return true;
}

}  // namespace png_reader_oracle
