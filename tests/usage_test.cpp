// What the command refuses, and how it says so: an option that means
// nothing alone, a latitude beyond the poles wherever it is given, a file
// in the wrong encoding, a header without the columns it needs.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "seawater.h"
#include "tool_runner.hpp"

namespace {

using namespace tool_runner;

struct Refusal {
  const char *args;     // after "seawater"
  const char *message;  // the whole of standard error, less "seawater: "
};

TEST_F(Tool, OptionsThatMeanNothingOrTooMuchAreUsageErrors) {
  file("cast.csv", "pressure,temperature,salinity\n0,10,35\n10,9,35\n");
  fs::create_directories(dir_ / "adir");
  const Refusal cases[] = {
      {"profile cast.csv --min-samples 2",
       "--min-samples: needs a bin width (--bin): only bins count samples"},
      {"profile cast.csv --min-samples 2 --cast down",
       "--min-samples: needs a bin width (--bin): only bins count samples"},
      {"process cast.csv --include-flagged --filter pressure=1",
       "--include-flagged: changes nothing here: flags are read by --loop-edit, --wild-edit, "
       "--window-filter, --bin and --cast"},
      {"eval depth 1000 91", "eval depth: argument 2 (latitude): 91 is outside [-90, 90]"},
      {"eval depth 1000 -90.5", "eval depth: argument 2 (latitude): -90.5 is outside [-90, 90]"},
      {"eval depth 1000 inf", "eval depth: argument 2 (latitude): inf is outside [-90, 90]"},
      {"profile cast.csv --latitude 91", "--latitude: 91 is outside [-90, 90]"},
      {"profile cast.csv --jobs 0", "--jobs: 0 is outside [1, 4096]"},
      {"profile cast.csv --precision 18", "--precision: 18 is outside [1, 17]"},
      {"eval", "eval needs a function name; 'seawater eval --list' lists them"},
      {"profile cast.csv --reference-pressure inf",
       "--reference-pressure: inf is not a finite pressure"},
      {"profile adir", "adir: cannot read: is a directory"},
      {"profile cast.csv --bin 0", "--bin: 0 is not a positive bin size"},
      {"profile cast.csv --sensor 3", "--sensor: 3 is outside [1, 2]"},
      {"profile cast.csv --output-dir ''", "--output-dir: an empty directory name"},
      {"profile cast.csv --xmlcon ''", "--xmlcon: an empty file name"},
      {"profile cast.csv --format tsv",
       "--format: \"tsv\" is not a format; the formats are hex, cnv "
       "or csv"},
  };
  for (const Refusal &c : cases) {
    const Outcome r = run(c.args);
    EXPECT_EQ(r.status, 2) << c.args;
    EXPECT_EQ(r.err, std::string("seawater: ") + c.message + "\n") << c.args;
    EXPECT_EQ(r.out, "") << c.args;
  }
  // The same values where they mean something: one bin, that of 10 dbar
  // (0 dbar is above the first bin, which holds 0.5 < P <= 1.5).
  const Outcome binned = run("profile cast.csv --min-samples 1 --bin 1 --cast all --latitude 0");
  EXPECT_EQ(binned.status, 0) << binned.err;
  EXPECT_EQ(parse_csv(binned.out).size(), 2u);
  const Outcome referred = run("profile cast.csv --reference-pressure 2000 --latitude 0");
  ASSERT_EQ(referred.status, 0) << referred.err;
  const auto header = parse_csv(referred.out)[0];
  EXPECT_NE(std::find(header.begin(), header.end(), "sigma_2000"), header.end());
  for (const char *args : {"eval depth 1000 90", "eval depth 1000 -90", "eval depth 1000 nan"}) {
    const Outcome r = run(args);
    EXPECT_EQ(r.status, 0) << args << ": " << r.err;
  }
  EXPECT_EQ(run("eval depth 1000 nan").out, "nan\n");
}

// One rule for an option given twice: a one-value option is refused,
// naming it; a repeatable one takes each value (and refuses a column named
// twice, as its own rule).
TEST_F(Tool, AOneValueOptionGivenTwiceIsRefused) {
  file("in.cnv",
       "* Sea-Bird SBE 9 Data File:\n# nquan = 2\n# nvalues = 1\n# units = specified\n"
       "# name 0 = prDM: Pressure [db]\n# name 1 = t090C: Temperature [ITS-90, deg C]\n"
       "# interval = seconds: 0.25\n# bad_flag = -9.990e-29\n# file_type = ascii\n*END*\n"
       "      1.000    20.0000\n");
  const Refusal cases[] = {
      {"process in.cnv --loop-edit 0.25 --loop-edit 0.5",
       "--loop-edit: is given twice; it takes one value"},
      {"process in.cnv --cell-thermal-mass 0.03,7 --cell-thermal-mass 0.04,8",
       "--cell-thermal-mass: is given twice; it takes one value"},
      {"process in.cnv --wild-edit 2,20,100 --wild-edit 2,20,50",
       "--wild-edit: is given twice; it takes one value"},
      {"process in.cnv --bin 1 --bin 2 --bin 3", "--bin: is given 3 times; it takes one value"},
      {"profile in.cnv --cast down --cast up", "--cast: is given twice; it takes one value"},
      {"process in.cnv --filter prDM=1 --filter prDM=2", "--filter: prDM is given twice"},
  };
  for (const Refusal &c : cases) {
    const Outcome r = run(c.args);
    EXPECT_EQ(r.status, 2) << c.args;
    EXPECT_EQ(r.err, std::string("seawater: ") + c.message + "\n") << c.args;
    EXPECT_EQ(r.out, "") << c.args;
  }
  // A switch given twice is the switch.
  EXPECT_EQ(run("process in.cnv --filter t090C=1 --loop-edit 0.1 --include-flagged "
                "--include-flagged")
                .status,
            0);
}

// process --help gives each option's value in the form it is read
// (MINDELTA optional), and the steps in the order they run.
TEST_F(Tool, ProcessHelpShowsTheValueFormsAndTheStepsOrder) {
  const Outcome help = run("process --help");
  ASSERT_EQ(help.status, 0);
  for (const char *form : {"--wild-edit NSTD1,NSTD2,NPOINTS[,MINDELTA]",
                           "--window-filter COLUMN=KIND,LENGTH[,HALFWIDTH,OFFSET]",
                           "--filter COLUMN=SECONDS", "--cell-thermal-mass ALPHA,TAU"})
    EXPECT_NE(help.out.find(form), std::string::npos) << form;
  // The order, line breaks aside: Filter before Align CTD before ... .
  std::string flat = help.out;
  std::replace(flat.begin(), flat.end(), '\n', ' ');
  std::size_t at = flat.find("The steps asked for run in the vendor's order:");
  ASSERT_NE(at, std::string::npos) << help.out;
  for (const char *step :
       {"Filter (--filter)", "Align CTD (--align)", "Cell Thermal Mass (--cell-thermal-mass)",
        "Loop Edit (--loop-edit)", "Wild Edit (--wild-edit)", "Window Filter (--window-filter)",
        "Split (--cast)", "Bin Average (--bin)"}) {
    const std::size_t next = flat.find(step, at);
    EXPECT_NE(next, std::string::npos) << step;
    at = next;
  }
}

TEST_F(Tool, Utf16TextIsNamedAndTheFixSaid) {
  const std::string csv = "pressure,temperature,salinity\n0,10,35\n";
  auto utf16 = [&](bool little, bool mark) {
    std::string out = mark ? (little ? "\xFF\xFE" : "\xFE\xFF") : "";
    for (const char c : csv) out += little ? std::string{c, '\0'} : std::string{'\0', c};
    return out;
  };
  const struct {
    const char *name;
    std::string text;
  } cases[] = {
      {"little-endian with its mark", utf16(true, true)},
      {"big-endian with its mark", utf16(false, true)},
      {"little-endian, no mark", utf16(true, false)},
      {"big-endian, no mark", utf16(false, false)},
      {"the shortest, two characters", std::string("p\0,\0", 4)},
  };
  for (const auto &c : cases) {
    file("u16.csv", c.text);
    const Outcome r = run("profile u16.csv");
    EXPECT_EQ(r.status, 2) << c.name;
    EXPECT_EQ(r.err, "seawater: u16.csv: line 1: the file is UTF-16 text: save it as UTF-8\n")
        << c.name;
    EXPECT_EQ(r.out, "") << c.name;
  }
  // UTF-8, with or without its mark, and a NUL later in the file are not
  // UTF-16.
  EXPECT_EQ(run("profile --latitude 0", "\xEF\xBB\xBF" + csv).status, 0);
  const Outcome nul = run("profile --latitude 0", "pressure,temperature,salinity,note\n0,10,35," +
                                                      std::string("a\0b\0", 4) + "\n");
  EXPECT_EQ(nul.status, 0) << nul.err;
}

// profile --help's table of the columns it derives: a row each, name,
// unit and definition each starting in its own column of the text, the
// widest name and unit one blank from what follows them.
TEST_F(Tool, ProfileHelpsColumnTable) {
  const Outcome r = run("profile --help");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::size_t from = r.out.find("\nflag or last):\n");
  ASSERT_NE(from, std::string::npos) << r.out;
  std::vector<std::string> rows;
  std::istringstream in(r.out.substr(from + 16));
  for (std::string line; std::getline(in, line) && !line.empty();) rows.push_back(line);
  ASSERT_EQ(rows.size(), 15u) << r.out;
  for (const char *row :
       {"  salinity                1            salinity(C, T, P), PSS-78 (input has "
        "conductivity)",
        "  specific_volume_anomaly m^3/kg       volumeAnomaly(S, T, P): against S 35, 0 degC at "
        "the same pressure",
        "  specific_heat           J/(kg degC)  specificHeat(S, T, P)",
        "  depth                   m            depth(P, latitude) (latitude known)"})
    EXPECT_NE(std::find(rows.begin(), rows.end(), row), rows.end()) << row << "\nin\n" << r.out;
  // Name at 2, unit at 26, definition at 39: after blanks, never in a word.
  for (const std::string &row : rows) {
    ASSERT_GT(row.size(), 40u) << row;
    EXPECT_EQ(row.substr(0, 2), "  ") << row;
    EXPECT_NE(row[2], ' ') << row;
    EXPECT_EQ(row[25], ' ') << row;
    EXPECT_NE(row[26], ' ') << row;
    EXPECT_EQ(row[38], ' ') << row;
    EXPECT_NE(row[39], ' ') << row;
  }
}

TEST_F(Tool, VersionIsPrinted) {
  const Outcome r = run("--version");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "seawater " SEAWATER_VERSION_STRING "\n");
  EXPECT_EQ(r.err, "");
}

TEST_F(Tool, HeaderErrorsShowTheNamesAsWritten) {
  const Outcome r = run("profile", "Pressure, TEMP ,Sal\n0,10,35\n");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err,
            "seawater: <stdin>: line 1: header needs the columns pressure, temperature and one "
            "of conductivity or salinity; found: \"Pressure\", \" TEMP \", \"Sal\"\n");
}

}  // namespace
