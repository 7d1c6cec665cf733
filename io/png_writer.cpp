#include "png_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "compression.h"
#include "png_chunks.h"
#include "png_pieces.h"
#include "processors.h"

namespace png_io {
namespace {

constexpr int kMaxThreads = 4;

bool valid_key(const std::string& key) {
  if (key.empty() || key.size() > 79) return false;
  for (unsigned char c : key)
    if (c < 32 || (c > 126 && c < 161)) return false;
  return key.front() != ' ' && key.back() != ' ' && key.find("  ") == std::string::npos;
}

// Two palette entries to a byte, the first in the high half; SSE2 sixteen at a time.
uint8_t* pack_entries(const uint8_t* in, int width, uint8_t* out) {
  int x = 0;
#if defined(__SSE2__)
  const __m128i low = _mm_set1_epi16(0x000F);
  for (; x + 32 <= width; x += 32, out += 16) {
    // In each 16-bit lane the first entry is the low byte, the second the high one.
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x + 16));
    const __m128i pa = _mm_or_si128(_mm_slli_epi16(_mm_and_si128(a, low), 4), _mm_and_si128(_mm_srli_epi16(a, 8), low));
    const __m128i pb = _mm_or_si128(_mm_slli_epi16(_mm_and_si128(b, low), 4), _mm_and_si128(_mm_srli_epi16(b, 8), low));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(pa, pb));
  }
#endif
  for (; x + 1 < width; x += 2) *out++ = static_cast<uint8_t>((in[x] & 15) << 4 | (in[x + 1] & 15));
  if (x < width) *out++ = static_cast<uint8_t>((in[x] & 15) << 4);
  return out;
}

}  // namespace

struct Writer::Band {
  std::vector<uint8_t> input, output;  // rows as given; their zlib data
  int rows = 0;
  size_t stride = 0;                    // of the rows in `input`
  size_t length = 0;                    // of the rows filtered
  bool last = false;
  bool started = false, done = false;
  uint32_t adler = 1;
  uint32_t chunk_crc = 0;               // of its IDAT chunk
};

Writer::Writer() = default;

Writer::~Writer() {
  stop_threads();
  file_.abandon();
}

bool Writer::open_indexed(const std::string& path, int width, int height, const Palette& palette,
                          const TextChunks& text, std::string& error) {
  return open(path, width, height, &palette, text, error);
}

bool Writer::open_rgb(const std::string& path, int width, int height, const TextChunks& text,
                      std::string& error) {
  return open(path, width, height, nullptr, text, error);
}

bool Writer::open(const std::string& path, int width, int height, const Palette* palette,
                  const TextChunks& text, std::string& error) {
  path_ = path;
  for (const auto& t : text)
    if (!valid_key(t.first)) {
      error = path + ": invalid PNG text key '" + t.first + "'";
      return false;
    }
  if (!file_.open(path, error)) {
    failure_ = file_.failure();
    return false;
  }
  indexed_ = palette != nullptr;
  width_ = width;
  height_ = height;
  if (pieced() && (piece_.first_row < 0 || piece_.first_row >= piece_.end_row || piece_.end_row > height ||
                   piece_.identity.empty() || piece_.identity.size() > 255)) {
    error = path + ": not a piece of the picture";
    return fail(error);
  }
  rows_ = pieced() ? piece_.first_row : 0;
  // The PNG's bytes before its image data; its last chunk holds the zlib header, whose
  // four-byte check value closes the stream after the last band.
  std::vector<uint8_t> head(kPngSignature, kPngSignature + 8);
  std::vector<uint8_t> data;
  put32(data, static_cast<uint32_t>(width));
  put32(data, static_cast<uint32_t>(height));
  data.insert(data.end(), {static_cast<uint8_t>(indexed_ ? 4 : 8), static_cast<uint8_t>(indexed_ ? 3 : 2), 0, 0, 0});
  put_chunk(head, "IHDR", data.data(), data.size());
  if (indexed_) {
    data.clear();
    for (const Rgb8& c : *palette) data.insert(data.end(), {c.r, c.g, c.b});
    put_chunk(head, "PLTE", data.data(), data.size());
  }
  for (const auto& [key, value] : text) {
    data.assign(key.begin(), key.end());
    data.push_back(0);
    data.insert(data.end(), value.begin(), value.end());
    put_chunk(head, "tEXt", data.data(), data.size());
  }
  static const uint8_t kZlibHeader[2] = {0x78, 0x5E};
  put_chunk(head, "IDAT", kZlibHeader, 2);
  if (pieced()) {
    std::vector<uint8_t> file(kPieceSignature, kPieceSignature + 8);
    data = piece_header({piece_.identity, piece_.index, piece_.count, piece_.first_row, piece_.end_row, height});
    put_chunk(file, kPieceHeader, data.data(), data.size());
    put_chunk(file, kPieceHead, head.data(), head.size());
    head.swap(file);
  }
  if (!file_.write(head.data(), head.size())) return fail(error);
  return true;
}

bool Writer::chunk(const char* type, const uint8_t* data, size_t size) {
  return chunk(type, data, size, chunk_crc(type, data, size));
}

bool Writer::chunk(const char* type, const uint8_t* data, size_t size, uint32_t crc) {
  std::vector<uint8_t> head, check;
  put_chunk_head(head, type, size);
  put32(check, crc);
  return file_.write(head.data(), head.size()) && file_.write(data, size) && file_.write(check.data(), check.size());
}

bool Writer::write_rows(const uint8_t* rows, int count, std::string& error) {
  const size_t row_bytes = indexed_ ? static_cast<size_t>(width_) : static_cast<size_t>(width_) * 3;
  std::vector<uint8_t> band(rows, rows + count * row_bytes);
  return write_band(band, count, row_bytes, error);
}

bool Writer::write_band(std::vector<uint8_t>& band, int count, size_t stride, std::string& error) {
  if (failed_ || count < 0 || rows_ + count > end_row()) return fail(error);
  if (count == 0) return true;
  rows_ += count;
  auto next = std::make_unique<Band>();
  next->input.swap(band);
  next->rows = count;
  next->stride = stride;
  // Every band goes to be compressed at once, the last one too rather than when finish() is
  // called, which is what a print's last moments waited for; the picture's last (not that of
  // a piece before the end) closes the stream.
  next->last = rows_ == height_;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!spare_.empty()) {
      band.swap(spare_.back());
      spare_.pop_back();
    }
  }
  band.resize(next->input.size());
  submit(std::move(next));
  if (!write_ready(false)) return fail(error);
  return true;
}

// A filter byte before each row: none for a palette picture (what those compress best with),
// Sub for RGB (each byte less the one of the pixel to its left).
void Writer::filter(const Band& band, std::vector<uint8_t>& out) const {
  const size_t row_bytes = indexed_ ? static_cast<size_t>(width_ + 1) / 2 : static_cast<size_t>(width_) * 3;
  out.resize(band.rows * (row_bytes + 1));
  uint8_t* o = out.data();
  for (int r = 0; r < band.rows; ++r) {
    const uint8_t* in = band.input.data() + r * band.stride;
    if (indexed_) {
      *o++ = 0;
      o = pack_entries(in, width_, o);
    } else {
      *o++ = 1;
      for (size_t i = 0; i < row_bytes; ++i) o[i] = static_cast<uint8_t>(in[i] - (i >= 3 ? in[i - 3] : 0));
      o += row_bytes;
    }
  }
}

// Every buffer a band needs is used again: a fresh one costs its pages' first touch, and
// giving it back to the system interrupts every core the drawing runs on.
void Writer::compress(Band& band) {
  thread_local std::vector<uint8_t> filtered;
  filter(band, filtered);
  band.length = filtered.size();
  band.adler = compression::adler32(filtered.data(), filtered.size());
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!spare_outputs_.empty()) {
      band.output.swap(spare_outputs_.back());
      spare_outputs_.pop_back();
    }
  }
  if (!compression::band(filtered.data(), filtered.size(), band.last, band.output)) band.output.clear();
  // Here rather than when the band is written, which the computing's threads wait for.
  band.chunk_crc = chunk_crc("IDAT", band.output.data(), band.output.size());
  std::lock_guard<std::mutex> lock(mutex_);
  spare_.push_back(std::move(band.input));
}

// Hands a band on: to the threads, started with the second band, or compressed here when the
// picture has only one.
void Writer::submit(std::unique_ptr<Band> band) {
  if (band->last && threads_.empty() && bands_waiting() == 0) {
    compress(*band);
    band->started = band->done = true;
    std::lock_guard<std::mutex> lock(mutex_);
    bands_.push_back(std::move(band));
    return;
  }
  if (threads_.empty()) {
    const int n = std::clamp(usable_processors() / 4, 1, kMaxThreads);
    for (int i = 0; i < n; ++i) threads_.emplace_back([this] { compress_bands(); });
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    bands_.push_back(std::move(band));
  }
  work_.notify_one();
  // Memory stays bounded: a band per thread and one more wait at most.
  while (bands_waiting() > threads_.size() + 1 && write_ready(true)) {
  }
}

size_t Writer::bands_waiting() {
  std::lock_guard<std::mutex> lock(mutex_);
  return bands_.size();
}

void Writer::compress_bands() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    Band* next = nullptr;
    work_.wait(lock, [&] {
      for (auto& b : bands_)
        if (!b->started) return (next = b.get()) != nullptr;
      return quit_;
    });
    if (!next) return;
    next->started = true;
    lock.unlock();
    compress(*next);
    lock.lock();
    next->done = true;
    done_.notify_all();
  }
}

// Writes the bands at the front that are done, after waiting for one if asked; false when a
// write failed. The caller writes (never the threads), so that a signal that stops a tool
// interrupts a write that waits, as for a pipe nobody drains.
bool Writer::write_ready(bool wait_for_one) {
  for (;;) {
    std::unique_ptr<Band> band;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      if (bands_.empty()) return !failed_;
      if (wait_for_one) done_.wait(lock, [&] { return bands_.front()->done; });
      if (!bands_.front()->done) return !failed_;
      band = std::move(bands_.front());
      bands_.pop_front();
    }
    wait_for_one = false;
    if (band->output.empty() || !chunk("IDAT", band->output.data(), band->output.size(), band->chunk_crc))
      failed_ = true;
    adler_ = compression::adler32_combine(adler_, band->adler, band->length);
    filtered_length_ += band->length;
    std::lock_guard<std::mutex> lock(mutex_);
    spare_outputs_.push_back(std::move(band->output));
  }
}

bool Writer::finish(std::string& error) {
  if (failed_ || rows_ != end_row()) return fail(error);
  if (rows_ == 0) {  // no rows at all: an empty band closes the stream
    auto empty = std::make_unique<Band>();
    empty->last = true;
    submit(std::move(empty));
  }
  while (bands_waiting() > 0 && write_ready(true)) {
  }
  ask_threads_to_stop();  // they end while the file is synced
  std::vector<uint8_t> check;
  put32(check, static_cast<uint32_t>(adler_));
  if (pieced()) {
    const uint64_t length = filtered_length_;
    put32(check, static_cast<uint32_t>(length >> 32));
    put32(check, static_cast<uint32_t>(length));
    if (failed_ || !chunk(kPieceEnd, check.data(), check.size())) return fail(error);
  } else if (failed_ || !chunk("IDAT", check.data(), check.size()) || !chunk("IEND", nullptr, 0)) {
    return fail(error);
  }
  const bool committed = file_.commit(error);
  join_threads();
  if (committed) return true;
  failure_ = file_.failure();
  return false;
}

void Writer::stop_threads() {
  ask_threads_to_stop();
  join_threads();
}

void Writer::ask_threads_to_stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    quit_ = true;
  }
  work_.notify_all();
}

void Writer::join_threads() {
  for (std::thread& t : threads_) t.join();
  threads_.clear();
  quit_ = false;
}

// The cause the file's own failure left comes first: a full disk is told as such, whatever
// the writer was doing when the file failed.
bool Writer::fail(std::string& error) {
  failed_ = true;
  if (file_.failure() != 0) {
    failure_ = file_.failure();
    error = io_error(path_, failure_);
  } else if (error.empty()) {
    error = failure_ != 0                     ? io_error(path_, failure_)
            : rows_ != end_row() && rows_ > 0 ? path_ + ": not every row was written"
                                              : path_ + ": the picture could not be encoded";
  }
  stop_threads();
  file_.abandon();
  if (failure_ != 0) errno = failure_;
  return false;
}

}  // namespace png_io
