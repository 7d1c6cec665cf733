#include "png_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "compression.h"
#include "png_pieces.h"

namespace png_io {
namespace {

constexpr int kMaxThreads = 4;

bool valid_key(const std::string& key) {
  if (key.empty() || key.size() > 79) return false;
  for (unsigned char c : key)
    if (c < 32 || (c > 126 && c < 161)) return false;
  return key.front() != ' ' && key.back() != ' ' && key.find("  ") == std::string::npos;
}

}  // namespace

void put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

void put_chunk(std::vector<uint8_t>& out, const char* type, const uint8_t* data, size_t size) {
  put32(out, static_cast<uint32_t>(size));
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data, data + size);
  uint32_t crc = compression::crc32(0, reinterpret_cast<const uint8_t*>(type), 4);
  put32(out, compression::crc32(crc, data, size));
}

struct Writer::Band {
  std::vector<uint8_t> input, output;  // rows as given; their zlib data
  int rows = 0;
  size_t stride = 0;                    // of the rows in `input`
  size_t length = 0;                    // of the rows filtered
  bool last = false;
  bool started = false, done = false;
  uint32_t adler = 1;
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
  if (std::fwrite(head.data(), 1, head.size(), file_.file()) != head.size()) {
    failure_ = errno;
    return fail(error);
  }
  return true;
}

bool Writer::chunk(const char* type, const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes;
  put_chunk(bytes, type, data, size);
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file_.file()) == bytes.size();
  if (!ok && failure_ == 0) failure_ = errno;  // before anything else can change it
  return ok;
}

bool Writer::write_rows(const uint8_t* rows, int count, std::string& error) {
  const size_t row_bytes = indexed_ ? static_cast<size_t>(width_) : static_cast<size_t>(width_) * 3;
  std::vector<uint8_t> band(rows, rows + count * row_bytes);
  return write_band(band, count, row_bytes, error);
}

bool Writer::write_band(std::vector<uint8_t>& band, int count, size_t stride, std::string& error) {
  if (failed_ || count < 0 || rows_ + count > end_row()) return fail(error);
  rows_ += count;
  auto next = std::make_unique<Band>();
  next->input.swap(band);
  next->rows = count;
  next->stride = stride;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!spare_.empty()) {
      band.swap(spare_.back());
      spare_.pop_back();
    }
  }
  band.resize(next->input.size());
  if (pending_) submit(std::move(pending_));
  pending_ = std::move(next);
  if (!write_ready(false)) return fail(error);
  return true;
}

// A filter byte before each row: none for a palette picture (what those compress best with),
// Sub for RGB (each byte less the one of the pixel to its left).
std::vector<uint8_t> Writer::filter(const Band& band) const {
  std::vector<uint8_t> out;
  const size_t row_bytes = indexed_ ? static_cast<size_t>(width_ + 1) / 2 : static_cast<size_t>(width_) * 3;
  out.reserve(band.rows * (row_bytes + 1));
  for (int r = 0; r < band.rows; ++r) {
    const uint8_t* in = band.input.data() + r * band.stride;
    if (indexed_) {
      out.push_back(0);
      for (int x = 0; x < width_; x += 2)
        out.push_back(static_cast<uint8_t>((in[x] & 15) << 4 | (x + 1 < width_ ? in[x + 1] & 15 : 0)));
    } else {
      out.push_back(1);
      for (size_t i = 0; i < row_bytes; ++i) out.push_back(static_cast<uint8_t>(in[i] - (i >= 3 ? in[i - 3] : 0)));
    }
  }
  return out;
}

void Writer::compress(Band& band) {
  const std::vector<uint8_t> filtered = filter(band);
  band.length = filtered.size();
  band.adler = compression::adler32(filtered.data(), filtered.size());
  band.output = compression::band(filtered, band.last);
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
    const int n = std::clamp(static_cast<int>(std::thread::hardware_concurrency()) / 4, 1, kMaxThreads);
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
// write failed.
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
    if (band->output.empty() || !chunk("IDAT", band->output.data(), band->output.size())) failed_ = true;
    adler_ = compression::adler32_combine(adler_, band->adler, band->length);
    filtered_length_ += band->length;
  }
}

bool Writer::finish(std::string& error) {
  if (failed_ || rows_ != end_row()) return fail(error);
  if (!pending_) pending_ = std::make_unique<Band>();  // no rows at all
  pending_->last = end_row() == height_;
  submit(std::move(pending_));
  while (bands_waiting() > 0 && write_ready(true)) {
  }
  stop_threads();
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
  if (file_.commit(error)) return true;
  failure_ = file_.failure();
  return false;
}

void Writer::stop_threads() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    quit_ = true;
  }
  work_.notify_all();
  for (std::thread& t : threads_) t.join();
  threads_.clear();
  quit_ = false;
}

bool Writer::fail(std::string& error) {
  failed_ = true;
  if (error.empty())
    error = failure_ != 0                     ? io_error(path_, failure_)
            : rows_ != end_row() && rows_ > 0 ? path_ + ": not every row was written"
                                              : path_ + ": the picture could not be encoded";
  stop_threads();
  file_.abandon();
  return false;
}

}  // namespace png_io
