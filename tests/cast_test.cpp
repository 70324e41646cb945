// The cast layer apart from files: the quantities along a cast, header
// coordinates and text, the options' choices (bins: bins_test.cpp).
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue.hpp"
#include "check.hpp"
#include "error.hpp"
#include "numbers.hpp"
#include "options.hpp"
#include "read/csv.hpp"
#include "read/lines.hpp"
#include "read/seabird.hpp"
#include "seawater.h"
#include "steps/along_cast.hpp"
#include "text.hpp"
#include "write/writer.hpp"

namespace {

using seawater::cast::AlongCast;
using seawater::cast::AlongValues;
using seawater::cast::Point;

const double kNaN = std::numeric_limits<double>::quiet_NaN();
// Gravity at 45 degrees, the latitude of the buoyancy cases.
const double kG45 = seawater::surface_gravity(45.0);

// Runs points through AlongCast and returns every point's values, in order.
std::vector<AlongValues> along(const std::vector<Point> &points) {
  AlongCast a;
  std::vector<AlongValues> out;
  AlongValues v{};
  for (const Point &p : points)
    if (a.push(p, v)) out.push_back(v);
  if (a.finish(v)) out.push_back(v);
  return out;
}

TEST(AlongCast, GeopotentialOfTheStandardOceanIsZero) {
  EXPECT_TRUE(along({}).empty());  // no points, no values
  std::vector<Point> points;
  for (double P = 0.0; P <= 10000.0; P += 500.0)
    points.push_back({35.0, 0.0, P, volumeAnomaly(35.0, 0.0, P), 0.0});
  const auto v = along(points);
  ASSERT_EQ(v.size(), points.size());
  // delta is within 1e-12 m^3/kg of zero, over 1e8 Pa.
  for (const AlongValues &x : v) EXPECT_LT(std::fabs(x.geopotential), 1e-4);
}

TEST(AlongCast, TrapezoidIsExactOnALinearAnomaly) {
  // delta = a + b P with binary fractions: the integral a P + b P^2 / 2 (P in
  // Pa) comes out exactly, over uneven steps.
  const double a = std::ldexp(1.0, -20), b = std::ldexp(1.0, -30);
  std::vector<Point> points;
  for (double P : {0.0, 8.0, 16.0, 40.0, 1000.0})
    points.push_back({35.0, 10.0, P, a + b * (P * 1e4), 0.0});
  const auto v = along(points);
  ASSERT_EQ(v.size(), points.size());
  for (std::size_t i = 0; i < v.size(); ++i) {
    const double p = points[i].P * 1e4;
    EXPECT_EQ(v[i].geopotential, a * p + b * p * p / 2.0) << points[i].P;
  }
}

TEST(AlongCast, AMissingAnomalyIsIntegratedAcross) {
  const double d = 1e-6;
  const auto v = along({{35, 10, 10, kNaN, 0},
                        {35, 10, 20, d, 0},
                        {35, 10, 30, kNaN, 0},
                        {35, 10, kNaN, d, 0},
                        {35, 10, 40, 3 * d, 0}});
  ASSERT_EQ(v.size(), 5u);
  EXPECT_TRUE(std::isnan(v[0].geopotential));
  EXPECT_EQ(v[1].geopotential, 0.0);  // the first sample with an anomaly and a pressure
  EXPECT_TRUE(std::isnan(v[2].geopotential));
  EXPECT_TRUE(std::isnan(v[3].geopotential));
  EXPECT_EQ(v[4].geopotential, (d + 3 * d) / 2 * (20 * 1e4));  // from 20 to 40 dbar
}

TEST(AlongCast, BuoyancyFrequency) {
  // A column of one water mass, theta 3 degC and S 35 at every depth: the
  // in-situ temperatures are theta brought down to each pressure.
  std::vector<Point> same;
  for (double P = 0.0; P <= 4000.0; P += 50.0) {
    const double T = seawater::potentialTemperature(35.0, 3.0, 0.0, P);
    same.push_back({35.0, T, P, 0.0, kG45});
  }
  const auto v = along(same);
  ASSERT_EQ(v.size(), same.size());
  EXPECT_TRUE(std::isnan(v.front().n2));
  EXPECT_TRUE(std::isnan(v.back().n2));
  // Thermocline values are 1e-5 s^-2 and the abyss's 1e-7.
  for (std::size_t i = 1; i + 1 < v.size(); ++i) EXPECT_LT(std::fabs(v[i].n2), 1e-10) << i;

  // Warm over cold is stable, cold over warm is not, whichever comes first.
  const Point warm{35, 20, 100, 0, kG45}, mid{35, 15, 150, 0, kG45}, cold{35, 10, 200, 0, kG45};
  const Point warm_deep{35, 20, 200, 0, kG45}, cold_up{35, 10, 100, 0, kG45};
  EXPECT_GT(along({warm, mid, cold})[1].n2, 0.0);
  EXPECT_EQ(along({cold, mid, warm})[1].n2, along({warm, mid, cold})[1].n2);  // an upcast
  EXPECT_LT(along({cold_up, mid, warm_deep})[1].n2, 0.0);

  // The value: g^2 (rho_below - rho_above) / dp, both brought to 150 dbar.
  const double g = 9.780318 * (1 + 5.2788e-3 * 0.5 + 2.36e-5 * 0.25);
  const double above = density(35, seawater::potentialTemperature(35, 20, 100, 150), 150);
  const double below = density(35, seawater::potentialTemperature(35, 10, 200, 150), 150);
  EXPECT_CLOSE(along({warm, mid, cold})[1].n2, g * g * (below - above) / (100 * 1e4), 1e-12);

  // Not formed: equal pressures, a missing neighbour.
  const Point again{35, 12, 100, 0, kG45}, missing{kNaN, 10, 200, 0, kG45};
  EXPECT_TRUE(std::isnan(along({warm, mid, again})[1].n2));
  EXPECT_TRUE(std::isnan(along({warm, mid, missing})[1].n2));
  EXPECT_EQ(along({warm}).size(), 1u);
}

TEST(Coordinates, HeaderForms) {
  using seawater::cast::parse_coordinate;
  struct Case {
    const char *text;
    char pos, neg;
    double limit, want;
  } cases[] = {
      {"25 27.85 S", 'N', 'S', 90, -(25 + 27.85 / 60)},
      {" 48 23.00 N ", 'N', 'S', 90, 48 + 23.0 / 60},
      {"48 00.00 N", 'N', 'S', 90, 48},
      {"00 30.00 S", 'N', 'S', 90, -0.5},
      {"044 15.34 E", 'E', 'W', 180, 44 + 15.34 / 60},
      {"-33.5", 'N', 'S', 90, -33.5},
      {"12.25S", 'N', 'S', 90, -12.25},
      {"91 00.00 N", 'N', 'S', 90, kNaN},
      {"25 61.00 S", 'N', 'S', 90, kNaN},
      {"-25 10.00 S", 'N', 'S', 90, kNaN},
      {"none", 'N', 'S', 90, kNaN},
      {"", 'N', 'S', 90, kNaN},
      {"1 2 3 N", 'N', 'S', 90, kNaN},
  };
  for (const Case &c : cases) {
    const auto v = parse_coordinate(c.text, c.pos, c.neg, c.limit);
    if (std::isnan(c.want)) {
      EXPECT_FALSE(v.has_value()) << c.text;
    } else {
      ASSERT_TRUE(v.has_value()) << c.text;
      EXPECT_EQ(*v, c.want) << c.text;
    }
  }
}

// The longitude a header gives: the instrument's NMEA line before the
// operator's, whichever comes first; "lon" and "long" keys alike.
TEST(Coordinates, HeaderLongitude) {
  struct Case {
    const char *name;
    std::vector<const char *> lines;
    double want;  // NaN: none
    long line;
  } cases[] = {
      {"NMEA", {"* NMEA Longitude = 044 15.34 E"}, 44 + 15.34 / 60, 2},
      {"operator, west", {"** Longitude: 158 00.00 W"}, -158.0, 2},
      {"operator lon", {"** Lon: -70.5"}, -70.5, 2},
      {"operator long", {"** Long = 12.25 E"}, 12.25, 2},
      {"NMEA after the operator's",
       {"** Longitude: 10 00.00 E", "* NMEA Longitude = 044 15.34 E"},
       44 + 15.34 / 60,
       3},
      {"NMEA before the operator's",
       {"* NMEA Longitude = 044 15.34 E", "** Longitude: 10 00.00 E"},
       44 + 15.34 / 60,
       2},
      {"the first operator's", {"** Longitude: 10 00.00 E", "** Lon: 11 00.00 E"}, 10.0, 2},
      {"beyond 180", {"** Longitude: 181 00.00 E"}, kNaN, 0},
      {"a latitude is not one", {"* NMEA Latitude = 25 27.85 S", "** Station: 12"}, kNaN, 0},
  };
  for (const Case &c : cases) {
    seawater::cast::SeabirdHeader h;
    long at = 1;
    ASSERT_FALSE(h.add("* Sea-Bird SBE 9 Data File:", at));
    for (const char *line : c.lines) ASSERT_FALSE(h.add(line, ++at)) << c.name;
    seawater::cast::Header out;
    ASSERT_FALSE(h.finish(at + 1, out, false)) << c.name;
    if (std::isnan(c.want)) {
      EXPECT_FALSE(out.longitude.has_value()) << c.name;
      continue;
    }
    ASSERT_TRUE(out.longitude.has_value()) << c.name;
    EXPECT_EQ(out.longitude->value, c.want) << c.name;
    EXPECT_EQ(out.longitude->line, c.line) << c.name;
    EXPECT_EQ(out.longitude->text, c.lines[static_cast<std::size_t>(c.line - 2)]) << c.name;
  }
}

// # start_time in ISO 8601 where it is Sea-Bird's "Mmm dd yyyy hh:mm:ss",
// its bracketed note kept apart (whose clock it is); as written otherwise.
TEST(SeabirdHeader, StartTime) {
  const struct {
    const char *line, *want, *source;
  } cases[] = {
      {"# start_time = Aug 28 2008 12:33:46 [Instrument's time stamp, header]",
       "2008-08-28T12:33:46", "Instrument's time stamp, header"},
      {"# start_time = Aug 16 2022 12:58:21 [DatCnv date, localtime]", "2022-08-16T12:58:21",
       "DatCnv date, localtime"},
      {"# start_time = Jul 11 2012 14:25:43 [ NMEA time, header ]", "2012-07-11T14:25:43",
       "NMEA time, header"},
      {"# start_time = Jan 05 2019 00:33:00", "2019-01-05T00:33:00", ""},
      {"# start_time = Jul 01 2019 15:46:41", "2019-07-01T15:46:41", ""},
      {"# start_time = dec 31 1999 23:59:59", "1999-12-31T23:59:59", ""},
      {"# start_time = Aug 32 2008 12:33:46", "Aug 32 2008 12:33:46", ""},
      {"# start_time = Aug 28 208 12:33:46", "Aug 28 208 12:33:46", ""},
      {"# start_time = 2019-07-15T00:33:00", "2019-07-15T00:33:00", ""},
  };
  for (const auto &c : cases) {
    seawater::cast::SeabirdHeader h;
    ASSERT_FALSE(h.add("* Sea-Bird SBE 9 Data File:", 1));
    ASSERT_FALSE(h.add(c.line, 2));
    seawater::cast::Header out;
    ASSERT_FALSE(h.finish(3, out, false)) << c.line;
    EXPECT_EQ(out.start_time, c.want) << c.line;
    EXPECT_EQ(out.start_time_source, c.source) << c.line;
  }
  // Without one, an instrument's "* cast" line: its own clock.
  seawater::cast::SeabirdHeader h;
  ASSERT_FALSE(h.add("* Sea-Bird SBE19plus  Data File:", 1));
  ASSERT_FALSE(
      h.add("* cast   1 10 Dec 2016 06:16:51 samples 1 to 3069, avg = 1, stop = mag switch", 2));
  seawater::cast::Header out;
  ASSERT_FALSE(h.finish(3, out, false));
  EXPECT_EQ(out.start_time, "2016-12-10T06:16:51");
  EXPECT_EQ(out.start_time_source, "Instrument's time stamp, header");
}

TEST(Csv, FieldsAsWrittenAndUnquoted) {
  using seawater::cast::Field;
  struct Case {
    std::string_view line;
    std::vector<std::string_view> raw, value;
  } cases[] = {
      {"a,\"b,c\",d", {"a", "\"b,c\"", "d"}, {"a", "b,c", "d"}},
      {"\"x\"\"y\",,\"\"", {"\"x\"\"y\"", "", "\"\""}, {"x\"y", "", ""}},
  };
  std::vector<Field> fields;
  std::deque<std::string> storage;
  for (const Case &c : cases) {
    ASSERT_FALSE(seawater::cast::split_fields(c.line, fields, storage)) << c.line;
    ASSERT_EQ(fields.size(), c.raw.size()) << c.line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
      EXPECT_EQ(fields[i].raw, c.raw[i]) << c.line << " field " << i;
      EXPECT_EQ(fields[i].value, c.value[i]) << c.line << " field " << i;
    }
  }
  // A line is read to its end and no further, whatever follows it in memory:
  // its quote left open is open.
  const std::string_view buffer = "0,\"ab\",1";
  EXPECT_EQ(seawater::cast::split_fields(buffer.substr(0, 5), fields, storage),
            "unterminated quoted field");
  // and a quote that closes the line's field is not doubled by the one after it.
  const std::string_view doubled = "0,\"ab\"\"";
  ASSERT_FALSE(seawater::cast::split_fields(doubled.substr(0, 6), fields, storage));
  ASSERT_EQ(fields.size(), 2u);
  EXPECT_EQ(fields[1].value, "ab");
}

// Lines end in LF or CRLF, or at the end of the file; the buffer holds a
// line, not the file.
TEST(Lines, EndsAndLength) {
  auto lines_of = [](const std::string &text) {
    std::FILE *f = std::tmpfile();
    std::fwrite(text.data(), 1, text.size(), f);
    std::rewind(f);
    seawater::cast::LineReader r(f);
    std::vector<std::string> out;
    for (std::string_view line; r.next(line);) out.emplace_back(line);
    EXPECT_FALSE(r.error());
    std::fclose(f);
    return out;
  };
  EXPECT_EQ(lines_of("a\r\n\r\nb\r"), (std::vector<std::string>{"a", "", "b"}));
  EXPECT_EQ(lines_of("\r\na\n\nb"), (std::vector<std::string>{"", "a", "", "b"}));
  EXPECT_EQ(lines_of(""), std::vector<std::string>{});
  // More bytes than the longest line allowed, in short lines.
  const std::string row = "1000.000,4.5678,33.12345\n";
  std::string big;
  big.reserve(seawater::cast::LineReader::max_line + 2 * row.size());
  while (big.size() <= seawater::cast::LineReader::max_line) big += row;
  const auto many = lines_of(big);
  EXPECT_EQ(many.size(), big.size() / row.size());
  EXPECT_EQ(many.back(), row.substr(0, row.size() - 1));
}

// Numbers read as C's strtod reads them, correctly rounded: the plain
// decimals taken apart from the general parser included.
TEST(Numbers, ReadAsStrtodReadsThem) {
  for (const char *text :
       {"-12.3456", "0.0000e+00", "1.5e1", "+5", ".5", "35.", "-9.990e-29", "123456789012345",
        "1e22", "1e23", "4.9e-324", "0.000000000000000000000001",
        // sixteen digits and more than 2^53: one rounding too many in the plain route
        "9.513282814504773", "990997441.4579967", "9999.383683404875", "9007199254740993",
        "3.141592653589793238"}) {
    double v = 0.0;
    ASSERT_FALSE(seawater::cast::parse_number(text, v)) << text;
    EXPECT_EQ(check::bits(v), check::bits(std::strtod(text, nullptr))) << text;
  }
}

// Where an error is: its line, its column, both or neither.
TEST(Errors, SayWhereAsFarAsTheyKnow) {
  using seawater::cast::Error;
  using seawater::cast::format_error;
  EXPECT_EQ(format_error("a.cnv", Error{7, "t090C", "bad"}), "a.cnv: line 7, column t090C: bad");
  EXPECT_EQ(format_error("a.cnv", Error{7, "", "bad"}), "a.cnv: line 7: bad");
  EXPECT_EQ(format_error("dataset", Error{0, "latitude", "bad"}), "dataset: column latitude: bad");
  EXPECT_EQ(format_error("dataset", Error{0, "", "bad"}), "dataset: bad");
  // Why, from errno: no errno at all is still an input/output error.
  EXPECT_EQ(seawater::cast::error_text(EPERM), "Operation not permitted");
  EXPECT_EQ(seawater::cast::error_text(0), "Input/output error");
}

TEST(Text, Utf8KeepsValidTextAndReadsOtherBytesAsLatin1) {
  using seawater::cast::to_utf8;
  EXPECT_EQ(to_utf8("sigma-\xe9"
                    "00"),
            "sigma-\xc3\xa9"
            "00");
  EXPECT_EQ(to_utf8("sigma-\xc3\xa9"
                    "00"),
            "sigma-\xc3\xa9"
            "00");
  EXPECT_EQ(to_utf8("\xb5S/cm"), "\xc2\xb5S/cm");
  // A cut or overlong sequence is not UTF-8; a 4-byte one is.
  EXPECT_EQ(to_utf8("\xe2\x82"), "\xc3\xa2\xc2\x82");
  EXPECT_EQ(to_utf8("\xc0\xaf"), "\xc3\x80\xc2\xaf");
  EXPECT_EQ(to_utf8("\xf0\x9f\x8c\x8a"), "\xf0\x9f\x8c\x8a");
  // The edges of the ranges: each sequence kept, each byte outside read as Latin-1.
  for (const char *valid : {"\xc2\x80", "\xdf\xbf", "\xc3\x80", "\xe0\xa0\x80", "\xe2\x82\xac",
                            "\xed\x9f\xbf", "\xef\xbf\xbf", "\xf0\x90\x80\x80", "\xf4\x8f\xbf\xbf"})
    EXPECT_EQ(to_utf8(valid), valid) << seawater::cast::printable(valid);
  EXPECT_EQ(to_utf8("x\xed\xa0\x80"), "x\xc3\xad\xc2\xa0\xc2\x80");              // a surrogate
  EXPECT_EQ(to_utf8("x\xf4\x90\x80\x80"), "x\xc3\xb4\xc2\x90\xc2\x80\xc2\x80");  // past U+10FFFF
  EXPECT_EQ(to_utf8("x\xe0\x9f\xbf"), "x\xc3\xa0\xc2\x9f\xc2\xbf");              // overlong
  EXPECT_EQ(to_utf8("\xe2\x82(x"), "\xc3\xa2\xc2\x82(x");  // a third byte that continues nothing
  EXPECT_EQ(to_utf8("\xf0\x9f\x8c("), "\xc3\xb0\xc2\x9f\xc2\x8c(");  // nor a fourth
  // A sequence cut by the end of the text is cut, though the bytes that
  // would complete it follow in memory.
  const std::string_view euro = "x\xe2\x82\xac", wave = "\xf0\x9f\x8c\x8a", e = "\xc3\xa9";
  EXPECT_EQ(to_utf8(euro.substr(0, 3)), "x\xc3\xa2\xc2\x82");
  EXPECT_EQ(to_utf8(wave.substr(0, 3)), "\xc3\xb0\xc2\x9f\xc2\x8c");
  EXPECT_EQ(to_utf8(e.substr(0, 1)), "\xc3\x83");
}

TEST(Text, PrintableEscapesOnlyWhatMustBe) {
  using seawater::cast::printable;
  EXPECT_EQ(printable("a b~c"), "a b~c");
  EXPECT_EQ(printable("\x01\x1f\x7f\"\\\xff"), "\\x01\\x1f\\x7f\\x22\\x5c\\xff");
  EXPECT_EQ(printable(std::string(45, 'x')), std::string(40, 'x') + "...");
}

// --output-format's choices are the output formats, each once and shown,
// each setting the format of its name: csv, cnv and netcdf (a build without
// NetCDF still takes the name, and says it cannot write it).
TEST(Options, OutputFormatChoicesAreTheOutputFormats) {
  const seawater::cast::Option *o = seawater::cast::find_option("output-format");
  ASSERT_NE(o, nullptr);
  std::vector<std::string> names;
  for (const seawater::cast::Choice &c : o->choices) {
    EXPECT_TRUE(c.shown) << c.name;
    names.emplace_back(c.name);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"csv", "cnv", "netcdf"}));
  EXPECT_EQ(seawater::cast::choice_list(*o), "csv, cnv or netcdf");
  for (const std::string &name : names) {
    seawater::cast::Settings s;
    EXPECT_FALSE(seawater::cast::set_option(s, "output-format", name)) << name;
    EXPECT_EQ(s.get<seawater::cast::OutputSettings>().output_format, name);
  }
}

// The readers' names, in the order they are tried, in --format's help
// and its refusal; the writers' in --output-format's help.
TEST(OptionTable, TheFormatsAreTheReadersDeclarations) {
  const seawater::cast::Option *o = seawater::cast::find_option("format");
  ASSERT_NE(o, nullptr);
  EXPECT_STREQ(o->help, "hex, cnv or csv, instead of telling them apart by content");
  seawater::cast::Settings s;
  const auto bad = seawater::cast::set_option(s, "format", "xls");
  ASSERT_TRUE(bad);
  EXPECT_EQ(bad->message, "\"xls\" is not a format; the formats are hex, cnv or csv");
  // And the writers', in --output-format's.
  const seawater::cast::Option *out = seawater::cast::find_option("output-format");
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(std::string(out->help).rfind("csv, cnv or netcdf (default: ", 0), 0u) << out->help;
}

// A name no unit declares is refused as such, by either way of setting it
// (the faces' own tables hold no other), and sets nothing.
TEST(OptionTable, ANameNoUnitDeclaresIsNoOption) {
  seawater::cast::Settings s;
  const auto one = seawater::cast::set_option(s, "no-such-step", "1");
  ASSERT_TRUE(one);
  EXPECT_EQ(one->option, "no-such-step");
  EXPECT_EQ(one->message, "no such option");
  const auto many = seawater::cast::set_option(s, "no_such_step", std::vector<std::string>{"1"});
  ASSERT_TRUE(many);
  EXPECT_EQ(many->option, "no_such_step");
  EXPECT_EQ(many->message, "no such option");
  EXPECT_FALSE(s.given("no-such-step"));
  EXPECT_EQ(seawater::cast::find_option("no-such-step"), nullptr);
}

}  // namespace

// A .cnv number: its exact binary value rounded to the column's decimals,
// an exact tie away from zero (printf would round it to even), as the
// vendor's files print raw frequencies, which are multiples of 1/256.
TEST(Numbers, FixedDecimalsRoundTiesAwayFromZero) {
  struct Case {
    double v;
    int decimals;
    const char *text;
  } cases[] = {
      {0.125, 2, "0.13"},                // tie: printf gives 0.12
      {-0.125, 2, "-0.13"},              // and -0.12
      {2.5, 0, "3"},                     // printf: 2
      {0.375, 2, "0.38"},                // a tie whose even neighbour is away too
      {2638.0625, 3, "2638.063"},        // 2638 + 16/256: printf gives 2638.062
      {2638.33984375, 3, "2638.340"},    // 2638 + 87/256: no tie
      {0.12499999999999999, 2, "0.12"},  // just below a tie, as printed
      {0.1, 0, "0"},
      {-0.0, 3, "-0.000"},
      {1e-300, 4, "0.0000"},
  };
  for (const Case &c : cases) {
    char buf[400];
    const char *end = seawater::cast::format_fixed(buf, buf + sizeof buf, c.v, c.decimals);
    EXPECT_EQ(std::string(buf, static_cast<std::size_t>(end - buf)), c.text)
        << c.v << " to " << c.decimals;
  }
  EXPECT_EQ(seawater::cast::round_to_decimals(0.125, 2), 0.13);
  EXPECT_EQ(seawater::cast::round_to_decimals(2638.0625, 3), 2638.063);
  EXPECT_TRUE(std::isnan(seawater::cast::round_to_decimals(std::nan(""), 3)));
}

// The manual page lists every option of the table, with the form of its
// value, in roff (a minus sign for each '-').
TEST(Manual, ListsEveryOptionWithItsValueForm) {
  const std::string page = seawater::cast::manual_options();
  const auto roff = [](std::string text) {
    for (std::size_t at = 0; (at = text.find('-', at)) != std::string::npos; at += 2)
      text.insert(at, "\\");
    return text;
  };
  for (const seawater::cast::Option &o : seawater::cast::options()) {
    // A short name beside the long one, as help gives it: "-o, --output".
    std::string flag = roff(std::string("--") + o.name);
    if (o.short_name != 0) flag = "\"" + roff(std::string("-") + o.short_name + ", ") + flag + "\"";
    const std::string line = o.kind == seawater::cast::Kind::flag
                                 ? ".B " + flag + "\n"
                                 : ".BI " + flag + " \" " + roff(o.value_name) + "\"\n";
    EXPECT_NE(page.find(line), std::string::npos) << o.name;
  }
  EXPECT_NE(page.find(".BI \"\\-o, \\-\\-output\" \" FILE\"\n"), std::string::npos);
  // Each with the subcommands that take it; a help that starts with '.'
  // (".hex: ...") guarded, not read as a request.
  EXPECT_NE(page.find(".B \\-\\-list\nlist the functions with their arguments and units. "
                      "Commands: eval.\n"),
            std::string::npos);
  EXPECT_NE(page.find("FILE.nc is NetCDF, and takes several casts as one cruise. Commands: "
                      "profile, process, convert.\n"),
            std::string::npos);
  EXPECT_NE(page.find("\n\\&.hex: the calibration"), std::string::npos);
  EXPECT_NE(seawater::cast::manual_steps().find("Loop Edit (\\-\\-loop\\-edit), Wild Edit"),
            std::string::npos);
  // The synopsis as help's usage lines: a required argument bare, an
  // optional one in brackets, any number of them with "...".
  const std::string synopsis = seawater::cast::manual_synopsis();
  EXPECT_NE(synopsis.find(".B seawater profile\n.RI \"[\" options \"] [\" files \"...]\"\n"),
            std::string::npos);
  EXPECT_NE(synopsis.find(".B seawater convert\n.RI \"[\" options \"] \" file \"\"\n"),
            std::string::npos);
  EXPECT_NE(synopsis.find(".B seawater eval\n.RI \"[\" options \"] [\" function \"] [\" args "
                          "\"...]\"\n"),
            std::string::npos);
}

// The manual's command page: each subcommand's section lists the options
// that subcommand takes, with their value's form and help, and no other.
TEST(Manual, CommandPageListsEachSubcommandsOwnOptions) {
  namespace cast = seawater::cast;
  const std::string page = cast::reference_markdown();
  const struct {
    cast::Command command;
    const char *name;
  } commands[] = {{cast::kProfile, "profile"},
                  {cast::kProcess, "process"},
                  {cast::kConvert, "convert"},
                  {cast::kEval, "eval"}};
  for (const auto &c : commands) {
    const std::size_t start = page.find(std::string("## `seawater ") + c.name + "`\n");
    ASSERT_NE(start, std::string::npos) << c.name;
    const std::string section = page.substr(start, page.find("\n## ", start + 1) - start);
    EXPECT_NE(section.find(std::string("    seawater ") + c.name + " [OPTIONS]"), std::string::npos)
        << c.name;
    for (const cast::Option &o : cast::options()) {
      std::string entry = std::string("`--") + o.name;
      if (o.kind != cast::Kind::flag) entry += std::string(" ") + o.value_name;
      entry += "`: ";
      EXPECT_EQ(section.find(entry) != std::string::npos, (o.commands & c.command) != 0)
          << c.name << ": " << o.name;
    }
  }
  // Help's words as they read once rendered: '<' and '_' are not markup.
  EXPECT_NE(page.find("- `--surface-bin MIN,MAX,VALUE`: with pressure or depth bins: a bin of "
                      "MIN \\< p \\<= MAX"),
            std::string::npos);
  EXPECT_NE(page.find("- `-o`, `--output FILE`: write here"), std::string::npos);
  EXPECT_NE(page.find("    seawater convert [OPTIONS] file\n"), std::string::npos);
  EXPECT_NE(page.find("    seawater eval [OPTIONS] [function] [args...]\n"), std::string::npos);
  EXPECT_NE(page.find("    Functions:\n      polynome x c0 c1 ..."), std::string::npos);
}
