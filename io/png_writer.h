// The PNG writer of every picture the programs write: 4-bit indexed with the 16 palette
// entries, or 8-bit RGB (supersampled prints, small test pictures). Rows come in bands; each
// band of filtered rows is compressed on threads of the writer's own while the caller goes on
// (independent deflate blocks closed by a sync flush, joined into one zlib stream as parallel
// gzip tools do) and written in order. Memory stays a few bands whatever the picture's size,
// and the bands are the same whatever the number of threads. The compressed bytes are not
// always: ISA-L's deflate, on some machines, now and then codes the same band a few bytes
// apart (seen on a shared virtual machine, never with zlib on the same band). The file goes
// through a SafeFile.
#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "safe_file.h"

namespace png_io {

using TextChunks = std::vector<std::pair<std::string, std::string>>;

struct Rgb8 {
  uint8_t r, g, b;
};
using Palette = std::array<Rgb8, 16>;

// Rows first_row .. end_row - 1 of a picture, written as a piece that a join puts together
// with the others (png_pieces.h); first_row is at a band's edge of the whole picture.
struct PrintPieceLabel {
  std::string identity;  // of the picture, 1 to 255 bytes
  int index = 0, count = 0;
  int first_row = 0, end_row = 0;
};

class Writer {
 public:
  Writer();
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;
  ~Writer();  // abandons an unfinished picture

  // Text keys are 1 to 79 Latin-1 characters.
  bool open_indexed(const std::string& path, int width, int height, const Palette& palette,
                    const TextChunks& text, std::string& error);
  bool open_rgb(const std::string& path, int width, int height, const TextChunks& text,
                std::string& error);
  // Before opening: the file is to be that piece of the picture, not the whole PNG.
  void make_piece(const PrintPieceLabel& piece) { piece_ = piece; }
  // `count` whole rows: `width` palette entries (0 to 15) each, or width * 3 bytes of RGB.
  bool write_rows(const uint8_t* rows, int count, std::string& error);
  // The same for a band whose rows stand `stride` bytes apart, without copying it: the writer
  // takes the band's storage and leaves in `band` one of the same size to fill next.
  bool write_band(std::vector<uint8_t>& band, int count, size_t stride, std::string& error);
  bool finish(std::string& error);
  // The errno of the system call that made the picture fail, as its error says; 0 when the
  // failure was another (a bad text key, rows missing, the compressor).
  int failure() const { return failure_; }

 private:
  struct Band;
  bool open(const std::string& path, int width, int height, const Palette* palette,
            const TextChunks& text, std::string& error);
  bool chunk(const char* type, const uint8_t* data, size_t size);
  bool chunk(const char* type, const uint8_t* data, size_t size, uint32_t crc);
  bool pieced() const { return piece_.count > 0; }
  int end_row() const { return pieced() ? piece_.end_row : height_; }
  void submit(std::unique_ptr<Band> band);
  void filter(const Band& band, std::vector<uint8_t>& out) const;
  void compress(Band& band);
  bool write_ready(bool wait_for_one);
  size_t bands_waiting();
  void compress_bands();
  void stop_threads();
  void ask_threads_to_stop();
  void join_threads();
  bool fail(std::string& error);

  std::string path_;
  SafeFile file_;
  bool indexed_ = false;
  int width_ = 0, height_ = 0, rows_ = 0;
  PrintPieceLabel piece_;
  std::vector<std::vector<uint8_t>> spare_;  // storage of bands already filtered
  std::vector<std::vector<uint8_t>> spare_outputs_;  // of bands written, for the next bands' zlib data
  uint32_t adler_ = 1;             // of every filtered byte written so far
  uint64_t filtered_length_ = 0;   // their count
  bool failed_ = false;
  int failure_ = 0;

  std::mutex mutex_;
  std::condition_variable work_, done_;
  std::deque<std::unique_ptr<Band>> bands_;  // in file order; the front is written next
  std::vector<std::thread> threads_;
  bool quit_ = false;
};

}  // namespace png_io
