// What the tests of the processing steps share: small .cnv casts written
// field by field, the values a run gives back (CSV out: the exact doubles),
// and the comparison with a vendor's output file, printed value by printed
// value.
#ifndef SEAWATER_TESTS_STEP_FIXTURE_HPP
#define SEAWATER_TESTS_STEP_FIXTURE_HPP

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "tool_runner.hpp"

namespace step_fixture {

constexpr double bad = std::numeric_limits<double>::quiet_NaN();  // a bad value in a fixture

// A .cnv cast of the named columns (and a flag column last, when `flags`
// is given: true marks a scan bad), every value with 4 decimals, a bad one
// as -9.990e-29, an interval of 0.25 s unless `interval` says otherwise
// (empty: no interval line).
inline std::string cnv(const std::vector<std::string> &names,
                       const std::vector<std::vector<double>> &rows,
                       const std::vector<bool> &flags = {},
                       const std::string &interval = "seconds: 0.25") {
  std::ostringstream out;
  const std::size_t n = names.size() + (flags.empty() ? 0 : 1);
  out << "* Sea-Bird SBE 9 Data File:\n# nquan = " << n << "\n# nvalues = " << rows.size()
      << "\n# units = specified\n";
  for (std::size_t i = 0; i < names.size(); ++i)
    out << "# name " << i << " = " << names[i] << ": " << names[i] << "\n";
  if (!flags.empty()) out << "# name " << names.size() << " = flag:  0.000e+00\n";
  if (!interval.empty()) out << "# interval = " << interval << "\n";
  out << "# bad_flag = -9.990e-29\n# file_type = ascii\n*END*\n";
  for (std::size_t r = 0; r < rows.size(); ++r) {
    char field[64];
    for (const double v : rows[r]) {
      if (std::isnan(v))
        std::snprintf(field, sizeof field, "%11s", "-9.990e-29");
      else
        std::snprintf(field, sizeof field, "%11.4f", v);
      out << field;
    }
    if (!flags.empty()) out << (flags[r] ? " -9.990e-29" : "  0.000e+00");
    out << "\n";
  }
  return out.str();
}

// The rows of a CSV output as doubles ("nan" a NaN), its header row left out.
inline std::vector<std::vector<double>> values(const std::string &csv) {
  std::vector<std::vector<double>> out;
  const auto rows = tool_runner::parse_csv(csv);
  for (std::size_t r = 1; r < rows.size(); ++r) {
    out.emplace_back();
    for (const std::string &f : rows[r])
      out.back().push_back(f == "nan" ? bad : std::strtod(f.c_str(), nullptr));
  }
  return out;
}

// Column c of rows.
inline std::vector<double> column(const std::vector<std::vector<double>> &rows, std::size_t c) {
  std::vector<double> out;
  for (const auto &r : rows) out.push_back(c < r.size() ? r[c] : -1e300);
  return out;
}

// Expects each value near its expected one (NaN: the bad value).
inline void expect_values(const std::vector<double> &got, const std::vector<double> &want,
                          double tolerance = 1e-12) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    if (std::isnan(want[i])) {
      EXPECT_TRUE(std::isnan(got[i])) << "scan " << i << ": " << got[i] << ", not the bad value";
    } else {
      EXPECT_NEAR(got[i], want[i], tolerance * std::max(1.0, std::fabs(want[i]))) << "scan " << i;
    }
  }
}

inline std::vector<std::string> lines(const std::string &text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

inline std::vector<std::string> words(const std::string &line) {
  std::vector<std::string> out;
  std::istringstream in(line);
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// The header lines of a vendor's file that name its module's parameters,
// "# wfilter_action c0S/m = boxcar, 5", without "# " and the module's date
// and input lines.
inline std::vector<std::string> parameter_lines(const std::string &text,
                                                const std::string &module) {
  std::vector<std::string> out;
  for (const std::string &l : lines(text)) {
    if (l.rfind("# " + module + "_", 0) != 0) continue;
    if (l.rfind("# " + module + "_date", 0) == 0 || l.rfind("# " + module + "_in", 0) == 0)
      continue;
    out.push_back(l.substr(2));
  }
  return out;
}

// Whether `ours` and `theirs`, two printed values with the same decimals
// one unit of the last digit apart, are the two roundings of `exact`
// lying half-way between them (to its rounding noise).
inline bool rounded_apart_at_a_tie(const std::string &ours, const std::string &theirs,
                                   double exact) {
  const std::size_t dot = ours.find('.');
  const int decimals = dot == std::string::npos ? 0 : static_cast<int>(ours.size() - dot - 1);
  if ((theirs.find('.') == std::string::npos
           ? 0
           : static_cast<int>(theirs.size() - theirs.find('.') - 1)) != decimals)
    return false;
  const double a = std::strtod(ours.c_str(), nullptr), b = std::strtod(theirs.c_str(), nullptr);
  const double unit = std::pow(10.0, -decimals);
  if (std::fabs(std::fabs(a - b) - unit) > 1e-6 * unit) return false;
  return std::fabs(exact - (a + b) / 2.0) <= 1e-12 * std::max(1.0, std::fabs(exact));
}

// Compares a run's .cnv with the vendor's, line for line but the module's
// date and input lines: every header line the same, and every printed
// value the same, or the two roundings of an exact half-way value, the
// exact value of row r, column k being exact(r, k) (NaN: none may differ).
// Returns how many values were rounded apart.
inline int compare_with_vendor(const std::string &ours, const std::string &vendor,
                               const std::function<double(std::size_t, std::size_t)> &exact,
                               const std::string &module) {
  const std::vector<std::string> a = lines(ours), b = lines(vendor);
  EXPECT_EQ(a.size(), b.size());
  int ties = 0;
  bool body = false;
  std::size_t row = 0;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    if (!body) {
      if (b[i].rfind("# " + module + "_date = ", 0) == 0 ||
          b[i].rfind("# " + module + "_in = ", 0) == 0) {
        EXPECT_EQ(a[i].substr(0, a[i].find('=')), b[i].substr(0, b[i].find('=')));
        continue;
      }
      EXPECT_EQ(a[i], b[i]) << "header line " << i + 1;
      body = b[i] == "*END*";
      continue;
    }
    if (a[i] == b[i]) {
      ++row;
      continue;
    }
    const std::vector<std::string> x = words(a[i]), y = words(b[i]);
    EXPECT_EQ(x.size(), y.size()) << "line " << i + 1;
    for (std::size_t k = 0; k < x.size() && k < y.size(); ++k) {
      if (x[k] == y[k]) continue;
      const double e = exact(row, k);
      if (rounded_apart_at_a_tie(x[k], y[k], e))
        ++ties;
      else
        ADD_FAILURE() << "line " << i + 1 << ", value " << k << ": " << x[k] << ", the vendor's "
                      << y[k] << " (exact " << e << ")";
    }
    ++row;
  }
  return ties;
}

}  // namespace step_fixture

#endif
