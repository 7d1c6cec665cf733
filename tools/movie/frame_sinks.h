// Where a movie's frames go: a video, or PNG files in a folder that a stopped run resumes.
#pragma once

#include <string>
#include <vector>

#include "contenido_slot.h"
#include "frame_ring.h"
#include "movie_options.h"
#include "png_writer.h"
#include "video_writer.h"

class Sink {
 public:
  virtual ~Sink() = default;
  virtual bool write(Frame& f, std::string& error) = 0;
  virtual bool finish(std::string& error) = 0;
};

// The frames coded into o.out; `label` names a piece's place in the movie ("" for a whole
// movie). A video that cannot be opened ends the tool as failed.
class VideoSink : public Sink {
 public:
  VideoSink(const Options& o, const std::string& label);
  bool write(Frame& f, std::string& error) override;
  bool finish(std::string& error) override { return video_.finish(error); }

 private:
  const Options& o_;
  VideoWriter video_;
  std::vector<uint8_t> rgb_;
};

// Each frame carries its view as a capture does, so that the renderer (or another movie) can
// start from any frame, and how it was drawn, so that a resumed run knows the frames it keeps.
class FramesSink : public Sink {
 public:
  // The folder o.out, made when missing (ends the tool as failed when it cannot be); with
  // --resume, rid of what a killed run left of this run's frames. `from` gives the frames'
  // view files everything but the view.
  FramesSink(const Options& o, const ValoresFractal& from);
  bool write(Frame& f, std::string& error) override;
  bool finish(std::string&) override { return true; }

  // Whether the folder holds the frame already, whole, as this run would write it: its size,
  // kind, colours and texts the same (the pixels follow from those).
  bool holds(const Frame& f) const;

 private:
  png_io::TextChunks text_of(const Frame& f) const;
  void make_folder() const;
  void remove_stale_temporaries() const;

  const Options& o_;
  ValoresFractal from_;
};
