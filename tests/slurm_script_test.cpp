// The cluster script with a stand-in sbatch that runs each job here at once, as a node would:
// names that the shell would take for code work as names, and names Slurm's own reading of
// the job scripts would change are refused before anything is submitted.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "decoded_png.h"
#include "files.h"
#include "tool_run.h"

#ifndef CARDIOLUX_BINARY_DIR
#define CARDIOLUX_BINARY_DIR ""
#endif

namespace {

namespace fs = std::filesystem;

// Runs the job script of each submission in the folder its #SBATCH --chdir names, every task
// of an array in turn, and answers a job id as `sbatch --parsable` does.
const char* const kStandInSbatch = R"(#!/usr/bin/env bash
echo "$*" >>"$SBATCH_CALLS"
array= script=
for a in "$@"; do
  case $a in --array=*) array=${a#--array=} ;; --*) ;; *) script=$a ;; esac
done
dir=$(sed -n 's/^#SBATCH --chdir=//p' "$script")
if [[ -n $array ]]; then
  for ((i = ${array%-*}; i <= ${array#*-}; i++)); do
    (cd "$dir" && SLURM_ARRAY_TASK_ID=$i bash "$script") >/dev/null 2>&1
  done
else
  (cd "$dir" && bash "$script") >/dev/null 2>&1
fi
echo 42
)";

TEST(SlurmScript, NamesTheShellWouldRunAreNamesAndThoseSlurmWouldReadOtherwiseAreRefused) {
  struct Case {
    const char* folder;  // where the command runs, under the test's folder
    const char* out;
    bool drawn;  // else refused, with status 2, before anything is submitted
  };
  const Case cases[] = {
      {"w", "print$(>pwned).png", true},
      {"w", "cost$1.png", true},
      {"w", "a`>pwned`b.png", true},
      {"w", "a;>pwned;b.png", true},
      {"w$(>pwned)", "print.png", true},
      {"w", "it's.png", false},
      {"w", "say\"so\".png", false},
      {"w", "100%.png", false},
      {"w", "back\\slash.png", false},
      {"w", "two words.png", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.folder) + "/" + c.out);
    files::TempDir dir;
    const fs::path bin = dir.path() / "bin", work = dir.path() / c.folder;
    files::write(bin / "sbatch", kStandInSbatch);
    fs::permissions(bin / "sbatch", fs::perms::owner_all);
    files::write(work / "view.fra",
                 "MANDELBROT\r\nx1=-2.5\r\ny1=-1.2\r\nx2=0.7\r\ny2=1.2\r\na1=10\r\np1=2\r\na2=40\r\np2=3\r\n"
                 "a3=63\r\np3=5\r\nlm=64\r\n");
    const std::string calls = dir / "calls.txt";
    const std::string env = "PATH=" + quoted(bin.string()) + ":\"$PATH\" SBATCH_CALLS=" + quoted(calls) +
                            " CARDIOLUX_BIN=" + quoted(CARDIOLUX_BINARY_DIR);
    const ToolRun r =
        run_tool(dir, work.string(), "cardiolux-slurm", "print 2 " + quoted(c.out) + " -- view.fra --size 16x600", env);
    const int status = r.status;
    const std::string& err = r.err;
    bool pwned = false;
    for (const auto& e : fs::recursive_directory_iterator(dir.path()))
      pwned = pwned || e.path().filename() == "pwned";
    EXPECT_FALSE(pwned) << "a name ran as code";
    if (c.drawn) {
      ASSERT_EQ(status, 0) << err;
      EXPECT_FALSE(shown_picture((work / c.out).string()).empty()) << "the joined print";
      EXPECT_FALSE(fs::exists(work / (std::string(c.out) + ".pieces"))) << "a good join removes the pieces";
    } else {
      EXPECT_EQ(status, 2);
      EXPECT_NE(err.find("no plain path"), std::string::npos) << err;
      EXPECT_FALSE(fs::exists(calls)) << "nothing submitted";
      EXPECT_FALSE(fs::exists(work / (std::string(c.out) + ".pieces")));
    }
  }
}

}  // namespace
