// The .cnv writer: the vendor's layout, checked against the vendor's own
// files and against small files whose every byte is worked out by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "tool_runner.hpp"

namespace {

using tool_runner::Outcome;
using tool_runner::slurp;
using tool_runner::Tool;
using tool_runner::vendor_file;

// Every file the vendor's modules wrote, in the vendor's directory: read
// and written again with no step, every byte comes back, to standard output
// and to --output alike: the line ends (CR LF in the 911plus's), the header
// lines as they stand where they state what is written (a flag's span
// "0.0000e00", a padded "# nquan = 13"), the rows as read (a row with a
// tab, a Derive value of 3.0337e-14 in a column of 5 decimals), and where
// the vendor's own modules wrote them, the padding, decimals and field
// widths it recomputes. The gzip-compressed one is decompressed first (the
// command does not read gzip: it says so).
TEST_F(Tool, VendorFilesComeBackByteForByte) {
  const fs::path dir = vendor_file("");
  if (!fs::exists(dir)) GTEST_SKIP() << "the vendor's files " << dir << " are absent";
  std::vector<fs::path> files;
  for (const auto &e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    const auto ends = [&](const std::string &tail) {
      return name.size() > tail.size() &&
             name.compare(name.size() - tail.size(), tail.size(), tail) == 0;
    };
    if (ends(".cnv") || ends(".cnv.gz")) files.push_back(e.path());
  }
  std::sort(files.begin(), files.end());
  EXPECT_GE(files.size(), 40u);
  for (const fs::path &path : files) {
    SCOPED_TRACE(path.filename().string());
    fs::path in = path;
    if (path.extension() == ".gz") {
      in = dir_ / path.stem();
      ASSERT_EQ(shell("gzip -dc " + tool_runner::quote(path.string()) + " > " +
                      tool_runner::quote(in.string()))
                    .status,
                0);
    }
    const std::string theirs = slurp(in);
    const Outcome r = run("process " + tool_runner::quote(in.string()));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(r.out == theirs) << "the output differs from " << in;
    const Outcome o = run("process " + tool_runner::quote(in.string()) + " --output out.cnv");
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_TRUE(slurp(dir_ / "out.cnv") == theirs) << "--output differs from " << in;
  }
}

// A copy rewrites only what the input's header gets wrong: an nvalues or a
// span that is not what the rows hold, a span under another column's
// number or with a third value, each in the input's padding; a line that
// states what is written stays as it stands, its spacing its own ("=3",
// two blanks after "="). A value the run marks missing (--bad-value)
// rewrites the rows, in the columns' forms.
TEST_F(Tool, ACopyRewritesWhatTheHeaderGetsWrong) {
  const std::string rows =
      "      1.000    10.0000\t 0.000e+00\n"
      "      2.000     9.5000  0.000e+00\n";
  const auto cnv = [&](const char *nvalues, const char *span1, const std::string &data) {
    return std::string("* Sea-Bird SBE 9 Data File:\r\n# nquan =3   \r\n") + nvalues +
           "\r\n# units = specified\r\n# name 0 = prDM: Pressure, Digiquartz [db]\r\n"
           "# name 1 =  t090C: Temperature [ITS-90, deg C]\r\n# name 2 = flag:  0.000e+00\r\n"
           "# span 0 =      1.000,      2.000       \r\n" +
           span1 +
           "\r\n# span 2 = 0.0000e+00, 0.0000e+00       \r\n"
           "# interval = seconds: 0.25\r\n# bad_flag = -9.990e-29\r\n# file_type = ascii\r\n"
           "*END*\r\n" +
           data;
  };
  std::string crlf;
  for (const char c : rows) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  const std::string right = cnv("# nvalues = 2                           ",
                                "# span 1 =     9.5000,    10.0000       ", crlf);
  file("right.cnv", right);
  const Outcome same = run("process right.cnv");
  ASSERT_EQ(same.status, 0) << same.err;
  EXPECT_TRUE(same.out == right) << same.out;
  file("wrong.cnv", cnv("# nvalues = 3                           ",
                        "# span 1 =     9.5000,    11.0000       ", crlf));
  const Outcome fixed = run("process wrong.cnv");
  ASSERT_EQ(fixed.status, 0) << fixed.err;
  EXPECT_TRUE(fixed.out == right) << fixed.out;
  std::string misnumbered = right;
  for (const auto &[from, to] :
       {std::pair{"# span 0 =      1.000,      2.000", "# span 3 =      1.000,      2.000"},
        std::pair{"# span 2 = 0.0000e+00, 0.0000e+00", "# span 2 = 0.0000e+00, 0.0000e+00, 0"}})
    misnumbered.replace(misnumbered.find(from), std::strlen(from), to);
  file("misnumbered.cnv", misnumbered);
  const Outcome renumbered = run("process misnumbered.cnv");
  ASSERT_EQ(renumbered.status, 0) << renumbered.err;
  // The flag's span written anew in the flag's own form, %.3e.
  std::string expected = right;
  expected.replace(expected.find("# span 2 = 0.0000e+00, 0.0000e+00"), 33,
                   "# span 2 =  0.000e+00,  0.000e+00");
  EXPECT_TRUE(renumbered.out == expected) << renumbered.out;
  // 9.5 made missing: the rows in the columns' own forms, the span of the
  // one value left.
  const Outcome bad = run("process right.cnv --bad-value 9.5");
  ASSERT_EQ(bad.status, 0) << bad.err;
  EXPECT_NE(bad.out.find("# span 1 =    10.0000,    10.0000       \r\n"), std::string::npos)
      << bad.out;
  EXPECT_NE(bad.out.find("*END*\r\n      1.000    10.0000  0.000e+00\r\n      2.000 -9.990e-29 "
                         " 0.000e+00\r\n"),
            std::string::npos)
      << bad.out;
  // LF in, LF out.
  std::string lf_text = right;
  lf_text.erase(std::remove(lf_text.begin(), lf_text.end(), '\r'), lf_text.end());
  file("lf.cnv", lf_text);
  const Outcome lf = run("process lf.cnv");
  ASSERT_EQ(lf.status, 0) << lf.err;
  EXPECT_TRUE(lf.out == lf_text) << lf.out;
}

// A value of exactly 11 characters fills its field and touches the one
// before it; one longer than its field with the column's decimals is
// written as %.4e; a bad value as the bad flag, left out of the spans.
TEST_F(Tool, FieldsTooLongFillingAndBad) {
  const std::string cnv =
      "* Sea-Bird SBE 9 Data File:\n"
      "# nquan = 3\n"
      "# nvalues = 3                           \n"
      "# units = specified\n"
      "# name 0 = prDM: Pressure, Digiquartz [db]\n"
      "# name 1 = c0uS/cm: Conductivity [uS/cm]\n"
      "# name 2 = flag:  0.000e+00\n"
      "# span 0 =      1.000,      3.000       \n"
      "# span 1 = 5200.123456, 1.0026e+06      \n"
      "# span 2 =  0.000e+00,  0.000e+00       \n"
      "# interval = seconds: 0.25\n"
      "# bad_flag = -9.990e-29\n"
      "# file_type = ascii\n"
      "*END*\n"
      "      1.0005200.123456  0.000e+00\n"
      "      2.000 -9.990e-29  0.000e+00\n"
      "      3.000 1.0026e+06  0.000e+00\n";
  file("in.cnv", cnv);
  const Outcome r = run("process in.cnv");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, cnv);
  EXPECT_EQ(r.err, "");  // no derived column needs the bad value: nothing to say
}

// Files that come back byte for byte, each for the reason it says.
TEST_F(Tool, CopiesComeBackByteForByte) {
  auto cnv = [](const char *second, const char *spans, const char *rows) {
    return std::string("* Sea-Bird SBE 9 Data File:\n# nquan = 2\n") +
           "# nvalues = 3                           \n# units = specified\n" + second + spans +
           "# interval = seconds: 0.25\n# bad_flag = -9.990e-29\n# file_type = ascii\n*END*\n" +
           rows;
  };
  const struct {
    const char *why;
    std::string text;
  } cases[] = {
      {"a column of whole numbers prints them whole, one of 11 digits filling its field, not in "
       "the exponent form of a column of no known form",
       cnv("# name 0 = scan: Scan Count\n# name 1 = prDM: Pressure, Digiquartz [db]\n",
           "# span 0 = 12345678900, 12345678902     \n# span 1 =      1.000,      3.000       \n",
           "12345678900      1.000\n12345678901      2.000\n12345678902      3.000\n")},
      {"a column whose first value is bad takes its form from its first number, for that row and "
       "every one after",
       cnv("# name 0 = prDM: Pressure, Digiquartz [db]\n"
           "# name 1 = n2: square of the buoyancy frequency [s^-2]\n",
           "# span 0 =      1.000,      3.000       \n# span 1 = -0.02422950, 0.00836380      \n",
           "      1.000 -9.990e-29\n      2.000 0.00836380\n      3.000-0.02422950\n")},
  };
  for (const auto &c : cases) {
    file("in.cnv", c.text);
    const Outcome r = run("process in.cnv");
    ASSERT_EQ(r.status, 0) << c.why << ": " << r.err;
    EXPECT_EQ(r.out, c.text) << c.why;
  }
}

// CSV in, .cnv out: a header of its own (nquan, nvalues, the names, the
// spans of the values, the bad flag), numbers that no form was given to in
// their shortest exact text, a missing one as the bad flag.
TEST_F(Tool, CsvToCnvHasAHeaderOfItsOwn) {
  file("in.csv", "pressure,temperature,salinity\n0,10,35\n10,nan,35.125\n");
  const Outcome r = run("process in.csv --output out.cnv");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(slurp(dir_ / "out.cnv"),
            "# nquan = 3\n"
            "# nvalues = 2\n"
            "# units = specified\n"
            "# name 0 = pressure: pressure\n"
            "# name 1 = temperature: temperature\n"
            "# name 2 = salinity: salinity\n"
            "# span 0 =          0,         10\n"
            "# span 1 =         10,         10\n"
            "# span 2 =         35,     35.125\n"
            "# bad_flag = -9.990e-29\n"
            "# file_type = ascii\n"
            "*END*\n"
            "          0         10         35\n"
            "         10 -9.990e-29     35.125\n");
}

// Those numbers take their field less the space before them: a shortest
// text of 10 characters as it is (123456.789), one of 11 with the decimals
// that fit in 10 (1234567.891 is 1234567.89, -1234.56789 is -1234.5679),
// in the rows and in the spans alike.
TEST_F(Tool, CsvNumbersFitTheirFieldWithASpaceBefore) {
  file("in.csv",
       "pressure,temperature,salinity\n123456.789,-1234.56789,35\n1234567.891,10.5,35.0625\n");
  const Outcome r = run("process in.csv --output out.cnv");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(slurp(dir_ / "out.cnv"),
            "# nquan = 3\n"
            "# nvalues = 2\n"
            "# units = specified\n"
            "# name 0 = pressure: pressure\n"
            "# name 1 = temperature: temperature\n"
            "# name 2 = salinity: salinity\n"
            "# span 0 = 123456.789, 1234567.89\n"
            "# span 1 = -1234.5679,       10.5\n"
            "# span 2 =         35,    35.0625\n"
            "# bad_flag = -9.990e-29\n"
            "# file_type = ascii\n"
            "*END*\n"
            " 123456.789 -1234.5679         35\n"
            " 1234567.89       10.5    35.0625\n");
}

// A column wider than the vendor's 11 characters, the first one or one
// after it (a file another program wrote, 12 to a field): its rows keep
// their width, and its span, which the file states wrongly and the copy
// works out again, is right-aligned in one character less, as the
// vendor's span of its 12-character flag is.
TEST_F(Tool, AWiderFirstColumnKeepsItsWidth) {
  const std::string header =
      "* Sea-Bird SBE 9 Data File:\n"
      "# nquan = 3\n"
      "# nvalues = 2\n"
      "# units = specified\n"
      "# name 0 = prDM: Pressure, Digiquartz [db]\n"
      "# name 1 = t090C: Temperature [ITS-90, deg C]\n"
      "# name 2 = c0S/m: Conductivity [S/m]\n";
  const std::string rest =
      "# span 1 =    19.0000,    20.0000\n"
      "# span 2 =   4.900000,   5.000000\n"
      "# interval = seconds: 0.25\n"
      "# bad_flag = -9.990e-29\n"
      "# file_type = ascii\n"
      "*END*\n"
      "       1.000    20.0000   5.000000\n"
      "       2.000    19.0000   4.900000\n";
  file("wide.cnv", header + "# span 0 =      0.000,      9.000\n" + rest);
  const Outcome r = run("process wide.cnv");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, header + "# span 0 =       1.000,       2.000\n" + rest);

  // The same of the second column: its field is the 12 characters from
  // the end of the first one.
  const std::string spans = "# span 0 =      1.000,      2.000\n";
  const std::string after =
      "# span 2 =   4.900000,   5.000000\n"
      "# interval = seconds: 0.25\n"
      "# bad_flag = -9.990e-29\n"
      "# file_type = ascii\n"
      "*END*\n"
      "      1.000     20.0000   5.000000\n"
      "      2.000     19.0000   4.900000\n";
  file("second.cnv", header + spans + "# span 1 =    10.0000,    30.0000\n" + after);
  const Outcome second = run("process second.cnv");
  ASSERT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(second.out, header + spans + "# span 1 =     19.0000,     20.0000\n" + after);
}

// The rows reach a pipe to the last byte, the header first: 20389 rows of
// four 11-character fields are 14 x 65536 + 1 bytes, one past a whole
// number of the writer's 64 KiB copies; one row, less than one.
TEST_F(Tool, CnvRowsThroughAPipeToTheLastByte) {
  for (const int n : {20389, 1}) {
    SCOPED_TRACE(n);
    std::string csv = "pressure,temperature,salinity,oxygen\n", rows;
    char row[64];
    for (int i = 1; i <= n; ++i) {
      csv += std::to_string(i) + ",10.5,35.1,6.2\n";
      std::snprintf(row, sizeof row, "%11d%11s%11s%11s\n", i, "10.5", "35.1", "6.2");
      rows += row;
    }
    ASSERT_EQ(rows.size(), n == 1 ? 45u : 14u * 65536u + 1u);
    file("big.csv", csv);
    const Outcome r = shell("@tool@ process big.csv | cat > out.cnv");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string out = slurp(dir_ / "out.cnv");
    const std::size_t end = out.find("*END*\n");
    ASSERT_NE(end, std::string::npos);
    EXPECT_NE(out.find("# nvalues = " + std::to_string(n) + "\n"), std::string::npos);
    EXPECT_TRUE(out.substr(end + 6) == rows)
        << out.size() - end - 6 << " bytes of rows, not " << rows.size();
  }
}

// A file of its own (--output) takes the rows first and the header before
// them at the end; a header that ends longer than it began (nvalues 1
// written anew as 61681, four digits more) moves the rows up, in chunks of
// 1 MiB from the end: 61681 rows of one 16-character field are 2^20 + 1
// bytes, the last chunk one byte.
TEST_F(Tool, CnvRowsMovedUpForALongerHeaderToTheLastByte) {
  const int n = 61681;
  std::string rows;
  char row[64];
  for (int i = 1; i <= n; ++i) {
    std::snprintf(row, sizeof row, "%16.3f\n", static_cast<double>(i));
    rows += row;
  }
  ASSERT_EQ(rows.size(), (1u << 20) + 1u);
  file("wide.cnv",
       "* Sea-Bird SBE 9 Data File:\n# nquan = 1\n# nvalues = 1\n# units = specified\n"
       "# name 0 = prDM: Pressure, Digiquartz [db]\n# bad_flag = -9.990e-29\n"
       "# file_type = ascii\n*END*\n" +
           rows);
  const Outcome r = run("process wide.cnv --output out.cnv");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string out = slurp(dir_ / "out.cnv");
  const std::size_t end = out.find("*END*\n");
  ASSERT_NE(end, std::string::npos);
  EXPECT_NE(out.substr(0, end).find("# nvalues = 61681\n"), std::string::npos)
      << out.substr(0, end);
  EXPECT_TRUE(out.substr(end + 6) == rows)
      << out.size() - end - 6 << " bytes of rows, not " << rows.size();
}

}  // namespace
