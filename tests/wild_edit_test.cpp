// Wild Edit: the vendor's output reproduced from its input with the
// parameters its header names, and small casts whose edits are worked out
// by hand: the statistics of a block left over at the end, min_delta,
// flagged scans with exclusion on and off, a bad value in a block, and the
// errors.
#include <gtest/gtest.h>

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

// "# wildedit_pass1_nstd = 2.0" -> "2.0"
std::string value_of(const std::vector<std::string> &parameters, const std::string &key) {
  for (const std::string &p : parameters)
    if (p.rfind(key + " = ", 0) == 0) return p.substr(key.size() + 3);
  ADD_FAILURE() << "the vendor's header has no " << key;
  return "";
}

TEST_F(Tool, WildEditReproducesTheVendorsFile) {
  const fs::path in = vendor_file("19plus_V2_CTD-processing_example.cnv");
  const fs::path vendor = vendor_file("19plus_V2_CTD-processing_example_wild_edit.cnv");
  REQUIRE_VENDOR_FILE(in);
  REQUIRE_VENDOR_FILE(vendor);
  const std::string theirs = slurp(vendor);
  const auto p = step_fixture::parameter_lines(theirs, "wildedit");
  std::string columns;
  for (const std::string &w : step_fixture::words(value_of(p, "wildedit_vars")))
    columns += (columns.empty() ? "" : ",") + w;
  const std::string args =
      "process " + quote(in.string()) + " --wild-edit " + value_of(p, "wildedit_pass1_nstd") + "," +
      value_of(p, "wildedit_pass2_nstd") + "," + value_of(p, "wildedit_npoint") + "," +
      step_fixture::words(value_of(p, "wildedit_pass2_mindelta"))[0] + " --wild-edit-columns " +
      quote(columns) + (value_of(p, "wildedit_excl_bad_scans") == "no" ? " --include-flagged" : "");
  const Outcome r = run(args);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // A value is edited or copied, never computed: none may differ.
  const int ties = step_fixture::compare_with_vendor(
      r.out, theirs, [](std::size_t, std::size_t) { return bad; }, "wildedit");
  EXPECT_EQ(ties, 0);
}

// npoint 4 over six scans: scans 4 and 5 are left over and take the
// statistics of scans 2-5. Column a: block 0 (13, 7, 10, 10): mean 10, s1
// = sqrt(18/3) = 2.449, nothing beyond 1.4 s1 = 3.43, s2 = 2.449, nothing
// beyond 1.5 s2 = 3.67. Scans 2-5 (10, 10, 10, 14): mean 11, s1 = 2, 14
// is set aside (3 > 2.8); the rest is 10, 10, 10 (s2 = 0), and 14 is 4
// from 10: bad. By scans 4-5 alone (s = 2.83) or all six (m2 = 11.4, s2 =
// 1.95) it would stay. Column b, scans 2-5 (10, 10, 11, 10): mean 10.25,
// s1 = 0.5; 11 is set aside (0.75 > 0.7) and is then 1 from 10: bad; by
// scans 4-5 alone it would stay. With min_delta 4, 14 - 10 = 4 is not
// more than it: a keeps its 14; with 3.99 it does not; b's 1 is kept by
// both.
TEST_F(Tool, WildEditLeftoverBlockAndMinDelta) {
  file("in.cnv", cnv({"a", "b"}, {{13, 10}, {7, 10}, {10, 10}, {10, 10}, {10, 11}, {14, 10}}));
  struct Case {
    const char *min_delta;
    std::vector<double> a, b;
  };
  const Case cases[] = {
      {"0", {13, 7, 10, 10, 10, bad}, {10, 10, 10, 10, bad, 10}},
      {"4", {13, 7, 10, 10, 10, 14}, {10, 10, 10, 10, 11, 10}},
      {"3.99", {13, 7, 10, 10, 10, bad}, {10, 10, 10, 10, 11, 10}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.min_delta);
    const Outcome r = run(std::string("process in.cnv --wild-edit 1.4,1.5,4,") + c.min_delta +
                          " --output out.csv");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto rows = values(slurp(dir_ / "out.csv"));
    expect_values(column(rows, 0), c.a);
    expect_values(column(rows, 1), c.b);
  }
  // MINDELTA left out is 0: the same cast in hundredths, every deviation
  // below 0.1, is edited as with 0.
  file("small.cnv",
       cnv({"a", "b"},
           {{0.13, 0.10}, {0.07, 0.10}, {0.10, 0.10}, {0.10, 0.10}, {0.10, 0.11}, {0.14, 0.10}}));
  const Outcome r = run("process small.cnv --wild-edit 1.4,1.5,4 --output small.csv");
  ASSERT_EQ(r.status, 0) << r.err;
  const auto rows = values(slurp(dir_ / "small.csv"));
  expect_values(column(rows, 0), {0.13, 0.07, 0.10, 0.10, 0.10, bad});
  expect_values(column(rows, 1), {0.10, 0.10, 0.10, 0.10, bad, 0.10});
}

// A bad value is not counted: 10, 10, 10, 10, 13 has mean 10.6 and s1 =
// 1.342; 13 is set aside (2.4 > 1.88), the rest has s2 = 0, and 13 is bad
// (were the bad value counted, the mean would be NaN and nothing edited).
// The bad value stays bad.
TEST_F(Tool, WildEditLeavesBadValuesOut) {
  file("in.cnv", cnv({"a"}, {{10}, {bad}, {10}, {10}, {10}, {13}}));
  const Outcome r = run("process in.cnv --wild-edit 1.4,1.4,6 --output out.csv");
  ASSERT_EQ(r.status, 0) << r.err;
  expect_values(column(values(slurp(dir_ / "out.csv")), 0), {10, bad, 10, 10, 10, bad});
}

// Two values a block: each is 1/sqrt(2) standard deviations from their
// mean, so with nstd1 1 neither is set aside, and with nstd2 0.5 both go
// (10, 12: 1 > 0.707); an equal pair (s = 0) stays.
TEST_F(Tool, WildEditBlocksOfTwo) {
  file("in.cnv", cnv({"a"}, {{10}, {12}, {20}, {20}}));
  const Outcome r = run("process in.cnv --wild-edit 1,0.5,2 --output out.csv");
  ASSERT_EQ(r.status, 0) << r.err;
  expect_values(column(values(slurp(dir_ / "out.csv")), 0), {bad, bad, 20, 20});
}

// One block of five scans, scan 4 flagged. Excluded: the statistics of
// 10, 10, 10, 13 (mean 10.75, s1 = 1.5; 13 set aside, 2.25 > 2.1; s2 = 0):
// 13 is bad, and the flagged 30 is neither counted nor replaced. Included:
// 10, 10, 10, 13, 30 (mean 14.6, s1 = 8.71; 30 set aside), then 10, 10,
// 10, 13 (mean 10.75, s2 = 1.5): 13 (2.25 > 2.1) and 30 are bad. The flag
// column is never edited.
TEST_F(Tool, WildEditFlaggedScansExcludedAndIncluded) {
  file("in.cnv", cnv({"a"}, {{10}, {10}, {10}, {13}, {30}}, {false, false, false, false, true}));
  const Outcome excluded = run("process in.cnv --wild-edit 1.4,1.4,5 --output out.csv");
  ASSERT_EQ(excluded.status, 0) << excluded.err;
  auto rows = values(slurp(dir_ / "out.csv"));
  expect_values(column(rows, 0), {10, 10, 10, bad, 30});
  expect_values(column(rows, 1), {0, 0, 0, 0, bad});
  const Outcome included =
      run("process in.cnv --wild-edit 1.4,1.4,5 --include-flagged --output out.csv");
  ASSERT_EQ(included.status, 0) << included.err;
  rows = values(slurp(dir_ / "out.csv"));
  expect_values(column(rows, 0), {10, 10, 10, bad, bad});
  expect_values(column(rows, 1), {0, 0, 0, 0, bad});
}

// The header lines in the vendor's words and forms (the numbers with a
// point, min_delta as %.3e with three exponent digits in 11 characters),
// the columns in the order asked, and the flag's name line and span as the vendor's
// Wild Edit writes them.
TEST_F(Tool, WildEditHeaderLines) {
  file("in.cnv", cnv({"a", "b"}, {{1, 2}, {3, 4}}, {false, false}));
  const Outcome r = shell(
      "SOURCE_DATE_EPOCH=0 TZ=UTC @tool@ process in.cnv --wild-edit 2.5,20,3,0.5 "
      "--wild-edit-columns b,a --include-flagged");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("# name 2 = flag:   0.000e+00\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("# span 2 =  0.000e+00,  0.000e+00       \n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("# wildedit_date = Jan 01 1970 00:00:00, seawater "), std::string::npos);
  EXPECT_NE(r.out.find("# wildedit_in = in.cnv\n"
                       "# wildedit_pass1_nstd = 2.5\n"
                       "# wildedit_pass2_nstd = 20.0\n"
                       "# wildedit_pass2_mindelta =  5.000e-001\n"
                       "# wildedit_npoint = 3\n"
                       "# wildedit_vars = b a\n"
                       "# wildedit_excl_bad_scans = no\n"
                       "# file_type = ascii\n"),
            std::string::npos)
      << r.out;
}

// A field that is not a number stops the run there: the scans before it
// are written, as a cast that ends before it (its two scans a block left
// over, and kept: 1 and 3 are 0.71 standard deviations from their mean).
TEST_F(Tool, WildEditStopsAtAFieldThatIsNotANumber) {
  file("in.csv", "a,b\n1,2\n3,4\n5,x\n7,8\n");
  const Outcome r = run("process in.csv --wild-edit 2,20,10");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("in.csv: line 4, column b: \"x\" is not a number"), std::string::npos)
      << r.err;
  const std::size_t end = r.out.find("*END*\n");
  ASSERT_NE(end, std::string::npos) << r.out;
  EXPECT_EQ(r.out.substr(end), "*END*\n          1          2\n          3          4\n");
}

// Refused values and what the step cannot find, each with its message and
// exit status 2.
TEST_F(Tool, WildEditErrors) {
  file("in.cnv", cnv({"a", "b"}, {{1, 2}, {3, 4}}, {false, false}));
  file("in.csv", "a,b\n1,2\n3,x\n");
  struct Case {
    const char *args, *message;
  };
  const Case cases[] = {
      {"in.cnv --wild-edit 2,20", "--wild-edit: \"2,20\" is not NSTD1,NSTD2,NPOINTS[,MINDELTA]"},
      {"in.cnv --wild-edit 2,20,1", "--wild-edit: NPOINTS: 1 is outside [2, 1000000]"},
      {"in.cnv --wild-edit 0,20,10", "--wild-edit: NSTD1 0 is not a finite number above 0"},
      {"in.cnv --wild-edit 2,inf,10", "--wild-edit: NSTD2 inf is not a finite number above 0"},
      {"in.cnv --wild-edit 2,20,10,-1",
       "--wild-edit: MINDELTA -1 is not a finite number of at least 0"},
      {"in.cnv --wild-edit 2,20,10.5", "--wild-edit: NPOINTS: \"10.5\" is not a whole number"},
      {"in.cnv --wild-edit-columns a", "--wild-edit-columns: needs --wild-edit"},
      {"in.cnv --wild-edit 2,20,10 --wild-edit-columns a,", "has an empty column name"},
      {"in.cnv --wild-edit 2,20,10 --wild-edit-columns a,c",
       "in.cnv: column c: Wild Edit: no such column; the columns are a, b, flag\n"},
      {"in.cnv --wild-edit 2,20,10 --wild-edit-columns flag",
       "in.cnv: column flag: Wild Edit edits data columns, not the flag"},
      {"in.cnv --wild-edit 2,20,10 --wild-edit-columns b --wild-edit-columns b",
       "in.cnv: column b: Wild Edit: the column is named twice"},
      {"in.csv --wild-edit 2,20,10",
       "in.csv: line 3, column b: \"x\" is not a number, and Wild Edit needs numbers"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.args);
    const Outcome r = run(std::string("process ") + c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
}

}  // namespace
