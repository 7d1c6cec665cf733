#include "png_pieces.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "compression.h"
#include "png_chunks.h"
#include "retrying_calls.h"
#include "safe_file.h"

namespace png_io {
namespace {

constexpr uint32_t kMaxChunk = 0x7FFFFFFF;  // PNG's own bound
constexpr uint32_t kMaxHeadChunk = 1 << 24;  // the head and the header are small

uint32_t get32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
         static_cast<uint32_t>(p[2]) << 8 | p[3];
}

struct Closer {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, Closer>;

// One chunk as it stands in the file (`bytes`, CRC checked) and its type and data.
struct Chunk {
  std::vector<uint8_t> bytes;
  std::string type;
  const uint8_t* data() const { return bytes.data() + 8; }
  size_t size() const { return bytes.size() - 12; }
};

bool read_chunk(std::FILE* f, uint32_t max_size, Chunk& c) {
  c.bytes.resize(8);
  if (std::fread(c.bytes.data(), 1, 8, f) != 8) return false;
  const uint32_t size = get32(c.bytes.data());
  if (size > max_size) return false;
  c.type.assign(reinterpret_cast<const char*>(c.bytes.data() + 4), 4);
  c.bytes.resize(size + 12u);
  if (std::fread(c.bytes.data() + 8, 1, size + 4u, f) != size + 4u) return false;
  const uint32_t crc = compression::crc32(compression::crc32(0, c.bytes.data() + 4, 4), c.data(), size);
  return crc == get32(c.bytes.data() + 8 + size);
}

struct Piece {
  std::string path;
  PieceHeader header;
  std::vector<uint8_t> head;
};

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
    if (v > kMaxChunk) return false;
    *numbers[i] = static_cast<int>(v);
  }
  if (h.index < 1 || h.index > h.count || h.first_row >= h.end_row || h.end_row > h.height) return false;
  if (!read_chunk(f, kMaxHeadChunk, c) || c.type != kPieceHead) return false;
  p.head.assign(c.data(), c.data() + c.size());
  return p.head.size() > 8 && std::memcmp(p.head.data(), kPngSignature, 8) == 0;
}

std::string piece_name(const PieceHeader& h) {
  return "piece " + std::to_string(h.index) + "/" + std::to_string(h.count);
}

}  // namespace

std::vector<uint8_t> piece_header(const PieceHeader& h) {
  std::vector<uint8_t> out(1 + h.identity.size());
  out[0] = static_cast<uint8_t>(h.identity.size());
  std::memcpy(out.data() + 1, h.identity.data(), h.identity.size());
  for (int v : {h.index, h.count, h.first_row, h.end_row, h.height}) put32(out, static_cast<uint32_t>(v));
  return out;
}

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
  auto write = [&](const uint8_t* data, size_t size) {
    return file.write(data, size);
  };
  const std::vector<uint8_t>& head = pieces.front().head;
  bool ok = write(head.data(), head.size());
  uint32_t adler = 1;
  for (const Piece& piece : pieces) {
    if (retrying::giving_up()) {
      error = out + ": the join was stopped";
      file.abandon();
      return false;
    }
    File f(std::fopen(piece.path.c_str(), "rb"));
    Piece again;
    bool ended = false;
    bool good = f && read_start(f.get(), again) && again.header.index == piece.header.index;
    Chunk c;
    while (good && ok && !ended && (good = read_chunk(f.get(), kMaxChunk, c))) {
      if (c.type == "IDAT") {
        ok = write(c.bytes.data(), c.bytes.size());
      } else if (c.type == kPieceEnd && c.size() == 12) {
        const uint64_t length = static_cast<uint64_t>(get32(c.data() + 4)) << 32 | get32(c.data() + 8);
        adler = compression::adler32_combine(adler, get32(c.data()), static_cast<size_t>(length));
        ended = std::fgetc(f.get()) == EOF;
        good = ended;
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
  ok = ok && write(tail.data(), tail.size());
  if (!ok) {
    error = io_error(out);
    file.abandon();
    return false;
  }
  return file.commit(error);
}

}  // namespace png_io
