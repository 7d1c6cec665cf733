// Outputs the batch tools cannot write: one line naming the file and the system's cause,
// at once, exit 1, and nothing left behind (a full disk also for real, on a small tmpfs).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "files.h"
#include "full_disk.h"
#include "tool_run.h"

namespace {

namespace fs = std::filesystem;

// `view` supplies the x1 to y2 lines and must end in its own CRLF, since a1= follows at once; the
// limit closes the file, so 64 gives a last line of lm=64.
std::string fractal_file(const char* view, int limit) {
  return std::string("MANDELBROT\r\n") + view + "a1=10\r\np1=2\r\na2=40\r\np2=3\r\na3=63\r\np3=5\r\nlm=" +
         std::to_string(limit) + "\r\n";
}

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  // run_tool leaves these two files in the same folder, so a listing after a run would otherwise
  // differ from one taken before it.
  for (const auto& e : fs::directory_iterator(folder))
    if (e.path().filename() != "stdout.txt" && e.path().filename() != "stderr.txt")
      names.push_back(e.path().filename());
  // Directory order is unspecified; once sorted, two listings can be compared with ==.
  std::sort(names.begin(), names.end());
  return names;
}

// Each case starts in a fresh folder holding every obstacle at once, so only the output name in
// its arguments decides which one the tool meets.
TEST(ToolOutputs, AnOutputThatCannotBeWrittenIsToldByNameAndCause) {
  struct Case {
    const char* tool;
    const char* args;
    const char* said;  // the whole line, after "TOOL: "
  };
  const Case cases[] = {
      {"cardiolux-render", "-o fifo.png", "fifo.png: nobody reads this FIFO"},
      {"cardiolux-render", "-o full.png", "full.png: No space left on device"},
      {"cardiolux-render", "-o out.png --pgm full.pgm", "full.pgm: No space left on device"},
      {"cardiolux-render", "-o file/out.png", "file/out.png: Not a directory"},
      {"cardiolux-render", "-o folder", "folder: Is a directory"},
      {"cardiolux-movie", "to.fra -o fifo.ts", "fifo.ts: nobody reads this FIFO"},
      {"cardiolux-movie", "to.fra -o full.ts", "full.ts: No space left on device"},
      {"cardiolux-movie", "to.fra -o full.mp4", "full.mp4: cannot finish the container: No space left on device"},
      {"cardiolux-movie", "to.fra -o file/", "file/: Not a directory"},
      {"cardiolux-movie", "to.fra -o file/frames/", "file/frames/: Not a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tool) + " " + c.args);
    files::TempDir dir;
    files::write(dir / "from.fra", fractal_file("x1=-2.5\r\ny1=-1.2\r\nx2=0.7\r\ny2=1.2\r\n", 64));
    files::write(dir / "to.fra", fractal_file("x1=-0.75\r\ny1=0.05\r\nx2=-0.7\r\ny2=0.0875\r\n", 100));
    // A plain open for writing waits until a reader comes, and none does here, so a tool that
    // opened its output that way would hang instead of reporting.
    ASSERT_EQ(::mkfifo((dir / "fifo.png").c_str(), 0666), 0);
    ASSERT_EQ(::mkfifo((dir / "fifo.ts").c_str(), 0666), 0);
    // /dev/full can be opened but fails writes with ENOSPC, so the error arises only once data is
    // on its way out.
    for (const char* full : {"full.png", "full.pgm", "full.ts", "full.mp4"}) fs::create_symlink("/dev/full", dir / full);
    files::write(dir / "file", "");
    fs::create_directory(dir / "folder");
    // Taken after the obstacles are made, so that whatever differs later is the tool's doing.
    const std::vector<std::string> before = names_in(dir.path());
    // Only the movie tool is given a frame count; its first case runs with from.fra --size 64x48
    // --frames 3 to.fra -o fifo.ts.
    const bool movie = std::string(c.tool) == "cardiolux-movie";
    const ToolRun r = run_tool(dir, dir.path(), c.tool,
                               std::string("from.fra --size 64x48 ") + (movie ? "--frames 3 " : "") + c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, std::string(c.tool) + ": " + c.said + "\n");
    EXPECT_EQ(names_in(dir.path()), before) << "nothing left behind";
    // A regular file renamed over a FIFO would keep the name, and the listing above would not
    // notice.
    EXPECT_TRUE(fs::is_fifo(dir / "fifo.png") && fs::is_fifo(dir / "fifo.ts")) << "FIFOs stay FIFOs";
  }
}

TEST(ToolOutputs, AFullDiskIsToldAndKeepsWhatWasThere) {
  struct Case {
    const char* tool;
    const char* args;
    const char* kept;  // a file under disk/ from before, which must stay as it was
    const char* said;
  };
  // In the last case the frame that fails is 000000 while the file to be kept is 000001, a later
  // frame of the same run.
  const Case cases[] = {
      {"cardiolux-render", "-o disk/print.png", "disk/print.png", "disk/print.png: No space left on device"},
      {"cardiolux-movie", "to.fra --frames 3 -o disk/zoom.ts", "disk/zoom.ts", "disk/zoom.ts: No space left on device"},
      {"cardiolux-movie", "to.fra --frames 3 -o disk/", "disk/frame-000001.png",
       "disk/frame-000000.png: No space left on device"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tool) + " " + c.args);
    files::TempDir dir;
    files::write(dir / "from.fra", fractal_file("x1=-2.5\r\ny1=-1.2\r\nx2=0.7\r\ny2=1.2\r\n", 64));
    files::write(dir / "to.fra", fractal_file("x1=-0.75\r\ny1=0.05\r\nx2=-0.7\r\ny2=0.0875\r\n", 100));
    // Only this folder is handed over as the full disk; the inputs and the tool's captured output
    // stay outside it.
    fs::create_directory(dir / "disk");
    const std::string kept = dir / c.kept;
    const FullDisk verdict = on_a_full_disk(
        dir / "disk", [&] { files::write(kept, "from before"); },
        [&] {
          const ToolRun r = run_tool(dir, dir.path(), c.tool, std::string("from.fra --size 640x480 ") + c.args);
          const std::vector<std::string> names = names_in(dir / "disk");
          const bool no_temporary = std::none_of(names.begin(), names.end(), [](const std::string& n) {
            return n.find(".tmp-") != std::string::npos;
          });
          return r.status == 1 && r.err == std::string(c.tool) + ": " + c.said + "\n" &&
                 files::read(kept) == "from before" && no_temporary;
        });
    if (verdict == FullDisk::unavailable) GTEST_SKIP() << "no small file system can be made here";
    EXPECT_EQ(verdict, FullDisk::passed);
  }
}

}  // namespace
