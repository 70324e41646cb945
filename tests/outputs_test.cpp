// Where the command's outputs go and what it refuses to touch: the modes of
// the files a cruise writes from several threads, an output that would
// replace its own input, and standard input that cannot be copied.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "tool_runner.hpp"

namespace {

using namespace tool_runner;

const char *kCast = "pressure,temperature,salinity\n0,10,35\n10,9,35\n";

mode_t mode_of(const fs::path &p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST_F(Tool, CruiseOutputsHaveThePlainCreateModeOnEveryThread) {
  // The umask belongs to the process: a thread that set it to 0 for a
  // moment, to read it, let the files other threads created then come out
  // 0666. Under umask 022 every new output is 0644, however many threads;
  // one that exists already keeps its own mode.
  constexpr int casts = 2000;
  fs::create_directories(dir_ / "in");
  for (int i = 0; i < casts; ++i) file("in/c" + std::to_string(i) + ".csv", kCast);
  const std::string expected = run(std::string("profile --latitude 0 in/c0.csv")).out;
  for (const char *jobs : {"--jobs 8", "--jobs 3"}) {
    fs::remove_all(dir_ / "out");
    fs::create_directories(dir_ / "out");
    file("out/c7.csv", "old\n");
    fs::permissions(dir_ / "out" / "c7.csv", fs::perms::owner_read | fs::perms::owner_write);
    file("out/c11.csv", "old\n");
    fs::permissions(dir_ / "out" / "c11.csv",
                    fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
    const Outcome r = shell(
        std::string("umask 022 && @tool@ profile in/*.csv --output-dir out --latitude 0 ") + jobs);
    ASSERT_EQ(r.status, 0) << r.err;
    int wrong = 0;
    for (int i = 0; i < casts; ++i) {
      const fs::path out = dir_ / "out" / ("c" + std::to_string(i) + ".csv");
      const mode_t want = i == 7 ? 0600 : i == 11 ? 0744 : 0644;
      if (mode_of(out) != want) {
        if (++wrong <= 5) ADD_FAILURE() << out << " has mode " << std::oct << mode_of(out);
      }
      if (i % 50 == 7) EXPECT_EQ(slurp(out), expected) << out;
    }
    EXPECT_EQ(wrong, 0) << jobs;
    // Nothing else in the directory: no temporary left behind.
    std::size_t files = 0;
    for ([[maybe_unused]] const auto &e : fs::directory_iterator(dir_ / "out")) ++files;
    EXPECT_EQ(files, static_cast<std::size_t>(casts)) << jobs;
  }
}

TEST_F(Tool, OutputDirThatCannotBeMadeSaysWhy) {
  // mkdir's own reason where the directory cannot be made (an output
  // error); a file in its place is the user's mistake.
  file("a.csv", kCast);
  const struct {
    const char *dir;
    int status;
    const char *err;
  } cases[] = {
      {"missing/out", 1, "seawater: missing/out: cannot create: No such file or directory\n"},
      {"a.csv/out", 1, "seawater: a.csv/out: cannot create: Not a directory\n"},
      {"a.csv", 2, "seawater: a.csv: not a directory\n"},
  };
  for (const auto &c : cases) {
    const Outcome r = run(std::string("profile a.csv --latitude 0 --output-dir ") + c.dir);
    EXPECT_EQ(r.status, c.status) << c.dir;
    EXPECT_EQ(r.err, c.err) << c.dir;
  }
  EXPECT_FALSE(fs::exists(dir_ / "missing"));
}

TEST_F(Tool, OutputOntoItsOwnInputIsRefused) {
  // By device and inode: the same name, a symbolic link to the input, and a
  // hard link to it all name the file being read.
  const fs::path input = file("cast.csv", kCast);
  fs::create_symlink("cast.csv", dir_ / "soft.csv");
  fs::create_hard_link(input, dir_ / "hard.csv");
  fs::create_directories(dir_ / "sub");
  struct Case {
    const char *args, *message;
  } cases[] = {
      {"cast.csv --output cast.csv", "cast.csv: --output cast.csv would replace the input"},
      {"cast.csv -o ./sub/../cast.csv",
       "cast.csv: --output ./sub/../cast.csv would replace the input"},
      {"cast.csv --output soft.csv", "cast.csv: --output soft.csv would replace the input"},
      {"soft.csv --output cast.csv", "soft.csv: --output cast.csv would replace the input"},
      {"cast.csv --output hard.csv", "cast.csv: --output hard.csv would replace the input"},
  };
  for (const Case &c : cases) {
    const Outcome r = run(std::string("profile ") + c.args);
    EXPECT_EQ(r.status, 2) << c.args;
    EXPECT_EQ(r.err, std::string("seawater: ") + c.message + "\n") << c.args;
    EXPECT_EQ(r.out, "") << c.args;
    EXPECT_EQ(slurp(input), kCast) << c.args;
    EXPECT_TRUE(fs::is_symlink(dir_ / "soft.csv")) << c.args;
    EXPECT_EQ(fs::hard_link_count(input), 2u) << c.args;
  }
  // Standard input that is the output file, and a calibration file that is
  // the output: both are read by this run.
  const Outcome redirected = shell("@tool@ profile --latitude 0 -o hard.csv < cast.csv");
  EXPECT_EQ(redirected.status, 2);
  EXPECT_EQ(redirected.err, "seawater: <stdin>: --output hard.csv would replace the input\n");
  EXPECT_EQ(slurp(input), kCast);
  file("other.csv", kCast);
  const Outcome calibration = run("profile other.csv --xmlcon soft.csv -o hard.csv");
  EXPECT_EQ(calibration.status, 2);
  EXPECT_EQ(calibration.err,
            "seawater: other.csv: --output hard.csv would replace the calibration, --xmlcon "
            "soft.csv\n");
  EXPECT_EQ(slurp(input), kCast);
  fs::create_directories(dir_ / "out");
  fs::copy_file(input, dir_ / "out" / "cal.csv");
  file("cal.csv", kCast);
  const Outcome cruise = run("profile cal.csv --xmlcon out/cal.csv --output-dir out");
  EXPECT_EQ(cruise.status, 2);
  EXPECT_EQ(cruise.err,
            "seawater: cal.csv: its output out/cal.csv would replace the calibration, --xmlcon "
            "out/cal.csv\n");
  EXPECT_EQ(slurp(dir_ / "out" / "cal.csv"), kCast);

  // A copy is another file, and is written.
  fs::copy_file(input, dir_ / "copy.csv");
  const Outcome r = run("profile cast.csv --output copy.csv --latitude 0");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(slurp(dir_ / "copy.csv"), run("profile cast.csv --latitude 0").out);
  EXPECT_EQ(slurp(input), kCast);
}

TEST_F(Tool, StandardInputFromAFileIsReadTwiceInPlace) {
  // --cast down finds the deepest scan first, then reads again: a file on
  // standard input is read from where it was given, whole, both times.
  file("cast.csv", kCast);
  const Outcome named = run("profile --cast down --latitude 0 cast.csv");
  ASSERT_EQ(named.status, 0) << named.err;
  const Outcome redirected = shell("@tool@ profile --cast down --latitude 0 - < cast.csv");
  EXPECT_EQ(redirected.status, 0) << redirected.err;
  EXPECT_EQ(redirected.out, named.out);
  const Outcome piped = shell("cat cast.csv | @tool@ profile --cast down --latitude 0 -");
  EXPECT_EQ(piped.out, named.out);
}

TEST_F(Tool, StandardInputThatCannotBeCopiedIsAnError) {
  // --cast down reads the cast twice, so a pipe is first copied to a
  // temporary file. A read error is not the end of the cast: standard
  // input here is the write end of a pipe, which cannot be read.
  const Outcome r =
      shell("{ @tool@ profile --cast down --latitude 0 - 0>&1; echo $? > status.txt; } | cat");
  EXPECT_EQ(slurp(dir_ / "status.txt"), "2\n");
  EXPECT_EQ(r.err, "seawater: <stdin>: read error: Bad file descriptor\n");
  EXPECT_EQ(r.out, "");

  // A temporary copy that cannot be written is said to be one, with status 1
  // (an output error): here files may not grow beyond 512 bytes, and the
  // cast is longer.
  std::string cast = "pressure,temperature,salinity\n";
  for (int i = 0; i < 2000; ++i) cast += std::to_string(i) + ",10,35\n";
  file("long.csv", cast);
  if (std::getenv("SEAWATER_TEST_WRAPPER") != nullptr)
    GTEST_SKIP() << "the file size limit would stop the wrapper too";
  const Outcome t =
      shell("trap '' XFSZ; ulimit -f 1; cat long.csv | @tool@ profile --cast down --latitude 0 -");
  EXPECT_EQ(t.status, 1);
  EXPECT_EQ(t.err, "seawater: cannot make a temporary copy of standard input: File too large\n");
  EXPECT_EQ(t.out, "");
}

}  // namespace
