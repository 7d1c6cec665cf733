// Movies through FFmpeg's libraries: H.264 in MP4, Matroska or MPEG-TS, VP9 (VP8 where VP9 is
// missing) in WebM, 4:2:0, into a MuxerFile: all or nothing. The encoders run on a fixed
// number of threads with every setting pinned, so the same frames give the same bytes on any
// machine and any number of processors.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "muxer_file.h"

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;
struct SwsContext;

class VideoWriter {
 public:
  enum class Container { mp4, mkv, webm, ts };

  // The container a name asks for by its extension (.mp4, .mkv, .webm, .ts; "-" is MPEG-TS,
  // the one that streams); false for any other name.
  static bool container_of(const std::string& path, Container& c);
  // FFmpeg's name of its muxer.
  static const char* muxer_of(Container c);
  // The container's tag that carries a movie's label: "service_name" for MPEG-TS (its
  // service's name), "comment" for the others.
  static const char* label_key(Container c);
  // The muxer's options for a movie of `fps` frames a second: an MP4's movie time scale is
  // its track's, so that durations and timestamps stay whole frames.
  static void set_muxing(Container c, int fps, bool seekable, struct AVDictionary** options);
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

  struct Settings {
    Container container;
    int width, height, fps;  // even sides
    int64_t first_frame = 0;  // its timestamp in frames in MPEG-TS: a piece's place in the movie
    bool in_order = false;    // frames coded in the order shown (no B-frames), as pieces are
    std::string label;        // into the container's label_key tag, when not empty
    std::string preset = kDefaultPreset;  // H.264's, one preset_known
  };
  bool open(const std::string& path, const Settings& settings, std::string& error);
  // One frame of 8-bit RGB, rows `stride` bytes apart.
  bool write_rgb(const uint8_t* rgb, size_t stride, std::string& error);
  bool finish(std::string& error);

 private:
  bool encode(const AVFrame* frame, std::string& error);
  bool fail(const std::string& what, int code, std::string& error);
  void release();

  std::string path_;
  MuxerFile file_;
  AVFormatContext* format_ = nullptr;
  AVCodecContext* encoder_ = nullptr;
  AVStream* stream_ = nullptr;
  AVFrame* frame_ = nullptr;
  AVPacket* packet_ = nullptr;
  SwsContext* convert_ = nullptr;
  int width_ = 0, height_ = 0;
  int64_t next_pts_ = 0;
  bool failed_ = false;
};
