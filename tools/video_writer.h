// Movies through FFmpeg's libraries: H.264 in MP4 or MPEG-TS, VP9 (VP8 where VP9 is missing)
// in WebM, 4:2:0. The muxer writes into a SafeFile through an I/O context of our own, so the
// movie appears only once it is whole; a failed or abandoned one leaves nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "safe_file.h"

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVIOContext;
struct AVPacket;
struct AVStream;
struct SwsContext;

class VideoWriter {
 public:
  enum class Container { mp4, webm, ts };

  // The container a name asks for by its extension (.mp4, .webm, .ts; "-" is MPEG-TS, the
  // one that streams); false for any other name.
  static bool container_of(const std::string& path, Container& c);
  // The encoder that container gets, or null when this FFmpeg has none.
  static const char* encoder_for(Container c);
  // H.264's speed presets offered, fastest first, as "a, b or c", and whether `name` is one.
  // The default keeps the encoding within a quarter of a deep zoom's processor time.
  static constexpr const char* kDefaultPreset = "veryfast";
  static std::string preset_names();
  static bool preset_known(const std::string& name);

  VideoWriter() = default;
  VideoWriter(const VideoWriter&) = delete;
  VideoWriter& operator=(const VideoWriter&) = delete;
  ~VideoWriter();  // abandons an unfinished movie

  // Even sides. The first frame gets timestamp `first_frame` (in frames): a piece of a longer
  // movie in MPEG-TS then carries its place in it. `preset` (a known one) is for H.264.
  bool open(const std::string& path, Container c, int width, int height, int fps,
            int64_t first_frame, const std::string& preset, std::string& error);
  // One frame of 8-bit RGB, rows `stride` bytes apart.
  bool write_rgb(const uint8_t* rgb, size_t stride, std::string& error);
  bool finish(std::string& error);

 private:
  bool encode(const AVFrame* frame, std::string& error);
  bool fail(const std::string& what, int code, std::string& error);
  void release();

  std::string path_;
  SafeFile file_;
  AVFormatContext* format_ = nullptr;
  AVIOContext* io_ = nullptr;
  AVCodecContext* encoder_ = nullptr;
  AVStream* stream_ = nullptr;
  AVFrame* frame_ = nullptr;
  AVPacket* packet_ = nullptr;
  SwsContext* convert_ = nullptr;
  int width_ = 0, height_ = 0;
  int64_t next_pts_ = 0;
  bool failed_ = false;
};
