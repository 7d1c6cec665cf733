// The files of a DZI pyramid NAME.dzi: the tiles go into a hidden folder beside NAME_files
// (where it points, when it is a link), each through the PNG writer (so through a SafeFile),
// on threads of their own while the picture goes on; NAME.dzi and the viewer page NAME.html
// into another beside NAME.dzi. Once every byte is written, the folder becomes NAME_files
// whole and the two files take their places, by renames alone, so that a failed or
// interrupted run (a full disk, a signal that stops the tool) never leaves a pyramid that
// looks whole, and until then an earlier pyramid of that name stays as it was. A failure
// removes the hidden folders (a run killed outright leaves them behind, as .NAME_files.tmp-*
// and .NAME.dzi.tmp-*).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "dzi_layout.h"
#include "png_writer.h"

class PyramidFiles {
 public:
  // Refuses (batch_tool::refuse) a name that does not end in .dzi, a NAME_files that is no
  // folder, or a folder that cannot be written.
  PyramidFiles(const std::string& dzi_path, const dzi::Layout& layout, const png_io::Palette& palette);
  PyramidFiles(const PyramidFiles&) = delete;
  PyramidFiles& operator=(const PyramidFiles&) = delete;
  ~PyramidFiles();  // removes what an unfinished pyramid wrote

  // NAME as the page names NAME_files: the last part of the path, without .dzi.
  const std::string& base_name() const { return base_name_; }

  // Copies every file of `folder` (and its subfolders) into NAME_files/viewer/.
  void copy_viewer(const std::string& folder);
  // A tile of `width` x `height` pixels, palette entries (`indexed`) or RGB, written soon.
  void add_tile(int level, int column, int row, int width, int height, bool indexed, std::vector<uint8_t>&& pixels);
  // Waits for every tile, puts the folder in place and writes NAME.dzi and NAME.html.
  void commit(const std::string& page);

 private:
  struct Tile {
    std::string path;
    int width, height;
    bool indexed;
    std::vector<uint8_t> pixels;
  };
  void write_tiles();
  void stop_threads();

  const dzi::Layout& layout_;
  png_io::Palette palette_;
  std::string dzi_path_, page_path_, files_path_, base_name_;
  std::string tiles_path_;  // NAME_files, or where it points
  std::string temp_path_;   // the tiles' hidden folder, beside tiles_path_
  std::string pages_path_;  // the hidden folder of NAME.dzi and NAME.html, beside them
  bool committed_ = false;

  std::mutex mutex_;
  std::condition_variable work_, room_;
  std::deque<Tile> tiles_;
  std::vector<std::thread> threads_;
  int busy_ = 0;
  bool quit_ = false;
  std::string error_;  // the first tile that could not be written
};
