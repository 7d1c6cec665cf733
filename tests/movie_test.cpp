// The zoom movie: its path of views, its frames against the batch renderer's pictures, pieces
// and thread counts, the videos it writes, and what it refuses.
#include <gtest/gtest.h>

#include <png.h>
#include <sched.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include "batch_tool.h"
#include "decoded_png.h"
#include "files.h"
#include "frame_path.h"
#include "model.h"
#include "ondas_color.h"
#include "same_bits.h"
#include "tool_run.h"
#include "view_geometry.h"
#include "zoom_path.h"

namespace {

namespace fs = std::filesystem;

// Both views are 4:3, like the 64x48 frames most tests draw, and the second is 64 times narrower:
// 3.2 against 0.05. Each line needs its own CRLF because fractal_file joins these strings as they
// are.
const char* const kFromView = "x1=-2.5\r\ny1=-1.2\r\nx2=0.7\r\ny2=1.2\r\n";
const char* const kToView = "x1=-0.75\r\ny1=0.05\r\nx2=-0.7\r\ny2=0.0875\r\n";
// The two sets differ in all six values, so a frame coloured from the wrong file cannot match by
// chance of a shared wave.
const char* const kFromWaves = "a1=10\r\np1=2\r\na2=40\r\np2=3\r\na3=63\r\np3=5\r\n";
const char* const kToWaves = "a1=50\r\np1=1\r\na2=5\r\np2=4\r\na3=20\r\np3=0\r\n";

std::string fractal_file(const char* view, const char* waves, int limit) {
  return std::string("MANDELBROT\r\n") + view + waves + "lm=" + std::to_string(limit) + "\r\n";
}

// from.fra and to.fra with different colour waves, and to-coloured-as-from.fra: TO's view in
// FROM's colours, as every frame of the movie is coloured.
void write_views(const files::TempDir& dir) {
  // The limits differ as well as the views, so the last frame has to be drawn with 300 steps, not
  // with the 64 of the first.
  files::write(dir / "from.fra", fractal_file(kFromView, kFromWaves, 64));
  files::write(dir / "to.fra", fractal_file(kToView, kToWaves, 300));
  files::write(dir / "to-coloured-as-from.fra", fractal_file(kToView, kFromWaves, 300));
}

// Padding to six digits makes the alphabetical order of names the order of frames: 5 gives
// frame-000005.png.
std::string frame_name(int frame) {
  char name[32];
  std::snprintf(name, sizeof name, "frame-%06d.png", frame);
  return name;
}

// Runs the tool in the temporary directory, so the relative names in args refer to files there.
ToolRun movie(const files::TempDir& dir, const std::string& args) {
  return run_tool(dir, dir.path(), "cardiolux-movie", args);
}

// Directory iteration comes in no fixed order, so the names are sorted to make two listings
// comparable. Only the top level is listed, not what subfolders hold.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// The 16 colours of a 4-bit PNG as stored, read with libpng.
std::vector<png_color> palette_of(const std::string& path) {
  // Stays empty when the file cannot be opened or libpng reports an error, so callers check the
  // size before they index.
  std::vector<png_color> colours;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return colours;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports errors by jumping back here with a nonzero value, which skips the reading and
  // goes on to the cleanup below.
  if (!setjmp(png_jmpbuf(png))) {
    png_init_io(png, file);
    png_read_info(png, info);
    png_colorp plte = nullptr;
    int count = 0;
    // The palette array belongs to libpng and goes with the read struct, so its entries are copied
    // out before that is destroyed.
    if (png_get_PLTE(png, info, &plte, &count)) colours.assign(plte, plte + count);
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  return colours;
}

// A video read back with libavformat and libavcodec: its frames decoded and counted, the
// first one as RGB.
struct DecodedVideo {
  int frames = 0, width = 0, height = 0;
  // Name of the decoder that was opened, which the tests compare with the codec expected for each
  // extension.
  std::string codec;
  AVPixelFormat pixels = AV_PIX_FMT_NONE;
  // last_rgb is overwritten by each decoded frame, so it ends up holding the final one.
  std::vector<uint8_t> first_rgb, last_rgb;
  std::vector<int64_t> key_frames;  // the packets' positions in decoding order
  std::vector<double> shown;        // the packets' timestamps in seconds from the first, in decoding order
  std::vector<std::string> warnings;  // what FFmpeg's libraries warned of while reading
};

// FFmpeg's log callback has no argument for the caller's own data, so the destination is passed
// through this global. While it is null, messages are dropped. It allows for one decoding at a
// time.
std::vector<std::string>* g_warnings = nullptr;

// FFmpeg's levels grow as messages get less serious, so anything above AV_LOG_WARNING is
// information or debugging. The level set with av_log_set_level is applied by the default
// callback, so this one has to filter for itself.
void keep_warning(void*, int level, const char* format, va_list args) {
  if (level > AV_LOG_WARNING || !g_warnings) return;
  char text[512];
  // A message longer than 511 characters is cut short, which is enough to tell that a warning came
  // and what it was about.
  std::vsnprintf(text, sizeof text, format, args);
  g_warnings->push_back(text);
}

// Converts a decoded frame to packed RGB at its own size, so only the pixel format changes and no
// scaling blurs the comparison with the PNG frames.
std::vector<uint8_t> rgb_of(const AVFrame* frame) {
  const AVPixelFormat format = static_cast<AVPixelFormat>(frame->format);
  SwsContext* rgb = sws_getContext(frame->width, frame->height, format, frame->width, frame->height,
                                   AV_PIX_FMT_RGB24, SWS_BILINEAR | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
  // swscale would otherwise assume BT.601. The source is read as BT.709 in limited range (0) and
  // written in full range (1). Brightness is unchanged, and contrast and saturation are 1.0 in
  // 16.16 fixed point, that is 1 << 16.
  sws_setColorspaceDetails(rgb, sws_getCoefficients(SWS_CS_ITU709), 0, sws_getCoefficients(SWS_CS_ITU709), 1,
                           0, 1 << 16, 1 << 16);
  // Rows follow each other without padding, as mean_difference expects: 64x48 takes 64 * 48 * 3 =
  // 9216 bytes.
  std::vector<uint8_t> out(static_cast<size_t>(frame->width) * frame->height * 3);
  uint8_t* planes[1] = {out.data()};
  const int strides[1] = {frame->width * 3};
  sws_scale(rgb, frame->data, frame->linesize, 0, frame->height, planes, strides);
  sws_freeContext(rgb);
  return out;
}

// Reads the whole file packet by packet and fills `out`. The counts and lists are added to rather
// than reset, so pass a fresh DecodedVideo. Returns false when the file does not open, holds no
// video stream, has no usable decoder or contains a packet the decoder rejects. `format` forces a
// demuxer, and null lets FFmpeg detect it.
bool decode_video(const std::string& path, DecodedVideo& out, const char* format = nullptr) {
  av_log_set_level(AV_LOG_WARNING);
  av_log_set_callback(keep_warning);
  g_warnings = &out.warnings;
  AVFormatContext* input = nullptr;
  AVDictionary* options = nullptr;
  // The concat demuxer's default safe mode accepts only simple relative names, while the list in
  // the joining test gives the pieces by their path in the temporary directory.
  if (format) av_dict_set(&options, "safe", "0", 0);
  const AVInputFormat* forced = format ? av_find_input_format(format) : nullptr;
  const bool opened = avformat_open_input(&input, path.c_str(), forced, &options) == 0;
  // Opening removes the options it used and leaves the rest in the dictionary, so it is freed
  // whether or not opening succeeded.
  av_dict_free(&options);
  if (!opened) return false;
  AVCodecContext* decoder = nullptr;
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  bool ok = avformat_find_stream_info(input, nullptr) >= 0;
  // A failed probe yields index -1, so the test on the next line covers both that and a file
  // without video.
  const int index = ok ? av_find_best_stream(input, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0) : -1;
  ok = index >= 0;
  if (ok) {
    const AVCodecParameters* parameters = input->streams[index]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
    // An unknown codec leaves decoder null, which makes ok false before anything uses it.
    decoder = codec ? avcodec_alloc_context3(codec) : nullptr;
    ok = decoder && avcodec_parameters_to_context(decoder, parameters) >= 0 &&
         avcodec_open2(decoder, codec, nullptr) >= 0;
    if (ok) out.codec = codec->name;
  }
  // One packet may yield no frame yet or several, so frames are taken until the decoder has none
  // ready. Any nonzero result ends the loop, be it a need for more input, the end of the stream or
  // an error.
  auto take_frames = [&] {
    while (avcodec_receive_frame(decoder, frame) == 0) {
      if (out.frames++ == 0) {
        out.width = frame->width, out.height = frame->height;
        out.pixels = static_cast<AVPixelFormat>(frame->format);
        out.first_rgb = rgb_of(frame);
      }
      out.last_rgb = rgb_of(frame);
    }
  };
  int64_t packets = 0;
  while (ok && av_read_frame(input, packet) >= 0) {
    if (packet->stream_index == index) {
      // The counter moves only for packets of the chosen stream, so position 0 is the first video
      // packet even if other streams come earlier.
      if (packet->flags & AV_PKT_FLAG_KEY) out.key_frames.push_back(packets);
      ++packets;
      const AVStream* stream = input->streams[index];
      // A container's clock need not start at zero, and MPEG-TS often does not, so times are taken
      // relative to the stream's start.
      const int64_t start = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;
      // A packet without a timestamp is recorded as -1, which matches no frame time. With a time
      // base of 1/90000, 3600 ticks after the start become 0.04 s, the second frame at 25 frames a
      // second.
      out.shown.push_back(packet->pts == AV_NOPTS_VALUE ? -1 : (packet->pts - start) * av_q2d(stream->time_base));
      // The decoder is emptied after each packet. If frames were left waiting, it could refuse the
      // next packet, and that would count here as a failure.
      ok = avcodec_send_packet(decoder, packet) >= 0;
      take_frames();
    }
    // Each packet read holds a reference to its data, including those of streams that are skipped,
    // so it is released on both paths.
    av_packet_unref(packet);
  }
  if (ok) {
    // A null packet tells the decoder that the input is over, and it then hands out the frames it
    // was holding back. Without this step the frame count could fall short and last_rgb would not
    // be the final frame.
    avcodec_send_packet(decoder, nullptr);
    take_frames();
  }
  av_frame_free(&frame);
  av_packet_free(&packet);
  // The cleanup also runs after a failure, when decoder may still be null, which this call
  // accepts.
  avcodec_free_context(&decoder);
  avformat_close_input(&input);
  g_warnings = nullptr;
  return ok;
}

// Averages the absolute difference over every colour channel, in levels of 0 to 255. The loops are
// bounded by the PNG's size, so rgb must hold a picture of the same width and height, packed three
// bytes to a pixel.
double mean_difference(const std::vector<uint8_t>& rgb, const DecodedPng& png) {
  double sum = 0;
  for (size_t y = 0; y < png.height; ++y)
    for (size_t i = 0; i < png.width * 3; ++i)
      sum += std::abs(rgb[y * png.width * 3 + i] - png.rows[y][i]);
  return sum / (png.width * png.height * 3.0);
}

TEST(MoviePath, ZoomsByOneFactorPerFrameAndEndsExactlyOnBothViews) {
  struct Case { const char* name; zoom_path::View from, to; };
  const Case cases[] = {
      {"into a corner", {-2.5, -1.2, 0.7, 1.2, 256},
       {-0.743644387, 0.131825529, -0.743643387, 0.131826279, 10240}},
      {"out of it", {-0.75, 0.05, -0.7, 0.0875, 1000}, {-2.5, -1.2, 0.7, 1.2, 100}},
      {"a pan at one size", {-1, -1, 0, 0, 50}, {0.5, 0.25, 1.5, 1.25, 50}},
      {"a new aspect", {-2, -1, 1, 1, 64}, {-0.2, 0.1, 0, 0.3, 128}},
  };
  // Forty frames are joined by 39 steps, which is why the exponents below divide by frames - 1.
  const int frames = 40;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const zoom_path::Path path(c.from, c.to, frames);
    // Both ends are compared bit by bit, not within a tolerance: a first or last view that was
    // merely computed to be close would fail.
    auto same = [](const zoom_path::View& a, const zoom_path::View& b) {
      return same_bits(a.x1, b.x1) && same_bits(a.y1, b.y1) && same_bits(a.x2, b.x2) &&
             same_bits(a.y2, b.y2) && a.limit == b.limit;
    };
    EXPECT_TRUE(same(path.at(0), c.from));
    EXPECT_TRUE(same(path.at(frames - 1), c.to));
    // Along each axis the extent changes by one factor per frame, and the point the
    // similarity between the views keeps fixed (at infinity for a pan) keeps its place on
    // the screen: the centre moves by the same factor's steps.
    for (int axis = 0; axis < 2; ++axis) {
      auto lo = [&](const zoom_path::View& v) { return axis ? v.y1 : v.x1; };
      auto hi = [&](const zoom_path::View& v) { return axis ? v.y2 : v.x2; };
      // Each axis has its own factor, because in "a new aspect" x shrinks 15 times (3 to 0.2) and
      // y only 10 times (2 to 0.2).
      const double factor =
          std::pow((hi(c.to) - lo(c.to)) / (hi(c.from) - lo(c.from)), 1.0 / (frames - 1));
      double previous_step = 0;
      for (int i = 1; i < frames; ++i) {
        const zoom_path::View a = path.at(i - 1), b = path.at(i);
        EXPECT_NEAR((hi(b) - lo(b)) / (hi(a) - lo(a)), factor, 1e-6 * factor)
            << "axis " << axis << " frame " << i;
        const double step = (lo(b) + hi(b)) / 2 - (lo(a) + hi(a)) / 2;
        // The first step has no earlier one to compare with. For the pan the factor is 1, so all
        // steps are equal, 1.5 / 39 along x. The added 1e-15 keeps the tolerance above zero even
        // when a step is tiny.
        if (i > 1) {
          EXPECT_NEAR(step, previous_step * factor, 1e-6 * std::fabs(previous_step) + 1e-15) << i;
        }
        previous_step = step;
      }
    }
    // The iteration limit goes geometrically, rounded.
    for (int i = 0; i < frames; ++i) {
      const double t = i / (frames - 1.0);
      // The cast matters when the limit falls: 100 / 1000 in integers would be 0. In "out of it",
      // frame 13 has t = 1/3, and 1000 * 0.1^(1/3) = 464.2 rounds to 464.
      const double limit = c.from.limit * std::pow(double(c.to.limit) / c.from.limit, t);
      EXPECT_EQ(path.at(i).limit, std::lround(limit)) << i;
    }
  }
}

TEST(MoviePath, AViewIsResolvedWhenDoublesTellItsPixelsApart) {
  struct Case { zoom_path::View view; int width, height; bool resolved; };
  const zoom_path::View deep{-0.74364438700000002, 0.13182552900000001, -0.74364438699999358,
                             0.13182552900000484, 1};
  const Case cases[] = {
      {{-2.5, -1.2, 0.7, 1.2, 1}, 7680, 4320, true},
      {{-0.743644387, 0.131825529, -0.743643387, 0.131826279, 1}, 1280, 720, true},
      {deep, 640, 480, false},
      {deep, 16, 12, true},
      {{1, 1, std::nextafter(1.0, 2.0), 2, 1}, 16, 12, false},
      {{-1e-300, -1e-300, 1e-300, 1e-300, 1}, 640, 480, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(deep::doubles_resolve(c.view.x1, c.view.y1, c.view.x2, c.view.y2, c.width, c.height), c.resolved)
        << c.view.x1 << " " << c.view.x2 << " at " << c.width << "x" << c.height;
}

// An end as a movie reads it: in doubles, or (`deep`) its edges' digits in high precision.
InputView end_view(const char* x1, const char* y1, const char* x2, const char* y2, bool deep, int limit) {
  InputView in;
  std::snprintf(in.v.nombre, sizeof in.v.nombre, "MANDELBROT");
  in.v.limite = limit;
  auto d = std::make_shared<deep::View>();
  EXPECT_TRUE(deep::parse_view({x1, y1, x2, y2}, *d));
  in.v.x1 = d->x1.to_double(), in.v.y1 = d->y1.to_double();
  in.v.x2 = d->x2.to_double(), in.v.y2 = d->y2.to_double();
  if (deep) in.deep = d;
  return in;
}

bool same_deep_view(const deep::View& a, const deep::View& b) {
  return mpfr_equal_p(a.x1.get(), b.x1.get()) && mpfr_equal_p(a.y1.get(), b.y1.get()) &&
         mpfr_equal_p(a.x2.get(), b.x2.get()) && mpfr_equal_p(a.y2.get(), b.y2.get());
}

TEST(MovieFrames, DoublesWhileTheyTellThePixelsApartPerturbationAfterAndTheEndsAsGiven) {
  // Around c = -0.7436438870371587 + 0.1318259042053120i, 64 x 48 pixels, 12 frames: a frame
  // 1e-14 wide is the last whose pixels doubles tell apart.
  const auto wide = [](bool deep) { return end_view("-2.5", "-1.2", "0.7", "1.2", deep, 64); };
  const auto mid = [](bool deep) {
    return end_view("-0.7436438870371587", "0.13182590420531197", "-0.7436438870371586", "0.13182590420531205",
                    deep, 500);
  };
  const auto deepest = [](bool deep) {
    return end_view("-0.74364388703715870475219150611477", "0.13182590420531197049313205638513",
                    "-0.74364388703715870475219150611476", "0.13182590420531197049313205638514", deep, 2000);
  };
  struct Case {
    const char* name;
    InputView from, to;
    const char* drawn;  // a letter a frame: d in doubles, p by perturbation
  };
  const Case cases[] = {
      {"between views the explorer reads", wide(false), end_view("-0.75", "0.05", "-0.7", "0.0875", false, 300),
       "dddddddddddd"},
      {"into a deep view", wide(false), deepest(true), "dddddppppppp"},
      {"out of it", deepest(true), wide(false), "pppppppddddd"},
      {"an end read deep is drawn deep", wide(true), mid(false), "pdddddddddpd"},
      {"between deep views", mid(true), deepest(true), "pppppppppppp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Options o;
    o.from = "from.fra", o.to = "to.fra";
    o.frames = 12, o.width = 64, o.height = 48;
    const FramePath path(o, c.from, c.to);
    std::string drawn;
    for (long i = 0; i < o.frames; ++i) drawn += path.at(i).deep ? 'p' : 'd';
    EXPECT_EQ(drawn, c.drawn);
    // The ends are the views given, as they were read.
    for (const auto& [frame, end] : {std::make_pair(0L, &c.from), std::make_pair(o.frames - 1, &c.to)}) {
      const FrameView f = path.at(frame);
      EXPECT_EQ(f.view.limit, end->v.limite) << frame;
      if (end->deep) {
        ASSERT_TRUE(f.deep) << frame;
        EXPECT_TRUE(same_deep_view(*f.deep, *end->deep)) << frame;
      } else {
        EXPECT_TRUE(same_bits(f.view.x1, end->v.x1) && same_bits(f.view.y1, end->v.y1) &&
                    same_bits(f.view.x2, end->v.x2) && same_bits(f.view.y2, end->v.y2))
            << frame;
      }
    }
  }
}

TEST(MovieFrames, APathWithNothingToZoomOrAnEndTooSmallForDoublesIsRefused) {
  struct Case {
    const char* name;
    InputView from, to;
  };
  const InputView wide = end_view("-2.5", "-1.2", "0.7", "1.2", false, 64);
  const Case cases[] = {
      {"the same view twice", wide, wide},
      {"the same view, once deep", end_view("-2.5", "-1.25", "0.75", "1.25", false, 64),
       end_view("-2.5", "-1.25", "0.75", "1.25", true, 64)},
      {"an end doubles cannot draw at the size", wide,
       end_view("-0.74364388703715870", "0.13182590420531197", "-0.74364388703715869", "0.13182590420531198",
                false, 64)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Options o;
    o.from = "from.fra", o.to = "to.fra";
    o.frames = 12, o.width = 64, o.height = 48;
    try {
      const FramePath path(o, c.from, c.to);
      ADD_FAILURE() << "not refused";
    } catch (const batch_tool::Ending& e) {
      EXPECT_EQ(e.status, batch_tool::kFailed) << e.text;
    }
  }
}

TEST(Movie, TheFirstAndLastFramesAreTheRenderersPicturesOfBothViews) {
  for (const char* variant : {"--style 0", "--style 1", "--supersample 2"}) {
    SCOPED_TRACE(variant);
    files::TempDir dir;
    write_views(dir);
    // The same size and variant go to both tools, so any difference between the pictures comes
    // from the movie's path or colours.
    const std::string options = std::string(" --size 64x48 ") + variant;
    ASSERT_EQ(movie(dir, "from.fra to.fra -o frames/ --frames 12" + options).status, 0);
    ASSERT_EQ(names_in(dir / "frames").size(), 12u);
    const struct { const char* input; int frame; } ends[] = {{"from.fra", 0},
                                                             {"to-coloured-as-from.fra", 11}};
    for (const auto& end : ends) {
      const ToolRun r = run_tool(dir, dir.path(), "cardiolux-render",
                                 std::string(end.input) + " -o want.png" + options);
      ASSERT_EQ(r.status, 0) << r.err;
      DecodedPng want, got;
      ASSERT_TRUE(read_png(dir / "want.png", want));
      ASSERT_TRUE(read_png(dir / ("frames/" + frame_name(end.frame)), got));
      EXPECT_EQ(got.width, 64u);
      // Compared inside EXPECT_TRUE so that a failure does not print every byte of both pictures.
      EXPECT_TRUE(got.rows == want.rows) << end.input;
    }
    // Each frame carries its view as a capture does: the renderer draws it again from there.
    const ToolRun r = run_tool(dir, dir.path(), "cardiolux-render",
                               "frames/" + frame_name(5) + " -o again.png" + options);
    ASSERT_EQ(r.status, 0) << r.err;
    DecodedPng again, frame;
    ASSERT_TRUE(read_png(dir / "again.png", again));
    ASSERT_TRUE(read_png(dir / ("frames/" + frame_name(5)), frame));
    EXPECT_TRUE(again.rows == frame.rows);
  }
}

TEST(Movie, FromTheStartViewToA1e100ViewItEndsOnTheRenderersPictures) {
  files::TempDir dir;
  files::write(dir / "from.fra", fractal_file(kFromView, kFromWaves, 256));
  // About 1e-100 wide, a little off i: edges longer than the explorer reads.
  const std::string zeros(100, '0');
  const std::string deep_view = "x1=-0." + zeros + "5\r\ny1=0." + std::string(100, '9') + "7\r\nx2=0." + zeros +
                                "9\r\ny2=1." + zeros + "2\r\n";
  files::write(dir / "to.fra", fractal_file(deep_view.c_str(), kFromWaves, 3000));
  const std::string options = " --size 48x36";
  const ToolRun m = movie(dir, "from.fra to.fra -o frames/ --frames 16" + options);
  ASSERT_EQ(m.status, 0) << m.err;
  ASSERT_EQ(names_in(dir / "frames").size(), 16u);
  const struct { const char* input; int frame; } ends[] = {{"from.fra", 0}, {"to.fra", 15},
                                                           {"frames/frame-000002.png", 2},
                                                           {"frames/frame-000009.png", 9}};
  for (const auto& end : ends) {
    SCOPED_TRACE(end.input);
    const ToolRun r = run_tool(dir, dir.path(), "cardiolux-render", std::string(end.input) + " -o want.png" + options);
    ASSERT_EQ(r.status, 0) << r.err;
    DecodedPng want, got;
    ASSERT_TRUE(read_png(dir / "want.png", want));
    ASSERT_TRUE(read_png(dir / ("frames/" + frame_name(end.frame)), got));
    EXPECT_TRUE(got.rows == want.rows);
  }
}

TEST(Movie, PiecesAndThreadCountsGiveTheSameFrames) {
  files::TempDir dir;
  write_views(dir);
  // Rotation is switched on because it depends on a frame's place in the whole movie. A piece that
  // counted time from its own first frame would give frame 4 no turn instead of two.
  const std::string movie_options =
      "from.fra to.fra --frames 12 --fps 4 --size 64x48 --style 0 --rotate";
  ASSERT_EQ(movie(dir, movie_options + " -o whole/").status, 0);
  struct Variant { const char* out; std::vector<std::string> runs; };
  const Variant variants[] = {
      {"one-thread/", {"--threads 1"}},
      {"three-pieces/", {"--range 0-3", "--range 4-8", "--range 9-11"}},
  };
  for (const Variant& v : variants) {
    SCOPED_TRACE(v.out);
    const std::string out = v.out;
    // The three ranges write into the same folder one after another, so each run must also leave
    // the earlier pieces' frames in place. Ranges include both ends: 4, 5 and 3 frames make the
    // 12.
    for (const std::string& run : v.runs) {
      const ToolRun r = movie(dir, movie_options + " -o " + out + " " + run);
      ASSERT_EQ(r.status, 0) << run << ": " << r.err;
    }
    // The names are compared first, so a missing or extra frame is reported as such before any
    // contents are read.
    ASSERT_EQ(names_in(dir / out), names_in(dir / "whole"));
    for (const std::string& name : names_in(dir / "whole"))
      EXPECT_TRUE(files::read(dir / (out + name)) == files::read(dir / ("whole/" + name))) << name;
  }
}

TEST(Movie, RotateTurnsThePaletteOneEntryEvery450Milliseconds) {
  files::TempDir dir;
  write_views(dir);
  const std::string options = "from.fra to.fra --frames 12 --fps 4 --size 64x48";
  ASSERT_EQ(movie(dir, options + " --rotate -o turned/").status, 0);
  ASSERT_EQ(movie(dir, options + " -o still/").status, 0);
  // At 4 frames a second frame i shows 0.25 i seconds: the turns 450 ms steps have made by then.
  const int turns[12] = {0, 0, 1, 1, 2, 2, 3, 3, 4, 5, 5, 6};
  // These are the numbers of kFromWaves, amplitude and p in turn, and have to change together with
  // it.
  const ValoresPaleta waves{10, 2, 40, 3, 63, 5};
  // Frame 9 sits on an edge: 9 * 250 = 2250 ms is exactly five steps of 450 ms, and the fifth turn
  // already counts.
  for (int i = 0; i < 12; ++i) {
    const struct { const char* folder; int turn; } runs[] = {{"turned/", turns[i]}, {"still/", 0}};
    for (const auto& [folder, turn] : runs) {
      SCOPED_TRACE(folder + frame_name(i));
      const std::vector<png_color> palette = palette_of(dir / (folder + frame_name(i)));
      ASSERT_EQ(palette.size(), 16u);
      // Entry 0 stays black and takes no part in the turning, which runs over entries 1 to 15
      // only.
      EXPECT_TRUE(palette[0].red == 0 && palette[0].green == 0 && palette[0].blue == 0);
      for (int k = 1; k <= 15; ++k) {
        // Entry k shows the colour that stood `turn` places further on, wrapping from 15 to 1. At
        // frame 11, with six turns, entry 1 has colour 7 and entry 10 has (10 - 1 + 6) % 15 + 1 =
        // 1.
        const ColorOnda c = color_de_ondas(waves, (k - 1 + turn) % 15 + 1);
        EXPECT_EQ(palette[k].red, model::expand6(static_cast<uint8_t>(c.r))) << "entry " << k;
        EXPECT_EQ(palette[k].green, model::expand6(static_cast<uint8_t>(c.g))) << "entry " << k;
        EXPECT_EQ(palette[k].blue, model::expand6(static_cast<uint8_t>(c.b))) << "entry " << k;
      }
    }
  }
}

TEST(Movie, VideosHoldEveryFrameInTheirColours) {
  struct Case { const char *out, *more, *codec; };
  const Case cases[] = {{"movie.mp4", "", "h264"},
                        {"movie.webm", "", "vp9"},
                        {"movie.ts", "", "h264"},
                        {"fastest.mp4", " --preset ultrafast", "h264"},
                        {"slowest.ts", " --preset medium", "h264"}};
  files::TempDir dir;
  write_views(dir);
  const std::string options = "from.fra to.fra --frames 12 --size 64x48";
  ASSERT_EQ(movie(dir, options + " -o frames/ --range 0-0").status, 0);
  DecodedPng first;
  ASSERT_TRUE(read_png(dir / ("frames/" + frame_name(0)), first));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.out);
    const ToolRun r = movie(dir, options + " -o " + c.out + c.more);
    ASSERT_EQ(r.status, 0) << r.err;
    DecodedVideo v;
    ASSERT_TRUE(decode_video(dir / c.out, v));
    EXPECT_EQ(v.frames, 12);
    EXPECT_EQ(v.codec, c.codec);
    EXPECT_EQ(v.pixels, AV_PIX_FMT_YUV420P);
    ASSERT_EQ(v.width, 64);
    ASSERT_EQ(v.height, 48);
    // Lossy, but in the picture's colours: about 7 levels off on average at this size, where
    // BT.601's matrix in place of BT.709's already gives over 10 and swapped planes far more.
    EXPECT_LT(mean_difference(v.first_rgb, first), 9);
  }
}

TEST(Movie, PiecesStartOnAKeyFrameAndJoinWithoutReencoding) {
  files::TempDir dir;
  write_views(dir);
  const std::string options = "from.fra to.fra --frames 12 --size 64x48";
  // Pieces of unequal length, 4, 5 and 3 frames, so a joining that assumes equal ones would not
  // add up to 12.
  const char* const ranges[] = {"0-3", "4-8", "9-11"};
  // MPEG-TS pieces join by putting their bytes one after the other, MP4 pieces through
  // FFmpeg's concat demuxer: what `cat` and `ffmpeg -f concat -c copy` read.
  std::string joined, list;
  for (int p = 0; p < 3; ++p) {
    const std::string name = "piece-" + std::to_string(p);
    for (const char* extension : {".ts", ".mp4"}) {
      const ToolRun r = movie(dir, options + " --range " + ranges[p] + " -o " + name + extension);
      ASSERT_EQ(r.status, 0) << r.err;
      DecodedVideo piece;
      ASSERT_TRUE(decode_video(dir / (name + extension), piece));
      // Guards the index on the next line against a piece in which no key frame was found.
      ASSERT_FALSE(piece.key_frames.empty());
      // The very first packet has to be a key frame. Otherwise its decoding would depend on frames
      // in the piece before, and joining without encoding again would break the picture.
      EXPECT_EQ(piece.key_frames[0], 0) << name << extension;
    }
    joined += files::read(dir / (name + ".ts"));
    // One line of the concat demuxer's list. The slash binds tighter than the plus signs, so the
    // path is complete before the quotes go around it.
    list += "file '" + dir / (name + ".mp4") + "'\n";
  }
  files::write(dir / "joined.ts", joined);
  files::write(dir / "pieces.txt", list);
  DecodedVideo ts, mp4;
  ASSERT_TRUE(decode_video(dir / "joined.ts", ts));
  ASSERT_TRUE(decode_video(dir / "pieces.txt", mp4, "concat"));
  EXPECT_EQ(ts.frames, 12);
  EXPECT_EQ(mp4.frames, 12);
}

TEST(Movie, BadInputsAndOptionsAreRefusedAndLeaveNothing) {
  struct Case { const char* args; int status; };
  const Case cases[] = {
      {"missing.fra to.fra -o out.mp4", 1},
      {"from.fra bad.fra -o out.mp4", 1},
      {"from.fra fra -o out.mp4", 1},
      {"from.fra from-again.fra -o out.mp4", 1},
      {"from.fra deep.fra -o out.mp4", 1},
      {"from.fra deep.fra -o out/ --size 16x12", 0},
      {"from.fra to.fra -o full.ts --frames 2 --size 16x12", 1},
      {"from.fra to.fra -o out.mp4 --size 63x48", 2},
      {"from.fra to.fra -o out.mp4 --size 7682x4320", 2},
      {"from.fra to.fra -o out/ --size 14x12", 2},
      {"from.fra to.fra -o out.mp4 --size 640x-480", 2},
      {"from.fra to.fra -o out.mp4 --frames 1", 2},
      {"from.fra to.fra -o out.mp4 --frames 1000001", 2},
      {"from.fra to.fra -o out.mp4 --seconds 0", 2},
      {"from.fra to.fra -o out.mp4 --seconds 1e999", 2},
      {"from.fra to.fra -o out.mp4 --seconds 1 --frames 30", 2},
      {"from.fra to.fra -o out.mp4 --fps 0", 2},
      {"from.fra to.fra -o out.mp4 --fps 241", 2},
      {"from.fra to.fra -o out/ --frames 10 --range 5-10", 2},
      {"from.fra to.fra -o out/ --frames 10 --range 6-5", 2},
      {"from.fra to.fra -o out/ --frames 10 --range 5", 2},
      {"from.fra to.fra -o out/ --frames 10 --range -5", 2},
      {"from.fra to.fra -o out.avi", 2},
      {"from.fra to.fra -o out.mp4 --size 640x480x", 2},
      {"from.fra view.ts -o view.ts", 2},
      {"from.fra frames/frame-000003.png -o frames/ --frames 5", 2},
      {"from.fra to.fra -o out.mp4 --style 2", 2},
      {"from.fra to.fra -o out.mp4 --supersample 5", 2},
      {"from.fra to.fra -o out.mp4 --threads 0", 2},
      {"from.fra to.fra -o out.mp4 --preset slow", 2},
      {"from.fra to.fra -o out.mp4 --preset", 2},
      {"from.fra to.fra -o out.webm --preset fast", 2},
      {"from.fra to.fra -o out/ --preset fast", 2},
      {"from.fra to.fra --compute-only --preset fast", 2},
      {"from.fra to.fra --compute-only -o out.mp4", 2},
      {"from.fra to.fra", 2},
      {"from.fra -o out.mp4", 2},
      {"from.fra to.fra to.fra -o out.mp4", 2},
      {"from.fra to.fra -o out.mp4 --frobnicate", 2},
      {"from.fra to.fra -o", 2},
  };
  for (const Case& c : cases) {
    files::TempDir dir;
    write_views(dir);
    files::write(dir / "from-again.fra", fractal_file(kFromView, kToWaves, 1000));
    files::write(dir / "bad.fra", fractal_file("x1=1\r\ny1=0\r\nx2=1\r\ny2=1\r\n", kFromWaves, 10));
    // Pixels doubles cannot tell apart at the default 640 x 480, though at 16 x 12 they can.
    files::write(dir / "deep.fra", fractal_file("x1=-0.74364438700000002\r\ny1=0.13182552900000001\r\n"
                                                "x2=-0.74364438699999358\r\ny2=0.13182552900000484\r\n",
                                                kFromWaves, 100));
    fs::create_directory(dir / "fra");
    files::write(dir / "view.ts", files::read(dir / "to.fra"));
    files::write(dir / "frames/frame-000003.png", files::read(dir / "to.fra"));
    fs::create_symlink("/dev/full", dir / "full.ts");  // a device, written directly: the disk is full
    const std::vector<std::string> before = names_in(dir.path());
    const ToolRun r = movie(dir, c.args);
    EXPECT_EQ(r.status, c.status) << c.args << ": " << r.err;
    if (c.status == 0) continue;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.args << ": " << r.err;
    std::vector<std::string> after = names_in(dir.path());
    auto run_output = [](const std::string& n) { return n == "stdout.txt" || n == "stderr.txt"; };
    after.erase(std::remove_if(after.begin(), after.end(), run_output), after.end());
    EXPECT_EQ(after, before) << c.args << ": nothing is left behind";
    EXPECT_EQ(files::read(dir / "from.fra"), fractal_file(kFromView, kFromWaves, 64)) << c.args;
  }
}

// Draws pieces 1 to `count` of a movie (named piece-I.EXT) and joins them, named in reverse
// order.
ToolRun movie_in_pieces(const files::TempDir& dir, const std::string& options, int count,
                        const std::string& extension, const std::string& out) {
  std::string names;
  // Pieces count from 1, unlike frames, which count from 0.
  for (int i = 1; i <= count; ++i) {
    const std::string name = "piece-" + std::to_string(i) + extension;
    const ToolRun r = movie(dir, options + " --piece " + std::to_string(i) + "/" + std::to_string(count) + " -o " + name);
    // The first failing run is returned as it is, so the caller's check on the status shows that
    // piece's error and not a later one from the join.
    if (r.status != 0) return r;
    // Each name goes in front of the earlier ones, so three pieces are passed as 3, 2, 1. The join
    // must find the order from the pieces themselves, not from the command line.
    names = " " + name + names;
  }
  return movie(dir, "--join -o " + out + names);
}

TEST(MoviePieces, JoinedPiecesHoldEveryFrameOnceAtEvenTimestampsAndDecodeWithoutAWarning) {
  struct Case { const char* extension; int count; };
  // Fourteen frames divide evenly by neither 4 nor 3, so the pieces differ in length. The last
  // case joins a movie made of a single piece.
  const Case cases[] = {{".mp4", 4}, {".ts", 4}, {".mkv", 3}, {".webm", 3}, {".mp4", 1}};
  files::TempDir dir;
  write_views(dir);
  const std::string options = "from.fra to.fra --frames 14 --fps 25 --size 64x48";
  ASSERT_EQ(movie(dir, options + " -o frames/").status, 0);
  DecodedPng first, last;
  ASSERT_TRUE(read_png(dir / ("frames/" + frame_name(0)), first));
  ASSERT_TRUE(read_png(dir / ("frames/" + frame_name(13)), last));
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.extension) + " in " + std::to_string(c.count));
    const std::string out = std::string("joined") + c.extension;
    const ToolRun r = movie_in_pieces(dir, options, c.count, c.extension, out);
    ASSERT_EQ(r.status, 0) << r.err;
    DecodedVideo v;
    ASSERT_TRUE(decode_video(dir / out, v));
    EXPECT_EQ(v.frames, 14);
    // The streamed text is evaluated only when the expectation fails, so front() is not called on
    // an empty list.
    EXPECT_TRUE(v.warnings.empty()) << v.warnings.front();
    // The size must be right before the loop indexes it. The times are kept in decoding order but
    // compared with display times in sequence, so the check also demands that no frame is stored
    // out of order.
    ASSERT_EQ(v.shown.size(), 14u);
    // Frame i shows at i / 25 s, to the container's clock (Matroska's counts milliseconds).
    for (int i = 0; i < 14; ++i) EXPECT_NEAR(v.shown[i], i / 25.0, 0.0006) << "frame " << i;
    EXPECT_LT(mean_difference(v.first_rgb, first), 9);
    // The last frame comes from the last piece, so this fails if the pieces were joined in the
    // order they were named.
    EXPECT_LT(mean_difference(v.last_rgb, last), 9);
  }
}

// The processors this process may run on.
cpu_set_t processors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  // Process id 0 stands for the caller itself.
  sched_getaffinity(0, sizeof set, &set);
  return set;
}

// An encoder that picks its thread count from the processors it sees may produce other bytes on
// another machine. Pieces drawn on different machines should not depend on that, so the files are
// compared byte for byte.
TEST(MoviePieces, APieceIsTheSameOnOneProcessorAsOnAll) {
  files::TempDir dir;
  write_views(dir);
  const std::string options = "from.fra to.fra --frames 30 --size 128x96 --piece 2/3 -o ";
  const cpu_set_t all = processors();
  // Takes the lowest processor this process is allowed to use, since number 0 may be outside its
  // set.
  int one = 0;
  while (!CPU_ISSET(one, &all)) ++one;
  cpu_set_t single;
  CPU_ZERO(&single);
  CPU_SET(one, &single);
  for (const char* extension : {".mp4", ".mkv", ".webm", ".ts"}) {
    SCOPED_TRACE(extension);
    const std::string many = std::string("many") + extension, alone = std::string("alone") + extension;
    ASSERT_EQ(movie(dir, options + many).status, 0);
    // A child process runs on the processors of its parent.
    ASSERT_EQ(sched_setaffinity(0, sizeof single, &single), 0);
    const ToolRun r = movie(dir, options + alone);
    // The full set is restored before the run's status is checked: an assertion that fails first
    // would leave this process, and the tests after it, on one processor.
    ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(files::read(dir / alone) == files::read(dir / many));
  }
}

TEST(MoviePieces, AJoinRefusesMissingTwiceForeignAndDamagedPiecesAndWritesNothing) {
  files::TempDir dir;
  write_views(dir);
  const std::string options = "from.fra to.fra --frames 12 --size 64x48";
  ASSERT_EQ(movie_in_pieces(dir, options, 3, ".ts", "joined.ts").status, 0);
  ASSERT_EQ(movie_in_pieces(dir, options, 3, ".mp4", "joined.mp4").status, 0);
  ASSERT_EQ(movie(dir, options + " --style 0 --piece 2/3 -o other.ts").status, 0);
  const std::string ts = files::read(dir / "piece-3.ts");
  files::write(dir / "short.ts", ts.substr(0, ts.size() / 2 / 188 * 188));
  // Cut by a few bytes, up to five TS packets: the last frame's data no longer whole.
  for (const int cut : {1, 100, 188, 500, 940})
    files::write(dir / ("cut-" + std::to_string(cut) + ".ts"), ts.substr(0, ts.size() - cut));
  // A byte of the coded frames changed, in the middle of the MP4's media data.
  std::string mp4 = files::read(dir / "piece-2.mp4");
  const size_t media = mp4.find("mdat");
  ASSERT_NE(media, std::string::npos);
  const size_t media_size = static_cast<uint8_t>(mp4[media - 2]) << 8 | static_cast<uint8_t>(mp4[media - 1]);
  mp4[media + 4 + (media_size - 8) / 2] ^= 0x10;
  files::write(dir / "flipped.mp4", mp4);
  struct Case { const char* args; const char* reason; };
  const Case cases[] = {
      {"-o out.ts piece-1.ts piece-2.ts cut-1.ts", "cut-1.ts: "},
      {"-o out.ts piece-1.ts piece-2.ts cut-100.ts", "cut-100.ts: "},
      {"-o out.ts piece-1.ts piece-2.ts cut-188.ts", "cut-188.ts: "},
      {"-o out.ts piece-1.ts piece-2.ts cut-500.ts", "cut-500.ts: "},
      {"-o out.ts piece-1.ts piece-2.ts cut-940.ts", "cut-940.ts: "},
      {"-o out.mp4 piece-1.mp4 flipped.mp4 piece-3.mp4", "flipped.mp4: the piece is damaged"},
      {"-o out.ts piece-1.ts piece-3.ts", "piece 2/3 is missing"},
      {"-o out.ts piece-1.ts piece-2.ts piece-2.ts piece-3.ts", "piece 2/3 is given twice"},
      {"-o out.ts piece-1.ts other.ts piece-3.ts", "other.ts is a piece of another movie"},
      {"-o out.ts piece-1.ts piece-2.ts short.ts", "short.ts: the piece is damaged"},
      {"-o out.mp4 piece-1.mp4 piece-2.mp4 joined.mp4", "joined.mp4: not a piece of a movie"},
      {"-o out.mp4 piece-1.mp4 piece-2.mp4 from.fra", "from.fra: not a piece of a movie"},
      {"-o out.mp4 piece-1.ts piece-2.ts piece-3.ts", "pieces in MPEG-TS join into .ts"},
      {"-o out.avi piece-1.ts piece-2.ts piece-3.ts", "cannot tell the format"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const ToolRun r = movie(dir, std::string("--join ") + c.args);
    EXPECT_EQ(r.status, 1) << c.args;
    EXPECT_NE(r.err.find(c.reason), std::string::npos) << c.args << ": " << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    for (const char* out : {"out.ts", "out.mp4", "out.avi"}) EXPECT_FALSE(fs::exists(dir / out)) << c.args;
  }
}

TEST(MoviePieces, BadPieceOptionsAreRefusedAndWriteNothing) {
  // Piece 13/13 is in range as a number, but twelve frames cannot fill thirteen pieces. The --join
  // cases lack an output, lack pieces, add a drawing option or name the output as an input.
  const char* const cases[] = {
      "from.fra to.fra --frames 12 --piece 0/3 -o p.mp4",
      "from.fra to.fra --frames 12 --piece 4/3 -o p.mp4",
      "from.fra to.fra --frames 12 --piece 13/13 -o p.mp4",
      "from.fra to.fra --frames 12 --piece 1/3 --range 0-3 -o p.mp4",
      "from.fra to.fra --frames 12 --piece 1/3 --compute-only",
      "--join p.mp4",
      "--join -o p.mp4",
      "--join -o p.mp4 --size 64x48 piece.mp4",
      "--join -o piece.mp4 piece.mp4",
  };
  for (const char* args : cases) {
    files::TempDir dir;
    write_views(dir);
    // The text is no movie, so a join that got as far as reading it would end with status 1, as in
    // the test above. Status 2 therefore shows that the options are checked first.
    files::write(dir / "piece.mp4", "not yet");
    const ToolRun r = movie(dir, args);
    EXPECT_EQ(r.status, 2) << args << ": " << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << args << ": " << r.err;
    EXPECT_FALSE(fs::exists(dir / "p.mp4")) << args;
    // In the last case this file is also the output, so its text survives only if the refusal
    // comes before the output is opened for writing.
    EXPECT_EQ(files::read(dir / "piece.mp4"), "not yet") << args;
  }
}

}  // namespace
