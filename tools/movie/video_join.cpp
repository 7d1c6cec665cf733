#include "video_join.h"

#include <algorithm>
#include <cstdio>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "batch_tool.h"
#include "muxer_file.h"
#include "video_writer.h"

namespace {

struct Input {
  std::string path;
  MoviePieceLabel label;
  AVFormatContext* format = nullptr;
  int stream = -1;
  bool transport = false;  // MPEG-TS: parameter sets in the stream, not in a header
};

struct Inputs {
  std::vector<Input> list;
  ~Inputs() {
    for (Input& in : list) avformat_close_input(&in.format);
  }
};

// The label the movie tool put into the piece, wherever its container keeps it.
std::string label_of(const AVFormatContext* f) {
  for (const char* key : {"comment", "service_name"}) {
    if (const AVDictionaryEntry* e = av_dict_get(f->metadata, key, nullptr, 0)) return e->value;
    for (unsigned p = 0; p < f->nb_programs; ++p)
      if (const AVDictionaryEntry* e = av_dict_get(f->programs[p]->metadata, key, nullptr, 0)) return e->value;
  }
  return "";
}

bool open_piece(Input& in) {
  if (avformat_open_input(&in.format, in.path.c_str(), nullptr, nullptr) < 0) return false;
  if (avformat_find_stream_info(in.format, nullptr) < 0) return false;
  in.stream = av_find_best_stream(in.format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  in.transport = std::string(in.format->iformat->name) == "mpegts";
  return in.stream >= 0 && in.format->nb_streams == 1 && parse_label(label_of(in.format), in.label);
}

std::string piece_name(int index, int count) {
  return "piece " + std::to_string(index) + "/" + std::to_string(count);
}

bool refuse(std::string& error, const std::string& reason) {
  error = reason;
  return false;
}

// Decodes a piece's frames as they are copied: a piece counts as whole only when every frame
// decodes without a fault the decoder can see (a frame cut short, a changed byte), and there
// are as many as its label says.
class FrameCheck {
 public:
  explicit FrameCheck(const AVCodecParameters* codec) {
    const AVCodec* decoder = avcodec_find_decoder(codec->codec_id);
    context_ = decoder ? avcodec_alloc_context3(decoder) : nullptr;
    frame_ = av_frame_alloc();
    ok_ = context_ && frame_ && avcodec_parameters_to_context(context_, codec) >= 0;
    if (ok_) {
      context_->err_recognition = AV_EF_CRCCHECK | AV_EF_BITSTREAM | AV_EF_BUFFER | AV_EF_EXPLODE;
      ok_ = avcodec_open2(context_, decoder, nullptr) >= 0;
    }
  }
  ~FrameCheck() {
    av_frame_free(&frame_);
    avcodec_free_context(&context_);
  }
  FrameCheck(const FrameCheck&) = delete;
  FrameCheck& operator=(const FrameCheck&) = delete;

  // A packet in; null for the end, after the last.
  void take(const AVPacket* packet) {
    if (!ok_) return;
    ok_ = avcodec_send_packet(context_, packet) >= 0;
    for (int status; ok_ && (status = avcodec_receive_frame(context_, frame_)) != AVERROR(EAGAIN) &&
                     status != AVERROR_EOF;) {
      ok_ = status >= 0 && frame_->decode_error_flags == 0 && !(frame_->flags & AV_FRAME_FLAG_CORRUPT);
      ++decoded_;
      av_frame_unref(frame_);
    }
  }
  bool whole(long frames) {
    take(nullptr);
    return ok_ && decoded_ == frames;
  }

 private:
  AVCodecContext* context_ = nullptr;
  AVFrame* frame_ = nullptr;
  bool ok_ = false;
  long decoded_ = 0;
};

}  // namespace

std::string label_text(const MoviePieceLabel& l) {
  char text[160];
  std::snprintf(text, sizeof text, "cardiolux-movie %s piece %d/%d frames %ld-%ld of %ld at %d fps",
                l.identity.c_str(), l.index, l.count, l.first, l.last, l.frames, l.fps);
  return text;
}

bool parse_label(const std::string& text, MoviePieceLabel& l) {
  char identity[17] = "";
  int used = 0;
  if (std::sscanf(text.c_str(), "cardiolux-movie %16[0-9a-f] piece %d/%d frames %ld-%ld of %ld at %d fps%n",
                  identity, &l.index, &l.count, &l.first, &l.last, &l.frames, &l.fps, &used) != 7 ||
      static_cast<size_t>(used) != text.size())
    return false;
  l.identity = identity;
  return l.identity.size() == 16 && l.index >= 1 && l.index <= l.count && l.first >= 0 &&
         l.first <= l.last && l.last < l.frames && l.fps > 0 && text == label_text(l);
}

bool join_movie(const std::string& out, const std::vector<std::string>& paths, std::string& error) {
  av_log_set_level(AV_LOG_QUIET);  // every failure is told in one line of our own
  VideoWriter::Container container;
  if (!VideoWriter::container_of(out, container))
    return refuse(error, "cannot tell the format of '" + out + "': .mp4, .mkv, .webm or .ts");
  if (paths.empty()) return refuse(error, "no pieces to join");
  Inputs inputs;
  for (const std::string& path : paths) {
    inputs.list.push_back({path, {}, nullptr, -1, false});
    if (!open_piece(inputs.list.back())) return refuse(error, path + ": not a piece of a movie");
    const Input &first = inputs.list.front(), &in = inputs.list.back();
    if (in.label.identity != first.label.identity || in.label.count != first.label.count ||
        in.label.frames != first.label.frames || in.label.fps != first.label.fps)
      return refuse(error, path + " is a piece of another movie than " + first.path);
  }
  std::vector<Input>& list = inputs.list;
  std::stable_sort(list.begin(), list.end(),
                   [](const Input& a, const Input& b) { return a.label.index < b.label.index; });
  const int count = list.front().label.count;
  for (size_t k = 1; k < list.size(); ++k)
    if (list[k].label.index == list[k - 1].label.index)
      return refuse(error, piece_name(list[k].label.index, count) + " is given twice: " + list[k - 1].path +
                               " and " + list[k].path);
  for (int i = 1; i <= count; ++i)
    if (static_cast<size_t>(i) > list.size() || list[i - 1].label.index != i)
      return refuse(error, piece_name(i, count) + " is missing");
  for (int i = 0; i < count; ++i)
    if (list[i].label.first != (i == 0 ? 0 : list[i - 1].label.last + 1) ||
        (i == count - 1 && list[i].label.last != list[i].label.frames - 1))
      return refuse(error, list[i].path + ": its frames do not follow on from the other pieces'");
  if (list.front().transport != (container == VideoWriter::Container::ts))
    return refuse(error, out + ": pieces in MPEG-TS join into .ts, the others into .mp4, .mkv or .webm");

  const int fps = list.front().label.fps;
  const AVRational frame_time{1, fps};
  AVFormatContext* format = nullptr;
  if (avformat_alloc_output_context2(&format, nullptr, VideoWriter::muxer_of(container), nullptr) < 0)
    return refuse(error, out + ": cannot set up the container");
  std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)> owner(format, avformat_free_context);
  format->flags |= AVFMT_FLAG_BITEXACT;
  AVStream* stream = avformat_new_stream(format, nullptr);
  const AVStream* source = list.front().format->streams[list.front().stream];
  if (!stream || avcodec_parameters_copy(stream->codecpar, source->codecpar) < 0)
    return refuse(error, out + ": cannot set up the stream");
  stream->codecpar->codec_tag = 0;
  stream->time_base = frame_time;
  stream->avg_frame_rate = stream->r_frame_rate = {fps, 1};
  MuxerFile file;
  if (!file.open(out, format, error)) return false;
  AVDictionary* muxing = nullptr;
  VideoWriter::set_muxing(container, fps, file.seekable(), &muxing);
  int status = avformat_write_header(format, &muxing);
  av_dict_free(&muxing);
  if (status < 0) return refuse(error, out + ": cannot write the container's header: " + av_reason(status));

  std::unique_ptr<AVPacket, void (*)(AVPacket*)> packet(av_packet_alloc(), [](AVPacket* p) { av_packet_free(&p); });
  if (!packet) return refuse(error, out + ": out of memory");
  for (Input& in : list) {
    batch_tool::stop_if_asked();
    const long frames = in.label.last - in.label.first + 1;
    long done = 0;
    int64_t previous = AV_NOPTS_VALUE;
    bool good = true;
    FrameCheck decoded(in.format->streams[in.stream]->codecpar);
    while (good && (status = av_read_frame(in.format, packet.get())) >= 0) {
      if (packet->stream_index == in.stream) {
        decoded.take(packet.get());
        // A piece's frames come coded in the order shown, the first one a key frame.
        const int64_t shown = packet->pts;
        good = done < frames && shown != AV_NOPTS_VALUE && (previous == AV_NOPTS_VALUE || shown > previous) &&
               (done > 0 || (packet->flags & AV_PKT_FLAG_KEY));
        previous = shown;
        packet->pts = packet->dts = av_rescale_q(in.label.first + done, frame_time, stream->time_base);
        packet->duration = av_rescale_q(1, frame_time, stream->time_base);
        packet->stream_index = stream->index;
        packet->pos = -1;
        ++done;
        if (good && (status = av_write_frame(format, packet.get())) < 0)
          return refuse(error, out + ": cannot write: " + av_reason(status));
      }
      av_packet_unref(packet.get());
    }
    if (!good || done != frames || status != AVERROR_EOF || !decoded.whole(frames))
      return refuse(error, in.path + ": the piece is damaged: it does not hold its " + std::to_string(frames) +
                               " frames whole and in order");
  }
  status = av_write_trailer(format);
  if (status < 0) return refuse(error, out + ": cannot finish the container: " + av_reason(status));
  return file.commit(error);
}
