// PNG files read back: the text chunk a capture carries its view in.
#pragma once

#include <string>

namespace png_io {

// The value of the text chunk `key`; false (with the reason) when the file is no PNG or has
// no such chunk.
bool read_text(const std::string& path, const std::string& key, std::string& value,
               std::string& error);

// Whether the bytes start with the PNG signature.
bool is_png(const std::string& bytes);

}  // namespace png_io
