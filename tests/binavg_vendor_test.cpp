// Bin Average and Split against the vendor's own files: every output the
// vendor's program made from SBE19plus_..._cropped.cnv, made again by one
// command with the options its header and its name give.
//  - The .cnv, whole: every header line the same but the two that say when
//    and from where the vendor ran (# binavg_date, # binavg_in), every row
//    the same text, except where a mean lies exactly half-way between two
//    printed values and the vendor's binary value rounded the other way.
//  - The same run as CSV, at full precision (and seawater profile's the
//    same in the file's columns): every value within half a unit
//    of the vendor's last printed digit, the same rows and nbin exactly;
//    and every one of the input's 400 scans in a row or counted on
//    standard error.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "test_files.hpp"
#include "tool_runner.hpp"

namespace {

using tool_runner::Outcome;
using tool_runner::parse_csv;
using tool_runner::slurp;
using tool_runner::Tool;
using tool_runner::vendor_file;

const char *const kInput = "SBE19plus_01906398_2019_07_15_0033_cropped";

struct Case {
  const char *suffix;  // of the vendor's file
  const char *args;
  // Header lines (by their start) that this file cannot match, and why.
  std::vector<std::string> differ;
};

// The vendor's _scan file came from version 7.26, which writes the flag in
// 11 characters (its span line too), from a copy of the input whose header
// named other paths, with other surface-bin values left in its dialog.
const std::vector<Case> kCases = {
    {"binavg", "--bin 2 --cast both", {}},
    {"binavg_downcast", "--bin 2 --cast down", {}},
    {"binavg_downcast_interp", "--bin 2 --cast down --interpolate", {}},
    {"binavg_downcast_interp_surface",
     "--bin 2 --cast down --interpolate --surface-bin 0,1,0.5",
     {}},
    {"binavg_interp", "--bin 2 --cast both --interpolate", {}},
    {"binavg_interp_bin3", "--bin 3 --cast both --interpolate", {}},
    {"binavg_interp_bin5", "--bin 5 --cast both --interpolate", {}},
    {"binavg_interp_surface", "--bin 2 --cast both --interpolate --surface-bin 0,1,0.5", {}},
    {"binavg_scan",
     "--bin 10 --bin-type scans",
     {"* FileName", "# datcnv_in", "# span 5", "# binavg_surface_bin"}},
    {"binavg_surface", "--bin 2 --cast both --surface-bin 0,1,0.5", {}},
    {"binavg_time", "--bin 10 --bin-type seconds --include-flagged", {}},
    {"binavg_upcast", "--bin 2 --cast up", {}},
    {"binavg_upcast_interp", "--bin 2 --cast up --interpolate", {}},
    {"binavg_upcast_interp_surface", "--bin 2 --cast up --interpolate --surface-bin 0,1,0.5", {}},
    // Split: its header says split_excl_bad_scans = no.
    {"downcast", "--cast down --include-flagged", {}},
    {"upcast", "--cast up --include-flagged", {}},
};

std::vector<std::string> tokens(const std::string &line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  for (std::string t; in >> t;) out.push_back(t);
  return out;
}

// Digits after the point of a printed value (of its mantissa, for %e).
int decimals(const std::string &t) {
  const std::size_t dot = t.find('.');
  if (dot == std::string::npos) return 0;
  const std::size_t e = t.find_first_of("eE");
  return static_cast<int>((e == std::string::npos ? t.size() : e) - dot - 1);
}

// Half a unit of the last printed digit of t, and a little for the binary
// value of the decimal text.
double half_unit(const std::string &t) {
  double unit = std::pow(10.0, -decimals(t));
  const std::size_t e = t.find_first_of("eE");
  if (e != std::string::npos) unit *= std::pow(10.0, std::atof(t.c_str() + e + 1));
  return unit / 2 * (1 + 1e-9);
}

// The scans standard error says were left out of the bins ("left out of
// the bins: 31 scans above ...; 2 scans ..."), or of the part of the cast.
long left_out(const std::string &err) {
  long n = 0;
  for (const char *key :
       {"left out of the bins: ", "scans after the deepest", "scans to the deepest"}) {
    const std::size_t at = err.find(key);
    if (at == std::string::npos) continue;
    if (key[0] != 'l') {  // Split: "...; 188 of the upcast left out"
      n += std::atol(err.c_str() + err.find("; ", at) + 2);
      continue;
    }
    const std::string line =
        err.substr(at + std::string(key).size(), err.find('\n', at) - at - std::string(key).size());
    for (std::size_t p = 0; p != std::string::npos; p = line.find("; ", p + 1))
      n += std::atol(line.c_str() + (p == 0 ? 0 : p + 2));
  }
  return n;
}

bool starts(const std::string &line, const std::vector<std::string> &keys) {
  for (const std::string &k : keys)
    if (line.rfind(k, 0) == 0) return true;
  return false;
}

TEST_F(Tool, VendorBinAverageAndSplitFilesReproduced) {
  const fs::path input = vendor_file(std::string(kInput) + ".cnv");
  REQUIRE_VENDOR_FILE(input);
  for (const Case &c : kCases) {
    const std::string name = std::string(kInput) + "_" + c.suffix + ".cnv";
    SCOPED_TRACE(name);
    const fs::path path = vendor_file(name);
    REQUIRE_VENDOR_FILE(path);
    const test_files::CnvText want = test_files::split_cnv(slurp(path));

    // CSV at full precision: the values within half a unit.
    const Outcome csv =
        run("process " + tool_runner::quote(input.string()) + " " + c.args + " --output out.csv");
    ASSERT_EQ(csv.status, 0) << csv.err;
    const auto table = parse_csv(slurp(dir_ / "out.csv"));
    ASSERT_EQ(table.size(), want.rows.size() + 1) << "rows";
    std::vector<std::size_t> at;  // the CSV column of each vendor column
    for (const std::string &n : want.names) at.push_back(tool_runner::column(table[0], n));
    long written = 0;
    const bool bins = std::string(c.args).find("--bin") != std::string::npos;
    for (std::size_t r = 1; r < table.size(); ++r)
      written += bins ? std::atol(table[r][tool_runner::column(table[0], "nbin")].c_str()) : 1;
    EXPECT_EQ(written + left_out(csv.err), 400) << csv.err;
    // Where the vendor's value and ours may print apart: a tie.
    std::vector<std::vector<bool>> tie(want.rows.size());
    for (std::size_t r = 0; r < want.rows.size(); ++r) {
      const auto v = tokens(want.rows[r]);
      ASSERT_EQ(v.size(), want.names.size()) << "row " << r;
      tie[r].assign(v.size(), false);
      for (std::size_t k = 0; k < v.size(); ++k) {
        const std::string &ours = table[r + 1][at[k]];
        if (want.names[k] == "nbin") {
          EXPECT_EQ(ours, v[k]) << "nbin, row " << r;
          continue;
        }
        const double d = std::fabs(std::atof(ours.c_str()) - std::atof(v[k].c_str()));
        EXPECT_LE(d, half_unit(v[k]))
            << want.names[k] << ", row " << r << ": " << ours << " against the vendor's " << v[k];
        tie[r][k] = d > half_unit(v[k]) * (1 - 1e-6);
      }
    }

    // seawater profile (which derives) bins the file's columns the same.
    const Outcome derived =
        run("profile " + tool_runner::quote(input.string()) + " " + c.args + " --output p.csv");
    ASSERT_EQ(derived.status, 0) << derived.err;
    const auto profiled = parse_csv(slurp(dir_ / "p.csv"));
    ASSERT_EQ(profiled.size(), table.size());
    for (const std::string &n : want.names) {
      const std::size_t k = tool_runner::column(profiled[0], n),
                        j = tool_runner::column(table[0], n);
      for (std::size_t r = 1; r < table.size(); ++r)
        EXPECT_EQ(profiled[r][k], table[r][j]) << n << ", row " << r;
    }

    // The .cnv, whole.
    const Outcome cnv = run("process " + tool_runner::quote(input.string()) + " " + c.args);
    ASSERT_EQ(cnv.status, 0) << cnv.err;
    const test_files::CnvText got = test_files::split_cnv(cnv.out);
    ASSERT_EQ(got.header.size(), want.header.size());
    for (std::size_t i = 0; i < want.header.size(); ++i) {
      const std::string &w = want.header[i];
      if (starts(w, {"# binavg_date = ", "# binavg_in = ", "# split_date = ", "# split_in = "})) {
        EXPECT_EQ(got.header[i].substr(0, w.find('=')), w.substr(0, w.find('=')));
        continue;
      }
      if (starts(w, c.differ)) continue;
      EXPECT_EQ(got.header[i], w) << "header line " << i + 1;
    }
    ASSERT_EQ(got.rows.size(), want.rows.size());
    const bool layout = c.differ.empty();  // 7.27: the same field widths
    for (std::size_t r = 0; r < want.rows.size(); ++r) {
      const auto g = tokens(got.rows[r]), w = tokens(want.rows[r]);
      ASSERT_EQ(g.size(), w.size());
      bool tied = false;
      for (std::size_t k = 0; k < w.size(); ++k) {
        if (tie[r][k]) {
          tied = true;
          continue;
        }
        EXPECT_EQ(g[k], w[k]) << want.names[k] << ", row " << r;
      }
      if (layout && !tied) EXPECT_EQ(got.rows[r], want.rows[r]) << "row " << r;
    }
  }
}

}  // namespace
