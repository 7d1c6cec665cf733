#include "png_join.h"

#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

#include "compression.h"
#include "png_chunks.h"
#include "png_pieces.h"
#include "retrying_calls.h"
#include "safe_file.h"

namespace png_io {
namespace {

constexpr uint32_t kMaxHeadChunk = 1 << 24;  // the head and the header are small

uint32_t get32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
         static_cast<uint32_t>(p[2]) << 8 | p[3];
}

struct Closer {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, Closer>;

// The bytes of the file from where it stands to its end.
uint64_t bytes_left(std::FILE* f) {
  struct stat st;
  const long at = std::ftell(f);
  if (at < 0 || ::fstat(::fileno(f), &st) != 0 || st.st_size < at) return 0;
  return static_cast<uint64_t>(st.st_size - at);
}

// One chunk as it stands in the file (`bytes`, CRC checked) and its type and data. A length
// above `max_size`, or above what is left of the file, is refused before anything is kept.
struct Chunk {
  std::vector<uint8_t> bytes;
  std::string type;
  const uint8_t* data() const { return bytes.data() + 8; }
  size_t size() const { return bytes.size() - 12; }
};

bool read_chunk(std::FILE* f, uint64_t max_size, Chunk& c) {
  c.bytes.resize(8);
  if (std::fread(c.bytes.data(), 1, 8, f) != 8) return false;
  const uint32_t size = get32(c.bytes.data());
  if (size > max_size || size + uint64_t{4} > bytes_left(f)) return false;
  c.type.assign(reinterpret_cast<const char*>(c.bytes.data() + 4), 4);
  c.bytes.resize(size + 12u);
  if (std::fread(c.bytes.data() + 8, 1, size + 4u, f) != size + 4u) return false;
  return chunk_crc(c.type.c_str(), c.data(), size) == get32(c.bytes.data() + 8 + size);
}

struct Piece {
  std::string path;
  PieceHeader header;
  std::vector<uint8_t> head;
  uint64_t row_bytes = 0;  // of a filtered row, from the head's IHDR
};

// The filtered row's bytes of the picture whose PNG starts with `head`, 0 when it is not one
// the writer makes (4-bit indexed or 8-bit RGB).
uint64_t filtered_row_bytes(const std::vector<uint8_t>& head, uint32_t& height) {
  // The signature, then IHDR: length 13, type, width, height, depth, colour type, ...
  if (head.size() < 8 + 8 + 13 + 4 || get32(head.data() + 8) != 13 || std::memcmp(head.data() + 12, "IHDR", 4) != 0)
    return 0;
  const uint32_t width = get32(head.data() + 16);
  height = get32(head.data() + 20);
  const uint8_t depth = head[24], colour = head[25];
  if (width == 0) return 0;
  if (depth == 4 && colour == 3) return (uint64_t{width} + 1) / 2 + 1;
  if (depth == 8 && colour == 2) return uint64_t{width} * 3 + 1;
  return 0;
}

// The signature, the header and the head of a piece.
bool read_start(std::FILE* f, Piece& p) {
  uint8_t signature[8];
  Chunk c;
  if (std::fread(signature, 1, 8, f) != 8 || std::memcmp(signature, kPieceSignature, 8) != 0) return false;
  if (!read_chunk(f, kMaxHeadChunk, c) || c.type != kPieceHeader || c.size() < 1) return false;
  const size_t id = c.data()[0];
  if (id == 0 || c.size() != 1 + id + 20) return false;
  PieceHeader& h = p.header;
  h.identity.assign(reinterpret_cast<const char*>(c.data() + 1), id);
  int* const numbers[5] = {&h.index, &h.count, &h.first_row, &h.end_row, &h.height};
  for (int i = 0; i < 5; ++i) {
    const uint32_t v = get32(c.data() + 1 + id + 4 * i);
    if (v > 0x7FFFFFFF) return false;
    *numbers[i] = static_cast<int>(v);
  }
  if (h.index < 1 || h.index > h.count || h.first_row >= h.end_row || h.end_row > h.height) return false;
  if (!read_chunk(f, kMaxHeadChunk, c) || c.type != kPieceHead) return false;
  p.head.assign(c.data(), c.data() + c.size());
  if (p.head.size() <= 8 || std::memcmp(p.head.data(), kPngSignature, 8) != 0) return false;
  uint32_t height = 0;
  p.row_bytes = filtered_row_bytes(p.head, height);
  return p.row_bytes > 0 && height == static_cast<uint32_t>(h.height);
}

std::string piece_name(const PieceHeader& h) {
  return "piece " + std::to_string(h.index) + "/" + std::to_string(h.count);
}

// The piece's image data as its rows: inflated as it goes by, counted and summed.
class RowCheck {
 public:
  explicit RowCheck(bool ends_stream) : ends_stream_(ends_stream) { ok_ = inflateInit2(&z_, -15) == Z_OK; }
  ~RowCheck() { inflateEnd(&z_); }
  RowCheck(const RowCheck&) = delete;
  RowCheck& operator=(const RowCheck&) = delete;

  void take(const uint8_t* data, size_t size) {
    z_.next_in = const_cast<uint8_t*>(data);
    z_.avail_in = static_cast<uInt>(size);
    while (ok_ && z_.avail_in > 0) {
      if (ended_) {  // nothing may follow the stream's end
        ok_ = false;
        break;
      }
      z_.next_out = out_;
      z_.avail_out = sizeof out_;
      const int status = inflate(&z_, Z_NO_FLUSH);
      const size_t made = sizeof out_ - z_.avail_out;
      adler_ = compression::adler32_combine(adler_, compression::adler32(out_, made), made);
      length_ += made;
      if (status == Z_STREAM_END) ended_ = true;
      else if (status != Z_OK && !(status == Z_BUF_ERROR && made == 0 && z_.avail_in == 0)) ok_ = false;
    }
  }
  // Whether the rows are whole: `length` bytes summing to `adler`, the stream ended by the
  // last piece alone, at a block's end for the others.
  bool whole(uint64_t length, uint32_t adler) {
    if (ok_ && !ended_) {  // what the inflater holds back until more comes
      z_.next_in = nullptr;
      z_.avail_in = 0;
      z_.next_out = out_;
      z_.avail_out = sizeof out_;
      inflate(&z_, Z_SYNC_FLUSH);
      const size_t made = sizeof out_ - z_.avail_out;
      adler_ = compression::adler32_combine(adler_, compression::adler32(out_, made), made);
      length_ += made;
    }
    return ok_ && ended_ == ends_stream_ && length_ == length && adler_ == adler;
  }

 private:
  z_stream z_{};
  bool ends_stream_, ok_ = false, ended_ = false;
  uint64_t length_ = 0;
  uint32_t adler_ = 1;
  uint8_t out_[1 << 16];
};

}  // namespace

bool join_pieces(const std::string& out, const std::vector<std::string>& paths, std::string& error) {
  if (paths.empty()) {
    error = "no pieces to join";
    return false;
  }
  std::vector<Piece> pieces;
  for (const std::string& path : paths) {
    Piece p;
    p.path = path;
    File f(std::fopen(path.c_str(), "rb"));
    if (!f || !read_start(f.get(), p)) {
      error = path + ": not a piece of a print";
      return false;
    }
    if (!pieces.empty()) {
      const Piece& first = pieces.front();
      if (p.header.identity != first.header.identity || p.header.count != first.header.count ||
          p.header.height != first.header.height || p.head != first.head) {
        error = path + " is a piece of another print than " + first.path;
        return false;
      }
    }
    pieces.push_back(std::move(p));
  }
  std::stable_sort(pieces.begin(), pieces.end(),
                   [](const Piece& a, const Piece& b) { return a.header.index < b.header.index; });
  const int count = pieces.front().header.count;
  for (size_t k = 1; k < pieces.size(); ++k)
    if (pieces[k].header.index == pieces[k - 1].header.index) {
      error = piece_name(pieces[k].header) + " is given twice: " + pieces[k - 1].path + " and " + pieces[k].path;
      return false;
    }
  for (int i = 1; i <= count; ++i)
    if (static_cast<size_t>(i) > pieces.size() || pieces[i - 1].header.index != i) {
      error = piece_name({"", i, count, 0, 0, 0}) + " is missing";
      return false;
    }
  for (int i = 0; i < count; ++i) {
    const PieceHeader& h = pieces[i].header;
    const int expected_first = i == 0 ? 0 : pieces[i - 1].header.end_row;
    if (h.first_row != expected_first || (i == count - 1 && h.end_row != h.height)) {
      error = pieces[i].path + ": its rows do not follow on from the other pieces'";
      return false;
    }
  }

  SafeFile file;
  if (!file.open(out, error)) return false;
  const std::vector<uint8_t>& head = pieces.front().head;
  bool ok = file.write(head.data(), head.size());
  uint32_t adler = 1;
  for (size_t i = 0; ok && i < pieces.size(); ++i) {
    const Piece& piece = pieces[i];
    if (retrying::giving_up()) {
      error = out + ": the join was stopped";
      file.abandon();
      return false;
    }
    // The rows the header gives, as deflate stores them at worst, bound each chunk.
    const uint64_t rows_bytes = uint64_t(piece.header.end_row - piece.header.first_row) * piece.row_bytes;
    const uint64_t max_chunk = std::min<uint64_t>(0x7FFFFFFF, rows_bytes + rows_bytes / 64 + 1024);
    File f(std::fopen(piece.path.c_str(), "rb"));
    Piece again;
    RowCheck rows(i + 1 == pieces.size());
    bool ended = false;
    bool good = f && read_start(f.get(), again) && again.header.index == piece.header.index && again.head == head;
    Chunk c;
    while (good && ok && !ended && (good = read_chunk(f.get(), max_chunk, c))) {
      if (c.type == "IDAT") {
        rows.take(c.data(), c.size());
        ok = file.write(c.bytes.data(), c.bytes.size());
      } else if (c.type == kPieceEnd && c.size() == 12) {
        const uint64_t length = static_cast<uint64_t>(get32(c.data() + 4)) << 32 | get32(c.data() + 8);
        const uint32_t piece_adler = get32(c.data());
        adler = compression::adler32_combine(adler, piece_adler, static_cast<size_t>(length));
        ended = std::fgetc(f.get()) == EOF;
        good = ended && length == rows_bytes && rows.whole(length, piece_adler);
      } else {
        good = false;
      }
    }
    if (!ok) break;
    if (!good || !ended) {
      error = piece.path + ": the piece is damaged";
      file.abandon();
      return false;
    }
  }
  std::vector<uint8_t> tail, check;
  put32(check, adler);
  put_chunk(tail, "IDAT", check.data(), check.size());
  put_chunk(tail, "IEND", nullptr, 0);
  ok = ok && file.write(tail.data(), tail.size());
  if (!ok) {
    error = io_error(out);
    file.abandon();
    return false;
  }
  return file.commit(error);
}

}  // namespace png_io
