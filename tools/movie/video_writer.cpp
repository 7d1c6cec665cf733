#include "video_writer.h"

#include <algorithm>
#include <iterator>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace {

// Threads of the encoders: fixed, as the bytes of a movie depend on them, and so does its
// memory (x264 would run one and a half per processor, each holding frames of its own).
constexpr int kEncoderThreads = 4;

// x264's presets, each with the frames its look-ahead may hold: the preset's own up to
// veryfast, 10 above it, where 20 to 40 frames of 720p took the movie past 250 MB. The
// slower presets' extra reference frames would take it further, so they are not offered.
struct Preset {
  const char* name;
  int lookahead;
};
constexpr Preset kPresets[] = {{"ultrafast", 0}, {"superfast", 0}, {"veryfast", 10},
                               {"faster", 10},   {"fast", 10},      {"medium", 10}};

const Preset* find_preset(const std::string& name) {
  for (const Preset& p : kPresets)
    if (name == p.name) return &p;
  return nullptr;
}

}  // namespace

bool VideoWriter::container_of(const std::string& path, Container& c) {
  auto ends_with = [&](const char* tail) {
    const std::string t = tail;
    return path.size() > t.size() && path.compare(path.size() - t.size(), t.size(), t) == 0;
  };
  if (path == "-" || ends_with(".ts"))
    c = Container::ts;
  else if (ends_with(".mp4"))
    c = Container::mp4;
  else if (ends_with(".mkv"))
    c = Container::mkv;
  else if (ends_with(".webm"))
    c = Container::webm;
  else
    return false;
  return true;
}

const char* VideoWriter::muxer_of(Container c) {
  switch (c) {
    case Container::mp4: return "mp4";
    case Container::mkv: return "matroska";
    case Container::webm: return "webm";
    case Container::ts: return "mpegts";
  }
  return "mpegts";
}

const char* VideoWriter::label_key(Container c) { return c == Container::ts ? "service_name" : "comment"; }

void VideoWriter::set_muxing(Container c, int fps, bool seekable, AVDictionary** options) {
  if (c != Container::mp4) return;
  av_dict_set_int(options, "video_track_timescale", fps, 0);
  av_dict_set_int(options, "movie_timescale", fps, 0);
  // A pipe cannot be gone back into: MP4 then comes in fragments, each announced up front.
  if (!seekable) av_dict_set(options, "movflags", "frag_keyframe+empty_moov+default_base_moof", 0);
}

std::string VideoWriter::preset_names() {
  std::string names;
  const int n = static_cast<int>(std::size(kPresets));
  for (int i = 0; i < n; ++i) names += std::string(i == 0 ? "" : i + 1 == n ? " or " : ", ") + kPresets[i].name;
  return names;
}

bool VideoWriter::preset_known(const std::string& name) { return find_preset(name) != nullptr; }

const char* VideoWriter::encoder_for(Container c) {
  const char* const names[] = {c == Container::webm ? "libvpx-vp9" : "libx264",
                               c == Container::webm ? "libvpx" : nullptr};
  for (const char* name : names)
    if (name && avcodec_find_encoder_by_name(name)) return name;
  return nullptr;
}

VideoWriter::~VideoWriter() { release(); }

void VideoWriter::release() {
  sws_freeContext(convert_);
  convert_ = nullptr;
  av_packet_free(&packet_);
  av_frame_free(&frame_);
  avcodec_free_context(&encoder_);
  avformat_free_context(format_);
  format_ = nullptr;
  stream_ = nullptr;
  file_.abandon();
}

bool VideoWriter::fail(const std::string& what, int code, std::string& error) {
  failed_ = true;
  error = path_ + ": " + what + (code < 0 ? ": " + av_reason(code) : "");
  release();
  return false;
}

bool VideoWriter::open(const std::string& path, const Settings& settings, std::string& error) {
  av_log_set_level(AV_LOG_QUIET);  // every failure is told in one line of our own
  const Container c = settings.container;
  const int width = settings.width, height = settings.height, fps = settings.fps;
  path_ = path;
  width_ = width;
  height_ = height;
  next_pts_ = c == Container::ts ? settings.first_frame : 0;
  const char* encoder_name = encoder_for(c);
  if (!encoder_name) return fail("this FFmpeg has no encoder for it", 0, error);
  const AVCodec* codec = avcodec_find_encoder_by_name(encoder_name);
  int status = avformat_alloc_output_context2(&format_, nullptr, muxer_of(c), nullptr);
  if (status < 0) return fail("cannot set up the container", status, error);
  // No random identifiers (Matroska's) nor times: the same frames give the same file.
  format_->flags |= AVFMT_FLAG_BITEXACT;

  encoder_ = avcodec_alloc_context3(codec);
  if (!encoder_) return fail("cannot set up the encoder", AVERROR(ENOMEM), error);
  encoder_->width = width;
  encoder_->height = height;
  encoder_->time_base = {1, fps};
  encoder_->framerate = {fps, 1};
  encoder_->pix_fmt = AV_PIX_FMT_YUV420P;
  // The colours as sRGB displays show them, in the matrix and range players expect.
  encoder_->color_range = AVCOL_RANGE_MPEG;
  encoder_->colorspace = AVCOL_SPC_BT709;
  encoder_->color_primaries = AVCOL_PRI_BT709;
  encoder_->color_trc = AVCOL_TRC_IEC61966_2_1;
  if (format_->oformat->flags & AVFMT_GLOBALHEADER) encoder_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  encoder_->thread_count = kEncoderThreads;
  encoder_->thread_type = FF_THREAD_FRAME;
  if (settings.in_order) encoder_->max_b_frames = 0;
  AVDictionary* options = nullptr;
  if (c == Container::webm) {
    av_dict_set(&options, "crf", "30", 0);
    av_dict_set(&options, "b", "0", 0);
    // libvpx's real-time mode at speed 6 keeps up with the renderer; its "good" mode takes
    // several times as long for a file a tenth smaller.
    av_dict_set(&options, "deadline", "realtime", 0);
    av_dict_set(&options, "cpu-used", "6", 0);
    av_dict_set(&options, "row-mt", "1", 0);
    // Each frame coded as it comes: libvpx's 25 frames of lag held 60 MB more at 720p for a
    // file no smaller.
    av_dict_set(&options, "lag-in-frames", "0", 0);
  } else {
    const Preset* p = find_preset(settings.preset);
    if (!p) return fail("no H.264 preset '" + settings.preset + "'", 0, error);
    av_dict_set(&options, "preset", p->name, 0);
    av_dict_set(&options, "crf", "18", 0);
    av_dict_set_int(&options, "rc-lookahead", p->lookahead, 0);
    // x264 would pick its slicing and look-ahead threads from the processor otherwise.
    av_dict_set(&options, "x264-params", "sliced-threads=0:lookahead-threads=1", 0);
  }
  status = avcodec_open2(encoder_, codec, &options);
  av_dict_free(&options);
  if (status < 0) return fail(std::string("cannot start ") + encoder_name, status, error);

  stream_ = avformat_new_stream(format_, nullptr);
  if (!stream_) return fail("cannot set up the stream", AVERROR(ENOMEM), error);
  stream_->time_base = encoder_->time_base;
  status = avcodec_parameters_from_context(stream_->codecpar, encoder_);
  if (status < 0) return fail("cannot set up the stream", status, error);

  if (!settings.label.empty()) av_dict_set(&format_->metadata, label_key(c), settings.label.c_str(), 0);

  if (!file_.open(path, format_, error)) {
    failed_ = true;
    release();
    return false;
  }
  AVDictionary* muxing = nullptr;
  set_muxing(c, fps, file_.seekable(), &muxing);
  status = avformat_write_header(format_, &muxing);
  av_dict_free(&muxing);
  if (status < 0) return fail("cannot write the container's header", status, error);

  frame_ = av_frame_alloc();
  packet_ = av_packet_alloc();
  if (!frame_ || !packet_) return fail("out of memory", AVERROR(ENOMEM), error);
  frame_->format = AV_PIX_FMT_YUV420P;
  frame_->width = width;
  frame_->height = height;
  frame_->color_range = encoder_->color_range;
  frame_->colorspace = encoder_->colorspace;
  frame_->color_primaries = encoder_->color_primaries;
  frame_->color_trc = encoder_->color_trc;
  status = av_frame_get_buffer(frame_, 0);
  if (status < 0) return fail("out of memory", status, error);
  convert_ = sws_getContext(width, height, AV_PIX_FMT_RGB24, width, height, AV_PIX_FMT_YUV420P,
                            SWS_BILINEAR | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INP, nullptr, nullptr,
                            nullptr);
  if (!convert_) return fail("cannot set up the colour conversion", 0, error);
  sws_setColorspaceDetails(convert_, sws_getCoefficients(SWS_CS_ITU709), 1,
                           sws_getCoefficients(SWS_CS_ITU709), 0, 0, 1 << 16, 1 << 16);
  return true;
}

bool VideoWriter::encode(const AVFrame* frame, std::string& error) {
  int status = avcodec_send_frame(encoder_, frame);
  if (status < 0) return fail("the encoder failed", status, error);
  for (;;) {
    status = avcodec_receive_packet(encoder_, packet_);
    if (status == AVERROR(EAGAIN) || status == AVERROR_EOF) return true;
    if (status < 0) return fail("the encoder failed", status, error);
    // Every frame lasts one frame: without it MP4 cuts the last frame off its edit list.
    if (packet_->duration <= 0) packet_->duration = 1;
    av_packet_rescale_ts(packet_, encoder_->time_base, stream_->time_base);
    packet_->stream_index = stream_->index;
    status = av_interleaved_write_frame(format_, packet_);
    if (status < 0) return fail("cannot write", status, error);
  }
}

bool VideoWriter::write_rgb(const uint8_t* rgb, size_t stride, std::string& error) {
  if (failed_ || !encoder_) return fail("not open", 0, error);
  int status = av_frame_make_writable(frame_);
  if (status < 0) return fail("out of memory", status, error);
  const uint8_t* const planes[1] = {rgb};
  const int strides[1] = {static_cast<int>(stride)};
  sws_scale(convert_, planes, strides, 0, height_, frame_->data, frame_->linesize);
  frame_->pts = next_pts_++;
  return encode(frame_, error);
}

bool VideoWriter::finish(std::string& error) {
  if (failed_ || !encoder_) return fail("not open", 0, error);
  if (!encode(nullptr, error)) return false;
  int status = av_write_trailer(format_);
  if (status < 0) return fail("cannot finish the container", status, error);
  if (!file_.commit(error)) {
    failed_ = true;
    release();
    return false;
  }
  release();
  return true;
}
