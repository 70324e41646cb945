// Window Filter: every vendor output reproduced from its input with the
// parameters its header and name give, and small casts worked out by hand:
// each window's weights (a unit impulse gives them back), the copied ends,
// a bad value inside a window, flagged scans with exclusion on and off,
// the median of an even count, windows of different lengths at the end of
// the cast, and the errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "step_fixture.hpp"
#include "tool_runner.hpp"

namespace {

using step_fixture::bad;
using step_fixture::cnv;
using step_fixture::column;
using step_fixture::expect_values;
using step_fixture::values;
using tool_runner::Outcome;
using tool_runner::quote;
using tool_runner::slurp;
using tool_runner::Tool;
using tool_runner::vendor_file;

// One column's window as a vendor's header line names it: "wfilter_action
// c0S/m = gaussian, 5, 1, 0.25".
struct Action {
  std::string column, kind;
  int length = 0;
  double half_width = 0.0, offset = 0.0;
  std::string option;  // "c0S/m=gaussian,5,1,0.25"
};

Action action_of(const std::string &line) {
  Action a;
  const std::string rest = line.substr(std::string("wfilter_action ").size());
  const std::size_t eq = rest.find(" = ");
  a.column = rest.substr(0, eq);
  std::string value;
  for (const char c : rest.substr(eq + 3)) value += c == ',' ? ' ' : c;
  std::istringstream in(value);
  in >> a.kind >> a.length >> a.half_width >> a.offset;
  std::string compact;
  for (const char c : rest.substr(eq + 3))
    if (c != ' ') compact += c;
  a.option = a.column + "=" + compact;
  return a;
}

// The window's value at scan n of x, from the definition, in long double:
// sum of w(k) x[n - k] / sum of w(k), k = -h..h, or the median, the first
// and last h scans as they are; for a cast without bad values.
long double reference(const std::vector<double> &x, std::size_t n, const Action &a, double dt) {
  const long h = a.length / 2;
  const auto N = static_cast<long>(x.size());
  const auto i = static_cast<long>(n);
  if (i < h || i >= N - h) return x[n];
  if (a.kind == "median") {
    std::vector<double> v(x.begin() + (i - h), x.begin() + (i + h + 1));
    std::sort(v.begin(), v.end());
    return v[static_cast<std::size_t>(h)];
  }
  const long double pi = 3.14159265358979323846264338327950288L;
  long double sum = 0.0L, weights = 0.0L;
  for (long k = -h; k <= h; ++k) {
    long double w = 1.0L;
    if (a.kind == "cosine") w = std::cos(k * pi / (a.length + 1));
    if (a.kind == "triangle") w = 1.0L - std::fabs(2.0L * k) / (a.length + 1);
    if (a.kind == "gaussian") {
      const long double d = k - a.offset / dt, b = 2.0L * dt / a.half_width;
      w = std::exp(-d * d * std::log(2.0L) * b * b);
    }
    sum += w * x[static_cast<std::size_t>(i - k)];
    weights += w;
  }
  return sum / weights;
}

TEST_F(Tool, WindowFilterReproducesTheVendorsFiles) {
  const fs::path in = vendor_file("19plus_V2_CTD-processing_example.cnv");
  REQUIRE_VENDOR_FILE(in);
  // The input's columns, by name.
  const std::string input = slurp(in);
  std::vector<std::string> names;
  std::vector<std::vector<double>> columns;
  double dt = 0.0;
  bool body = false;
  for (const std::string &l : step_fixture::lines(input)) {
    if (body) {
      const std::vector<std::string> w = step_fixture::words(l);
      columns.resize(w.size());
      for (std::size_t k = 0; k < w.size(); ++k) columns[k].push_back(std::stod(w[k]));
    } else if (l.rfind("# name ", 0) == 0) {
      names.push_back(l.substr(l.find(" = ") + 3, l.find(':') - l.find(" = ") - 3));
    } else if (l.rfind("# interval = seconds: ", 0) == 0) {
      dt = std::stod(l.substr(std::string("# interval = seconds: ").size()));
    }
    body = body || l == "*END*";
  }
  ASSERT_GT(dt, 0.0);
  int all_ties = 0;
  for (const char *kind : {"boxcar_5", "cosine_5", "triangle_5", "median_5", "gaussian_5_1_025"}) {
    for (const char *excluded : {"", "_excluded"}) {
      const std::string name =
          std::string("19plus_V2_CTD-processing_example_") + kind + excluded + ".cnv";
      SCOPED_TRACE(name);
      const fs::path vendor = vendor_file(name);
      REQUIRE_VENDOR_FILE(vendor);
      const std::string theirs = slurp(vendor);
      std::string args = "process " + quote(in.string());
      std::vector<const Action *> of_column(names.size(), nullptr);
      std::vector<Action> actions;
      bool excl_line = false;
      for (const std::string &p : step_fixture::parameter_lines(theirs, "wfilter")) {
        if (p.rfind("wfilter_action ", 0) == 0) actions.push_back(action_of(p));
        if (p == "wfilter_excl_bad_scans = no") args += " --include-flagged";
        excl_line = excl_line || p.rfind("wfilter_excl_bad_scans = ", 0) == 0;
      }
      for (const Action &a : actions) {
        args += " --window-filter " + quote(a.option);
        const auto at = std::find(names.begin(), names.end(), a.column);
        ASSERT_NE(at, names.end()) << a.column;
        of_column[static_cast<std::size_t>(at - names.begin())] = &a;
      }
      EXPECT_TRUE(excl_line);
      // The file's name says whether flagged scans were excluded.
      EXPECT_EQ(args.find("--include-flagged") == std::string::npos, *excluded != '\0');
      const Outcome r = run(args);
      ASSERT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.err, "");
      const int ties = step_fixture::compare_with_vendor(
          r.out, theirs,
          [&](std::size_t row, std::size_t k) {
            if (k >= of_column.size() || of_column[k] == nullptr) return bad;
            return static_cast<double>(reference(columns[k], row, *of_column[k], dt));
          },
          "wfilter");
      RecordProperty(std::string(kind) + excluded, ties);
      std::printf("%s: %d values rounded apart at an exact half-way value\n", name.c_str(), ties);
      all_ties += ties;
    }
  }
  // Symmetric windows of a few digits land on exact half-way values (the
  // cosine's weights 1 and 1/2 + 1/2 against cos(pi/6) twice, more than a
  // hundred times in this cast); the vendor rounds some of them the other
  // way. A count far beyond that means rounding gone wrong, not noise.
  EXPECT_LT(all_ties, 300);
}

// A unit impulse gives each window's weights back, divided by their sum:
// y[n] = w(n - 3) / sum(w) for n = 2..4; the first and last two scans are
// copied. Cosine, L = 5: cos(k pi/6) = 1, 0.8660254, 0.5 (sum 3.7320508).
// Triangle: 1 - |2k|/6 = 1, 2/3, 1/3 (sum 3). Gaussian, half width 1 s,
// offset 0.25 s, dt 0.25 s: w(k) = 2^(-(k - 1)^2 / 4): k = -2..2: 2^(-9/4),
// 1/2, 2^(-1/4), 1, 2^(-1/4) (the peak one scan late: the data delayed).
// Median: 0 throughout.
TEST_F(Tool, WindowFilterWeightsFromAnImpulse) {
  file("in.cnv", cnv({"a"}, {{0}, {0}, {0}, {1}, {0}, {0}, {0}}));
  const double c1 = std::sqrt(3.0) / 2.0, cs = 1.0 + 2.0 * c1 + 1.0;
  const double q = std::pow(2.0, -0.25), gs = std::pow(2.0, -2.25) + 0.5 + q + 1.0 + q;
  struct Case {
    const char *window;
    std::vector<double> a;
  };
  const Case cases[] = {
      {"boxcar,5", {0, 0, 0.2, 0.2, 0.2, 0, 0}},
      {"cosine,5", {0, 0, c1 / cs, 1.0 / cs, c1 / cs, 0, 0}},
      {"triangle,5", {0, 0, 2.0 / 9.0, 1.0 / 3.0, 2.0 / 9.0, 0, 0}},
      {"gaussian,5,1,0.25", {0, 0, 0.5 / gs, q / gs, 1.0 / gs, 0, 0}},
      {"median,5", {0, 0, 0, 0, 0, 0, 0}},
      {"boxcar,4", {0, 0, 0.2, 0.2, 0.2, 0, 0}},  // raised to 5
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.window);
    const Outcome r =
        run(std::string("process in.cnv --window-filter a=") + c.window + " --output out.csv");
    ASSERT_EQ(r.status, 0) << r.err;
    expect_values(column(values(slurp(dir_ / "out.csv")), 0), c.a);
  }
}

// The "half width" is the full width at half maximum: 0.5 s at 0.25 s
// puts half the weight one scan either side, the triangle of 3. The ends
// are copied (1 and 25, not a mean of two), and the middle is the mean of
// three: 14/3, 29/3, 50/3.
TEST_F(Tool, WindowFilterHalfWidthAndCopiedEnds) {
  file("in.cnv", cnv({"a"}, {{1}, {4}, {9}, {16}, {25}}));
  for (const char *window : {"triangle,3", "gaussian,3,0.5,0"}) {
    SCOPED_TRACE(window);
    const Outcome r =
        run(std::string("process in.cnv --window-filter a=") + window + " --output out.csv");
    ASSERT_EQ(r.status, 0) << r.err;
    expect_values(column(values(slurp(dir_ / "out.csv")), 0),
                  {1, (0.5 + 4 + 4.5) / 2, (2.0 + 9 + 8) / 2, (4.5 + 16 + 12.5) / 2, 25});
  }
  Outcome r = run("process in.cnv --window-filter a=boxcar,3 --output out.csv");
  ASSERT_EQ(r.status, 0) << r.err;
  expect_values(column(values(slurp(dir_ / "out.csv")), 0), {1, 14.0 / 3, 29.0 / 3, 50.0 / 3, 25});
  // At 20 Hz, the same with a half width of 0.1 s.
  file("fast.cnv", cnv({"a"}, {{1}, {4}, {9}, {16}, {25}}, {}, "seconds: 0.05"));
  r = run("process fast.cnv --window-filter a=gaussian,3,0.1,0 --output out.csv");
  ASSERT_EQ(r.status, 0) << r.err;
  expect_values(column(values(slurp(dir_ / "out.csv")), 0),
                {1, (0.5 + 4 + 4.5) / 2, (2.0 + 9 + 8) / 2, (4.5 + 16 + 12.5) / 2, 25});
}

// A bad value never enters a window, and its own scan gets the mean of its
// valid neighbours: boxcar 3 over 1, 2, bad, 4, 8, 16 gives 1, 1.5, 3, 6,
// 28/3, 16; so does a gaussian whose neighbours weigh almost nothing (half
// width 0.1 s at 0.25 s: w(1) = 2^-25). The median of an even count is the
// mean of the middle two: median 5 over 1, 2, bad, 4, 10, 0 is 3 at scan 2
// (1, 2, 4, 10) and at scan 3 (2, 4, 10, 0); of an odd count the middle
// one (median 3 over 1, 5, 2, 9, 4, 4: 2, 5, 4, 4), of one value that
// value. A window with nothing valid leaves its scan as it was (bad):
// boxcar 3 (and median 3) over 1, bad, bad, bad, 5, 6.
TEST_F(Tool, WindowFilterBadValueInAWindow) {
  file("in.cnv", cnv({"a", "b", "c", "d", "e", "f", "g"}, {{1, 1, 1, 1, 1, 1, 1},
                                                           {2, 2, bad, 2, 5, bad, bad},
                                                           {bad, bad, bad, bad, 2, bad, bad},
                                                           {4, 4, bad, 4, 9, 7, bad},
                                                           {8, 10, 5, 8, 4, 8, 5},
                                                           {16, 0, 6, 16, 4, 9, 6}}));
  const Outcome r =
      run("process in.cnv --window-filter a=boxcar,3 --window-filter b=median,5 --window-filter "
          "c=boxcar,3 --window-filter d=gaussian,3,0.1,0 --window-filter e=median,3 "
          "--window-filter f=median,3 --window-filter g=median,3 --output out.csv");
  ASSERT_EQ(r.status, 0) << r.err;
  const auto rows = values(slurp(dir_ / "out.csv"));
  expect_values(column(rows, 0), {1, 1.5, 3, 6, 28.0 / 3, 16});
  expect_values(column(rows, 1), {1, 2, 3, 3, 10, 0});
  expect_values(column(rows, 2), {1, 1, bad, 5, 5.5, 6});
  const double w = std::pow(2.0, -25.0);
  expect_values(column(rows, 3), {1, (w + 2) / (w + 1), 3, (4 + 8 * w) / (1 + w),
                                  (4 * w + 8 + 16 * w) / (1 + 2 * w), 16});
  expect_values(column(rows, 4), {1, 2, 5, 4, 4, 4});
  expect_values(column(rows, 5), {1, 1, 7, 7.5, 8, 9});
  expect_values(column(rows, 6), {1, 1, bad, 5, 5.5, 6});
}

// Triangle 3 (weights 1/2, 1, 1/2) over 0, 4, 8, 100, 16, 20 with scan 3
// flagged. Excluded: scan 3 enters no window and gets 8/2 + 16/2 = 12;
// scan 2 is (2 + 8)/1.5, scan 4 (16 + 10)/1.5. Included: scan 3 is an
// ordinary scan: (4 + 100 + 8)/2 = 56, scan 2 (2 + 8 + 50)/2 = 30, scan 4
// (50 + 16 + 10)/2 = 38. The flag column is written as %.4e either way.
TEST_F(Tool, WindowFilterFlaggedScansExcludedAndIncluded) {
  file("in.cnv",
       cnv({"a"}, {{0}, {4}, {8}, {100}, {16}, {20}}, {false, false, false, true, false, false}));
  Outcome r = run("process in.cnv --window-filter a=triangle,3 --output out.csv");
  ASSERT_EQ(r.status, 0) << r.err;
  expect_values(column(values(slurp(dir_ / "out.csv")), 0), {0, 4, 10.0 / 1.5, 12, 26.0 / 1.5, 20});
  r = run("process in.cnv --window-filter a=triangle,3 --include-flagged --output out.csv");
  ASSERT_EQ(r.status, 0) << r.err;
  expect_values(column(values(slurp(dir_ / "out.csv")), 0), {0, 4, 30, 56, 38, 20});
  r = run("process in.cnv --window-filter a=triangle,3");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\n     4.0000  0.0000e+00\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\n    12.0000  -9.990e-29\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("# span 1 =  0.0000e+00,  0.0000e+00     \n"), std::string::npos) << r.out;
}

// Windows of different lengths: the longest sets how far ahead the step
// looks, and at the end of the cast the shorter one still filters the
// scans its own window reaches. Boxcar 3 on a and boxcar 5 on b over the
// squares 0, 1, 4, ..., 36: a is filtered at scans 1-5, b at 2-4.
TEST_F(Tool, WindowFilterLengthsPerColumnAtTheEnd) {
  std::vector<std::vector<double>> rows;
  for (int i = 0; i < 7; ++i) rows.push_back({double(i * i), double(i * i)});
  file("in.cnv", cnv({"a", "b"}, rows));
  const Outcome r =
      run("process in.cnv --window-filter b=boxcar,5 --window-filter a=boxcar,3 --output out.csv");
  ASSERT_EQ(r.status, 0) << r.err;
  const auto out = values(slurp(dir_ / "out.csv"));
  // (i-1)^2 + i^2 + (i+1)^2 = 3i^2 + 2; over five: 5i^2 + 10.
  expect_values(column(out, 0), {0, 5.0 / 3, 14.0 / 3, 29.0 / 3, 50.0 / 3, 77.0 / 3, 36});
  expect_values(column(out, 1), {0, 1, 6, 11, 18, 25, 36});
}

// The header lines: the exclusion, then one action a column in the file's
// order whatever the order given, an even length as raised (and said).
TEST_F(Tool, WindowFilterHeaderLines) {
  file("in.cnv", cnv({"a", "b"}, {{1, 2}, {3, 4}}, {false, false}));
  const Outcome r = shell(
      "SOURCE_DATE_EPOCH=0 TZ=UTC @tool@ process in.cnv --window-filter b=gaussian,6,0.5,-0.125 "
      "--window-filter a=median,7");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("# wfilter_date = Jan 01 1970 00:00:00, seawater "), std::string::npos);
  EXPECT_NE(r.out.find("# wfilter_in = in.cnv\n"
                       "# wfilter_excl_bad_scans = yes\n"
                       "# wfilter_action a = median, 7\n"
                       "# wfilter_action b = gaussian, 7, 0.5, -0.125\n"
                       "# file_type = ascii\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.err,
            "seawater: in.cnv: Window Filter: b: the length 6 is even; it is raised to 7, as the "
            "vendor's Window Filter does\n");
}

// Refused values and what the step cannot find, each with its message and
// exit status 2.
TEST_F(Tool, WindowFilterErrors) {
  file("in.cnv", cnv({"a", "b"}, {{1, 2}, {3, 4}}, {false, false}));
  file("none.cnv", cnv({"a"}, {{1}, {3}}, {}, ""));
  file("binned.cnv", cnv({"a"}, {{1}, {3}}, {}, "decibars: 1"));
  file("in.csv", "a,b\n1,2\n3,x\n");
  struct Case {
    const char *args, *message;
  };
  const Case cases[] = {
      {"in.cnv --window-filter a", "--window-filter: \"a\" is not COLUMN=KIND,LENGTH"},
      {"in.cnv --window-filter =boxcar,5", "is not COLUMN=KIND,LENGTH"},
      {"in.cnv --window-filter ' =boxcar,5'",
       "--window-filter: \" =boxcar,5\" is not COLUMN=KIND,LENGTH[,HALFWIDTH,OFFSET] (as "
       "c0S/m=boxcar,5 or c0S/m=gaussian,5,1,0.25)\n"},
      {"in.cnv --window-filter a=hanning,5",
       "--window-filter: a: \"hanning\" is not boxcar, cosine, triangle, gaussian or median"},
      {"in.cnv --window-filter a=boxcar", "a: a boxcar window takes its length alone"},
      {"in.cnv --window-filter a=boxcar,5,1,0", "a: a boxcar window takes its length alone"},
      {"in.cnv --window-filter a=gaussian,5", "a: a gaussian window takes its length, half width"},
      {"in.cnv --window-filter a=median,0", "a: length 0 is outside [1, 100001]"},
      {"in.cnv --window-filter a=median,5.5", "a: length \"5.5\" is not a whole number"},
      {"in.cnv --window-filter a=gaussian,5,0,0", "a: half width 0 is not a finite number above 0"},
      {"in.cnv --window-filter a=gaussian,5,1,nan", "a: offset nan is not finite"},
      {"in.cnv --window-filter a=boxcar,5 --window-filter a=median,3", "a is given twice"},
      {"in.cnv --window-filter c=boxcar,5",
       "in.cnv: column c: Window Filter: no such column; the columns are a, b, flag"},
      {"in.cnv --window-filter flag=boxcar,5",
       "in.cnv: column flag: Window Filter filters data columns, not the flag"},
      {"none.cnv --window-filter a=gaussian,5,1,0",
       "none.cnv: column a: Window Filter: a gaussian window needs the sample interval in "
       "seconds, and the header has no \"# interval = seconds: ...\" line"},
      {"binned.cnv --window-filter a=gaussian,5,1,0",
       "the header has the interval \"decibars: 1\""},
      {"in.cnv --window-filter a=gaussian,3,0.25,100",
       "in.cnv: column a: Window Filter: every weight of the gaussian window is 0"},
      {"in.csv --window-filter b=boxcar,3",
       "in.csv: line 3, column b: \"x\" is not a number, and Window Filter needs numbers"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.args);
    const Outcome r = run(std::string("process ") + c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
}

// A step that fails on a scan another step hands on from its finish (Wild
// Edit holds the whole cast here) stops the run there, as a failing scan
// read does: the scans before it are written, as the end of the cast (the
// first one, copied), and none after it; binned output not at all.
TEST_F(Tool, WindowFilterErrorOnAScanHeldByWildEdit) {
  file("in.csv", "a,b,pressure,temperature,salinity\n1,2,1,10,35\n3,x,2,10,35\n5,6,3,10,35\n");
  const std::string steps = " --wild-edit 2,20,10 --wild-edit-columns a --window-filter b=boxcar,3";
  Outcome r = run("process in.csv" + steps);
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("in.csv: line 3, column b: \"x\" is not a number"), std::string::npos)
      << r.err;
  const std::size_t end = r.out.find("*END*\n");
  ASSERT_NE(end, std::string::npos) << r.out;
  EXPECT_EQ(r.out.substr(end), "*END*\n          1          2          1         10         35\n");
  r = run("profile in.csv" + steps);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 2) << r.out;  // the header row, scan 0
  r = run("profile in.csv" + steps + " --bin 1");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
}

}  // namespace
