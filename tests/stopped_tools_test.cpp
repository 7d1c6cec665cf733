// The batch tools stopped by a signal at work: they end at the next band or frame with
// 128 + the signal's number and leave no temporary file; a folder of frames then holds whole
// frames only, and --resume continues it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <filesystem>
#include <string>
#include <vector>

#include "files.h"
#include "png_reader.h"
#include "running_tool.h"
#include "tool_run.h"

#ifndef CARDIOLUX_BINARY_DIR
#define CARDIOLUX_BINARY_DIR ""
#endif

namespace {

namespace fs = std::filesystem;

std::string fractal_file(const char* view, int limit) {
  return std::string("MANDELBROT\r\n") + view + "a1=10\r\np1=2\r\na2=40\r\np2=3\r\na3=63\r\np3=5\r\nlm=" +
         std::to_string(limit) + "\r\n";
}

void write_views(const files::TempDir& dir) {
  files::write(dir / "from.fra", fractal_file("x1=-2.5\r\ny1=-1.2\r\nx2=0.7\r\ny2=1.2\r\n", 256));
  files::write(dir / "to.fra", fractal_file("x1=-0.75\r\ny1=0.05\r\nx2=-0.7\r\ny2=0.0875\r\n", 2000));
}

// Every name under `folder`, however deep.
std::vector<std::string> names_under(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(folder)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

bool temporary(const std::string& name) { return name.find(".tmp-") != std::string::npos; }

TEST(StoppedTools, ASignalAtWorkEndsTheToolWith128PlusItAndLeavesNoTemporaryFile) {
  struct Kind {
    const char* what;
    const char* tool;
    std::vector<std::string> args;
    const char* watched;     // the folder, under the test's, where the event shows
    bool (*started)(const std::string& name);  // the event: the tool is at work
    const char* unfinished;  // the output that must not appear
  };
  // Far more work than the moments it takes to stop: a print of the largest size, a movie of
  // many frames deep into the set.
  const Kind kinds[] = {
      {"a print", "cardiolux-render", {"from.fra", "--size", "16384x12288", "-o", "print.png"}, ".",
       [](const std::string& n) { return n.rfind(".print.png.tmp-", 0) == 0; }, "print.png"},
      {"a print with its entries", "cardiolux-render",
       {"to.fra", "--size", "16384x12288", "-o", "print.png", "--pgm", "print.pgm"}, ".",
       [](const std::string& n) { return n.rfind(".print.pgm.tmp-", 0) == 0; }, "print.pgm"},
      {"a video", "cardiolux-movie", {"from.fra", "to.fra", "--size", "1280x720", "--frames", "1000", "-o", "zoom.mp4"}, ".",
       [](const std::string& n) { return n.rfind(".zoom.mp4.tmp-", 0) == 0; }, "zoom.mp4"},
      {"a frame folder", "cardiolux-movie",
       {"from.fra", "to.fra", "--size", "640x480", "--frames", "1000", "-o", "frames/"}, "frames",
       [](const std::string& n) { return n == "frame-000001.png"; }, "frames/frame-000999.png"},
  };
  const int signals[] = {SIGINT, SIGTERM, SIGHUP};
  for (const Kind& k : kinds)
    for (const int signal : signals) {
      SCOPED_TRACE(std::string(k.what) + ", " + ::strsignal(signal));
      files::TempDir dir, logs;
      write_views(dir);
      fs::create_directories(dir / k.watched);
      RunningTool tool(dir / k.watched, dir.path(), k.tool, k.args, logs / "log");
      ASSERT_TRUE(tool.wait_for_name(k.started)) << files::read(logs / "log");
      tool.send(signal);
      EXPECT_EQ(tool.wait(), 128 + signal) << files::read(logs / "log");
      const std::vector<std::string> names = names_under(dir.path());
      EXPECT_EQ(std::count_if(names.begin(), names.end(), temporary), 0);
      EXPECT_FALSE(fs::exists(dir / k.unfinished));
      EXPECT_NE(files::read(logs / "log").find(std::string("stopped by ") + ::strsignal(signal)), std::string::npos);
      if (fs::is_directory(dir / "frames"))
        for (const auto& e : fs::directory_iterator(dir / "frames")) {
          png_io::Summary s;
          std::string error;
          EXPECT_TRUE(png_io::read_file_summary(e.path(), true, s, error) && s.whole)
              << e.path().filename() << " is whole: " << error;
        }
    }
}

TEST(StoppedTools, AToolWaitingOnAPipeNobodyDrainsStopsToo) {
  struct Case {
    const char* tool;
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {"cardiolux-render", {"from.fra", "--size", "16384x12288", "-o", "pipe"}},
      {"cardiolux-movie", {"from.fra", "to.fra", "--size", "1280x720", "--frames", "1000", "-o", "pipe.ts"}},
  };
  for (const Case& c : cases)
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
      SCOPED_TRACE(std::string(c.tool) + ", " + ::strsignal(signal));
      files::TempDir dir, logs;
      write_views(dir);
      const std::string pipe = dir / c.args.back();
      ASSERT_EQ(::mkfifo(pipe.c_str(), 0666), 0);
      // A reader that is there and never reads: the tool's writes fill the pipe, then wait.
      const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
      ASSERT_GE(reader, 0);
      RunningTool tool(dir.path(), dir.path(), c.tool, c.args, logs / "log");
      ASSERT_TRUE(tool.wait_until([&] {
        int queued = 0;
        return ::ioctl(reader, FIONREAD, &queued) == 0 && queued > 0 && tool.waits_in(SYS_write);
      })) << files::read(logs / "log");
      tool.send(signal);
      EXPECT_EQ(tool.wait(), 128 + signal) << files::read(logs / "log");
      ::close(reader);
      EXPECT_TRUE(fs::is_fifo(pipe));
    }
}

// Every file under `folder` by relative path, with its bytes.
std::map<std::string, std::string> contents_under(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(folder))
    if (e.is_regular_file()) files[fs::relative(e.path(), folder).string()] = files::read(e.path());
  return files;
}

// The environment that preloads the stand-in of tests/support/signal_at_sync.cpp.
std::string signal_at(const char* event, const std::string& name) {
  // ASan wants its runtime first among the preloaded libraries; this one needs none of it.
  return std::string("ASAN_OPTIONS=verify_asan_link_order=0 LD_PRELOAD=") +
         quoted(std::string(CARDIOLUX_BINARY_DIR) + "/libcardiolux_signal_at_sync.so") + " " + event + "=" +
         quoted(name);
}

TEST(StoppedTools, ASignalJustBeforeACommitLeavesTheEarlierOutputAsItWas) {
  struct Case {
    const char* what;
    const char* tool;
    std::string args;
    const char* output;  // synced last before its commit; what must stay as it was
  };
  const Case cases[] = {
      {"a print", "cardiolux-render", "from.fra --size 64x48 -o out.png", "out.png"},
      {"a piece", "cardiolux-render", "from.fra --size 64x600 --piece 2/2 -o out.piece", "out.piece"},
      {"a print's join", "cardiolux-render", "--join -o out.png a.piece b.piece", "out.png"},
      {"a pyramid", "cardiolux-render", "from.fra --size 500x400 -o p.dzi", "p.html"},
      {"a movie", "cardiolux-movie", "from.fra to.fra --frames 3 --size 64x48 -o out.mp4", "out.mp4"},
      {"a movie's join", "cardiolux-movie", "--join -o out.mp4 a.mp4 b.mp4", "out.mp4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    files::TempDir dir, logs;
    write_views(dir);
    for (const char* piece : {"1/2 -o a", "2/2 -o b"}) {
      ASSERT_EQ(run_tool(logs, dir.path(), "cardiolux-render", std::string("from.fra --size 64x600 --piece ") + piece + ".piece").status, 0);
      ASSERT_EQ(run_tool(logs, dir.path(), "cardiolux-movie",
                         std::string("from.fra to.fra --frames 4 --size 64x48 --piece ") + piece + ".mp4").status, 0);
    }
    // The earlier output: a file of that name, or a whole earlier pyramid.
    if (std::string(c.output) == "p.html")
      ASSERT_EQ(run_tool(logs, dir.path(), "cardiolux-render", "from.fra --size 300x200 -o p.dzi").status, 0);
    else
      files::write(dir / c.output, "earlier");
    const auto before = contents_under(dir.path());
    const ToolRun r = run_tool(logs, dir.path(), c.tool, c.args, signal_at("CARDIOLUX_TEST_SIGNAL_AT_SYNC", c.output));
    EXPECT_EQ(r.status, 128 + SIGTERM) << r.err;
    EXPECT_TRUE(contents_under(dir.path()) == before) << "the earlier output stays, and nothing is left beside it";
  }
}

TEST(StoppedTools, ASignalJustAfterTheCommitLetsTheToolEndAsItWould) {
  files::TempDir dir, logs;
  write_views(dir);
  files::write(dir / "out.png", "earlier");
  const ToolRun r = run_tool(logs, dir.path(), "cardiolux-render", "from.fra --size 64x48 -o out.png",
                             signal_at("CARDIOLUX_TEST_SIGNAL_AFTER_RENAME", "out.png"));
  EXPECT_EQ(r.status, 0) << r.err;
  png_io::Summary s;
  std::string error;
  EXPECT_TRUE(png_io::read_file_summary(dir / "out.png", true, s, error) && s.whole && s.width == 64) << error;
}

ino_t inode(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

TEST(StoppedTools, ResumeKeepsTheWholeFramesThisCommandWouldWriteAndDrawsTheRest) {
  files::TempDir dir;
  write_views(dir);
  const std::string movie = "from.fra to.fra --frames 8 --size 64x48 --rotate --fps 4";
  ASSERT_EQ(run_tool(dir, dir.path(), "cardiolux-movie", movie + " -o whole/").status, 0);
  ASSERT_EQ(run_tool(dir, dir.path(), "cardiolux-movie", movie + " --style 0 -o style0/").status, 0);
  ASSERT_EQ(run_tool(dir, dir.path(), "cardiolux-movie", movie + " --size 66x48 -o wider/").status, 0);
  auto frame = [](int i) { return "frame-00000" + std::to_string(i) + ".png"; };
  // What a stopped run, a run of another command and a copy cut short leave in a folder.
  struct Case {
    const char* what;
    int frame;
    void (*plant)(const files::TempDir&, const std::string& name);
    bool kept;
  };
  const Case cases[] = {
      {"a whole frame of this command", 0,
       [](const files::TempDir& d, const std::string& n) { fs::copy_file(d / ("whole/" + n), d / ("part/" + n)); }, true},
      {"another whole frame of it", 3,
       [](const files::TempDir& d, const std::string& n) { fs::copy_file(d / ("whole/" + n), d / ("part/" + n)); }, true},
      {"a frame cut short", 1,
       [](const files::TempDir& d, const std::string& n) {
         const std::string bytes = files::read(d / ("whole/" + n));
         files::write(d / ("part/" + n), bytes.substr(0, bytes.size() - 20));
       }, false},
      {"a frame of another view", 2,
       [](const files::TempDir& d, const std::string&) {
         fs::copy_file(d / "whole/frame-000005.png", d / "part/frame-000002.png");
       }, false},
      {"a frame in another style", 4,
       [](const files::TempDir& d, const std::string& n) { fs::copy_file(d / ("style0/" + n), d / ("part/" + n)); }, false},
      {"a frame of another size", 5,
       [](const files::TempDir& d, const std::string& n) { fs::copy_file(d / ("wider/" + n), d / ("part/" + n)); }, false},
      {"a file that is no PNG", 6,
       [](const files::TempDir& d, const std::string& n) { files::write(d / ("part/" + n), "not a picture"); }, false},
  };
  fs::create_directory(dir / "part");
  for (const Case& c : cases) c.plant(dir, frame(c.frame));
  files::write(dir / "part/.frame-000007.png.tmp-0123456789abcdef", "left by a run killed outright");
  std::vector<ino_t> before;
  for (const Case& c : cases) before.push_back(inode(dir / ("part/" + frame(c.frame))));

  const ToolRun r = run_tool(dir, dir.path(), "cardiolux-movie", movie + " -o part/ --resume");
  ASSERT_EQ(r.status, 0) << r.err;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.what);
    EXPECT_EQ(inode(dir / ("part/" + frame(c.frame))) == before[i], c.kept);
  }
  std::vector<std::string> whole, part;
  for (const auto& e : fs::directory_iterator(dir / "whole")) whole.push_back(e.path().filename());
  for (const auto& e : fs::directory_iterator(dir / "part")) part.push_back(e.path().filename());
  std::sort(whole.begin(), whole.end());
  std::sort(part.begin(), part.end());
  ASSERT_EQ(part, whole) << "no temporary file left";
  for (const std::string& name : whole)
    EXPECT_TRUE(files::read(dir / ("part/" + name)) == files::read(dir / ("whole/" + name))) << name;
}

TEST(StoppedTools, ResumeIsForAFolderOfFramesOnly) {
  files::TempDir dir;
  write_views(dir);
  for (const char* args : {"-o zoom.mp4 --resume", "--compute-only --resume"}) {
    const ToolRun r = run_tool(dir, dir.path(), "cardiolux-movie", std::string("from.fra to.fra --frames 2 ") + args);
    EXPECT_EQ(r.status, 2) << args;
    EXPECT_NE(r.err.find("--resume continues a folder of frames"), std::string::npos) << r.err;
  }
}

}  // namespace
