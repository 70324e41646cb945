// The tool's messages read to the end, and where --output writes: each case
// compares the whole of standard error, the exit status and what reached
// standard output.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "seawater.h"
#include "tool_runner.hpp"

namespace {

using namespace tool_runner;

const char *kHeaderOut =
    "pressure,temperature,salinity,density,sigma,specific_volume_anomaly,sound_speed,"
    "freezing_point,specific_heat,adiabatic_gradient,oxygen_saturation,potential_temperature,"
    "sigma_theta,sigma_t,geopotential_anomaly\n";

TEST_F(Tool, InputMessagesWhole) {
  std::string many;
  for (int i = 0; i < 25; ++i) many += (i ? ",c" : "c") + std::to_string(i);
  struct Case {
    const char *name;
    std::string input;
    std::string err;  // less "seawater: <stdin>: "
    std::string out;
  } cases[] = {
      {"text after a closing quote", "pressure,temperature,salinity\n0,\"1\"5,35\n",
       "line 2: text after the closing quote of a field; the output is incomplete: its header "
       "written, no row",
       kHeaderOut},
      {"unterminated, ending in a doubled quote", "pressure,temperature,salinity\n0,\"1\"\"\n",
       "line 2: unterminated quoted field; the output is incomplete: its header written, no row",
       kHeaderOut},
      {"shown as written, control bytes escaped",
       "pressure,temperature,salinity\n0,1 ~2\x01\x7f,35\n",
       "line 2, column temperature: \"1 ~2\\x01\\x7f\" is not a number; the output is incomplete: "
       "its header written, no row",
       kHeaderOut},
      {"a column twice", "pressure,temperature,salinity,temperature\n0,1,35,2\n",
       "line 1, column temperature: the column appears twice, as columns 2 and 4", ""},
      {"more names than shown", many + "\n",
       "line 1: header needs the columns pressure, temperature and one of conductivity or "
       "salinity; found: \"c0\", \"c1\", \"c2\", \"c3\", \"c4\", \"c5\", \"c6\", \"c7\", \"c8\", "
       "\"c9\", \"c10\", \"c11\", \"c12\", \"c13\", \"c14\", \"c15\", \"c16\", \"c17\", \"c18\", "
       "\"c19\", ... (25 columns)",
       ""},
      {"a line over the limit",
       "pressure,temperature,salinity\n0,1,35\n" + std::string((64 << 20) + 1, '7') + "\n",
       "line 3: line longer than 64 MiB; the output is incomplete: 1 row written before it",
       std::string(kHeaderOut) + "0,1,35,"},
  };
  for (const Case &c : cases) {
    const Outcome r = run("profile", c.input);
    EXPECT_EQ(r.status, 2) << c.name;
    EXPECT_EQ(r.err, "seawater: <stdin>: " + c.err + "\n") << c.name;
    if (c.out.back() == ',')  // the row before the error, whatever its derived values
      EXPECT_EQ(r.out.substr(0, c.out.size()), c.out) << c.name;
    else
      EXPECT_EQ(r.out, c.out) << c.name;
  }
}

TEST_F(Tool, ReadErrorOnStandardInput) {
  fs::create_directories(dir_ / "adir");
  const Outcome r = shell("@tool@ profile - < adir");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "seawater: <stdin>: line 1: read error: Is a directory\n");
  EXPECT_EQ(r.out, "");
  // Standard input closed: the output's temporary may take its descriptor,
  // and the fault is still the input's.
  const Outcome closed = shell("@tool@ profile --output out.csv <&-");
  EXPECT_EQ(closed.status, 2);
  EXPECT_EQ(closed.err,
            "seawater: <stdin>: line 1: read error: Bad file descriptor; out.csv not written\n");
  EXPECT_FALSE(fs::exists(dir_ / "out.csv"));
}

TEST_F(Tool, QuotedFieldsOnManyRows) {
  // The unescaped text of each row's quoted fields is its own.
  const Outcome r = run("profile",
                        "note,pressure,temperature,salinity\n"
                        "\"a, \"\"first\"\"\",\"0\",10,\"35\"\n"
                        "\"b\",\"100\",\"5\",34\n"
                        "c,200,\"4\",\"34.5\"\n");
  ASSERT_EQ(r.status, 0) << r.err;
  const auto rows = parse_csv(r.out);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(r.out.find("\"a, \"\"first\"\"\",\"0\",10,\"35\","), r.out.find('\n') + 1);
  EXPECT_NE(r.out.find("\n\"b\",\"100\",\"5\",34,"), std::string::npos);
  const double rho[] = {density(35, 10, 0), density(34, 5, 100), density(34.5, 4, 200)};
  for (int i = 0; i < 3; ++i) {
    const auto &f = rows[static_cast<std::size_t>(i) + 1];
    EXPECT_EQ(number(f[f.size() - 12]), rho[i]) << i;  // density, 12th from the end
  }
  // A row with a bad value goes out field by field: each quoted field as
  // written, quotes and all, wherever it stands in the line.
  const Outcome bad = run("profile --bad-value -99",
                          "pressure,note,temperature,salinity,tag\n"
                          "0,\"a, \"\"first\"\"\",-99,35,\"x\"\n"
                          "\"100\",\"b\",5,34,\"y,z\"\n");
  ASSERT_EQ(bad.status, 0) << bad.err;
  EXPECT_EQ(bad.out.find("\n0,\"a, \"\"first\"\"\",nan,35,\"x\",nan,"), bad.out.find('\n'));
  EXPECT_NE(bad.out.find("\n\"100\",\"b\",5,34,\"y,z\","), std::string::npos);
  // A header that needs no rewriting stands as it was written, quotes and all.
  const Outcome same =
      run("profile --latitude 0", "\"pressure\",\"temperature\",salinity\n0,10,35\n");
  ASSERT_EQ(same.status, 0) << same.err;
  EXPECT_EQ(same.out.rfind("\"pressure\",\"temperature\",salinity,density,", 0), 0u) << same.out;
  // A header written anew (a name renamed) quotes the names that need it.
  const Outcome names = run("profile --latitude 0",
                            "pressure,temperature,salinity,\"x, \"\"y\"\"\",\"x, \"\"y\"\"\"\n"
                            "0,10,35,a,b\n");
  ASSERT_EQ(names.status, 0) << names.err;
  EXPECT_EQ(names.out.substr(0, names.out.find(",density")),
            "pressure,temperature,salinity,\"x, \"\"y\"\"\",\"x, \"\"y\"\"_2\"");
}

TEST_F(Tool, WriteErrorsNameTheOutputAndWhatWasLost) {
  std::string small = "pressure,temperature,salinity\n0,10,35\n", large = small;
  for (int i = 0; i < 5000; ++i) large += "0,10,35\n";
  file("small.csv", small);
  file("large.csv", large);
  for (const char *input : {"small.csv", "large.csv"}) {
    const Outcome r = shell(std::string("@tool@ profile ") + input + " > /dev/full");
    EXPECT_EQ(r.status, 1) << input;
    EXPECT_EQ(r.err,
              "seawater: <stdout>: cannot write: No space left on device; the output is "
              "incomplete\n")
        << input;
  }
  const Outcome e = shell("@tool@ eval density 35 25 10000 > /dev/full");
  EXPECT_EQ(e.status, 1);
  EXPECT_EQ(e.err, "seawater: <stdout>: cannot write: No space left on device\n");
  const Outcome l = shell("@tool@ eval --list > /dev/full");
  EXPECT_EQ(l.status, 1);
  EXPECT_EQ(l.err, "seawater: <stdout>: cannot write: No space left on device\n");
  // An input error with --output says the file was not written.
  file("bad.csv", small + "1,x,35\n");
  const Outcome b = run("profile bad.csv --output out.csv");
  EXPECT_EQ(b.status, 2);
  EXPECT_EQ(b.err,
            "seawater: bad.csv: line 3, column temperature: \"x\" is not a number; out.csv not "
            "written\n");
  EXPECT_FALSE(fs::exists(dir_ / "out.csv"));
  // A directory as --output is a usage error, and leaves it as it was.
  const Outcome d = run("profile small.csv --output " + quote(dir_.string()));
  EXPECT_EQ(d.status, 2);
  EXPECT_EQ(d.err, "seawater: " + dir_.string() +
                       ": --output is a directory; it names the file to write (--output-dir "
                       "writes each cast's file into a directory)\n");
}

TEST_F(Tool, OutputWritesThroughLinksFifosAndKeepsPermissions) {
  const std::string cast = "pressure,temperature,salinity\n0,10,35\n";
  file("cast.csv", cast);
  const std::string expected = run("profile cast.csv").out;
  auto mode = [&](const char *name) {
    struct stat st {};
    return ::lstat((dir_ / name).c_str(), &st) == 0 ? st.st_mode : 0;
  };

  // An existing file keeps its permissions; a new one gets those of a
  // plain create.
  file("private.csv", "old\n");
  fs::permissions(dir_ / "private.csv", fs::perms::owner_read | fs::perms::owner_write);
  Outcome r = run("profile cast.csv --output private.csv");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(slurp(dir_ / "private.csv"), expected);
  EXPECT_EQ(mode("private.csv") & 07777, 0600u);
  r = run("profile cast.csv --output fresh.csv");
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(mode("fresh.csv") & 07777, 0666u & ~mask);

  // A symbolic link is followed: the file it points to is replaced, and
  // the link stays a link; a dangling one makes its target.
  file("target.csv", "old\n");
  fs::permissions(dir_ / "target.csv", fs::perms::owner_read | fs::perms::owner_write);
  fs::create_symlink("target.csv", dir_ / "link.csv");
  r = run("profile cast.csv --output link.csv");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(S_ISLNK(mode("link.csv")));
  EXPECT_EQ(slurp(dir_ / "target.csv"), expected);
  EXPECT_EQ(mode("target.csv") & 07777, 0600u);
  fs::create_symlink("made.csv", dir_ / "dangling.csv");
  r = run("profile cast.csv --output dangling.csv");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(S_ISLNK(mode("dangling.csv")));
  EXPECT_EQ(slurp(dir_ / "made.csv"), expected);

  // A relative link is relative to its own directory.
  fs::create_directories(dir_ / "sub");
  file("sub/target.csv", "old\n");
  fs::create_symlink("target.csv", dir_ / "sub" / "link.csv");
  r = run("profile cast.csv --output sub/link.csv");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(S_ISLNK(mode("sub/link.csv")));
  EXPECT_EQ(slurp(dir_ / "sub" / "target.csv"), expected);
  EXPECT_FALSE(fs::exists(dir_ / "target.csv.csv"));
  // Links in a loop lead nowhere: the name given gets the output.
  fs::create_symlink("loop_b", dir_ / "loop_a");
  fs::create_symlink("loop_a", dir_ / "loop_b");
  r = run("profile cast.csv --output loop_a");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(S_ISREG(mode("loop_a")));
  EXPECT_TRUE(S_ISLNK(mode("loop_b")));
  EXPECT_EQ(slurp(dir_ / "loop_a"), expected);

  // A FIFO is written directly and stays a FIFO.
  ASSERT_EQ(::mkfifo((dir_ / "pipe").c_str(), 0600), 0);
  // (The reader gives up if the tool never writes to the FIFO.)
  r = shell("@tool@ profile cast.csv --output pipe & timeout 60 cat pipe > from_pipe.txt; wait $!");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err,
            "seawater: cast.csv: no latitude column and no --latitude: depth and n2 left out\n");
  EXPECT_TRUE(S_ISFIFO(mode("pipe")));
  EXPECT_EQ(slurp(dir_ / "from_pipe.txt"), expected);
}

}  // namespace
