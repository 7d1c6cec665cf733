#include "frame_sinks.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "batch_tool.h"
#include "clave_vista.h"
#include "png_reader.h"
#include "tool_options.h"
#include "view_input.h"

using batch_tool::kFailed;
using batch_tool::refuse;

VideoSink::VideoSink(const Options& o, const std::string& label) : o_(o) {
  std::string error;
  if (!video_.open(o.out, {o.container, o.width, o.height, o.fps, o.first, o.piece.count > 0, label, o.preset},
                   error))
    refuse(kFailed, error);
}

bool VideoSink::write(Frame& f, std::string& error) {
  const size_t row = static_cast<size_t>(o_.width) * 3;
  if (f.rgb) return video_.write_rgb(f.pixels.data(), row, error);
  rgb_.resize(row * o_.height);
  for (int y = 0; y < o_.height; ++y) {
    const uint8_t* entries = &f.pixels[y * f.stride];
    uint8_t* out = &rgb_[y * row];
    for (int x = 0; x < o_.width; ++x, out += 3) {
      const png_io::Rgb8 c = f.palette[entries[x]];
      out[0] = c.r, out[1] = c.g, out[2] = c.b;
    }
  }
  return video_.write_rgb(rgb_.data(), row, error);
}

FramesSink::FramesSink(const Options& o, const ValoresFractal& from) : o_(o), from_(from) {
  make_folder();
  if (o.resume) remove_stale_temporaries();
}

bool FramesSink::write(Frame& f, std::string& error) {
  if (f.kept) return true;
  const png_io::TextChunks text = text_of(f);
  const std::string path = o_.out + frame_name(f.index);
  png_io::Writer png;
  const bool opened = f.rgb ? png.open_rgb(path, o_.width, o_.height, text, error)
                            : png.open_indexed(path, o_.width, o_.height, f.palette, text, error);
  return opened && png.write_band(f.pixels, o_.height, f.rgb ? o_.width * 3 : f.stride, error) &&
         png.finish(error);
}

bool FramesSink::holds(const Frame& f) const {
  png_io::Summary s;
  std::string error;
  const bool rgb = o_.supersample > 1;
  if (!png_io::read_file_summary(o_.out + frame_name(f.index), true, s, error) || !s.whole ||
      s.width != o_.width || s.height != o_.height || s.text != text_of(f))
    return false;
  if (rgb) return s.colour_type == 2 && s.bit_depth == 8;
  return s.colour_type == 3 && s.bit_depth == 4 &&
         std::equal(s.palette.begin(), s.palette.end(), f.palette.begin(), f.palette.end(),
                    [](const png_io::Rgb8& a, const png_io::Rgb8& b) {
                      return a.r == b.r && a.g == b.g && a.b == b.b;
                    });
}

png_io::TextChunks FramesSink::text_of(const Frame& f) const {
  ValoresFractal v = from_;
  v.x1 = f.view.x1, v.y1 = f.view.y1, v.x2 = f.view.x2, v.y2 = f.view.y2;
  v.limite = f.view.limit;
  return {{captura::kClaveVista, view_text({v, f.deep, nullptr})},
          {"Cardiolux drawing", "style " + std::to_string(o_.style) + ", supersample " +
                                    std::to_string(o_.supersample)}};
}

// A part of the path that is a file is told as such, not as a name already taken.
void FramesSink::make_folder() const {
  std::error_code ec;
  std::filesystem::create_directories(o_.out, ec);
  if (ec == std::errc::file_exists || (!ec && !std::filesystem::is_directory(o_.out, ec)))
    ec = std::make_error_code(std::errc::not_a_directory);
  if (ec) refuse(kFailed, o_.out + ": " + std::strerror(ec.value()));
}

// What a run killed outright (SIGKILL, a crash, a power cut) left of this run's frames.
void FramesSink::remove_stale_temporaries() const {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(o_.out, ec)) {
    const std::string name = entry.path().filename().string();
    long frame = -1;
    // "." + frame_name(N) + ".tmp-" + a random suffix, as the safe writer names them.
    if (name.size() > 22 && name.compare(0, 7, ".frame-") == 0 && name.compare(13, 9, ".png.tmp-") == 0 &&
        tool_options::parse_count(name.substr(7, 6), o_.first, o_.last, frame))
      std::filesystem::remove(entry.path(), ec);
  }
}
