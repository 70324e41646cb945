// How the cast layer reads a unit text, for the .cnv reader and for the
// faces that convert a labelled array: each spelling to its conversion, by
// the documented factors (1 S/m = 10 mS/cm, 1 uS/cm = 0.001 mS/cm, 1 psi =
// 0.6894757 dbar, T68 = 1.00024 T90, degC = (degF - 32) / 1.8), and every
// text it cannot read refused with the units it can; the UDUNITS spelling
// of each input column's unit, as it was read.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "catalogue.hpp"
#include "options.hpp"
#include "read/source.hpp"
#include "steps/inputs.hpp"

namespace {

using seawater::cast::Conversion;
using seawater::cast::find_conversion;
using seawater::cast::Quantity;
using seawater::cast::read_temperature_unit;
using seawater::cast::Scale;

// One row of the conversion table; an empty units or scale text stands for none given. The test
// also derives from the two numbers whether the conversion must be an identity, so a row whose
// units do convert needs a value that the conversion changes: 0 S/m or -40 degF would come out
// equal to itself and be taken for an identity.
struct Case {
  Quantity quantity;
  const char *units, *scale;
  double given, expected;  // in the formulas' units
};

TEST(Units, EachSpellingConvertsByItsFactor) {
  // Where a Fahrenheit unit meets ITS-90, the expected value goes to Celsius first and then to
  // T68: 50 degF is (50 - 32) / 1.8 = 10, then 10 * 1.00024 = 10.0024. The degree sign's literal
  // is split before the C because C is a hex digit and would be read as part of the \xB0 escape;
  // the S after the micro sign is not one, so that literal stays whole.
  const Case cases[] = {
      {Quantity::pressure, "", "", 1000.0, 1000.0},
      {Quantity::pressure, "dbar", "", 1000.0, 1000.0},
      {Quantity::pressure, " DB ", "", 1000.0, 1000.0},
      {Quantity::pressure, "decibar", "", 1000.0, 1000.0},
      {Quantity::pressure, "decibars", "", 1000.0, 1000.0},
      {Quantity::pressure, "psi", "", 1000.0, 689.4757},
      {Quantity::conductivity, "", "", 42.914, 42.914},
      {Quantity::conductivity, "mS/cm", "", 42.914, 42.914},
      {Quantity::conductivity, "mmho/cm", "", 42.914, 42.914},
      {Quantity::conductivity, "mS cm-1", "", 42.914, 42.914},
      {Quantity::conductivity, "S/m", "", 4.2914, 42.914},
      {Quantity::conductivity, "S m-1", "", 4.2914, 42.914},
      {Quantity::conductivity, "uS/cm", "", 42914.0, 42.914},
      {Quantity::conductivity, "uS cm-1", "", 42914.0, 42.914},
      {Quantity::conductivity, "\xC2\xB5S/cm", "", 42914.0, 42.914},
      {Quantity::temperature, "", "", 10.0, 10.0},
      {Quantity::temperature, "degC", "", 10.0, 10.0},
      {Quantity::temperature, "IPTS-68, deg C", "", 10.0, 10.0},
      {Quantity::temperature, "ITS-68, deg C", "", 10.0, 10.0},
      {Quantity::temperature, "ITS-90, deg C", "", 10.0, 10.0 * 1.00024},
      {Quantity::temperature, "degree_Celsius", "ITS-90", 10.0, 10.0 * 1.00024},
      {Quantity::temperature, "degrees Celsius", "its90", 10.0, 10.0 * 1.00024},
      {Quantity::temperature,
       "\xC2\xB0"
       "C",
       "IPTS-68", 10.0, 10.0},
      {Quantity::temperature, "", "ITS-90", 10.0, 10.0 * 1.00024},
      {Quantity::temperature, "ITS-90", "", 10.0, 10.0 * 1.00024},
      {Quantity::temperature, "deg F", "", 50.0, 10.0},
      {Quantity::temperature, "degF", "ITS-90", 50.0, 10.0 * 1.00024},
      {Quantity::temperature, "degree_Fahrenheit", "", 212.0, 100.0},
      {Quantity::salinity, "PSU", "", 35.0, 35.0},
      {Quantity::salinity, "1", "", 35.0, 35.0},
      {Quantity::latitude, "degrees_north", "", 45.0, 45.0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.units) + " / " + c.scale);
    Conversion conversion;
    const auto bad = find_conversion(c.quantity, c.units, c.scale, conversion);
    // A refusal ends the test here, since there is then no conversion to check. The message is
    // dereferenced only on failure, when there is one.
    ASSERT_FALSE(bad) << *bad;
    // Equal to within four units in the last place, which leaves room for the rounding of a factor
    // or of the Fahrenheit division.
    EXPECT_DOUBLE_EQ(conversion(c.given), c.expected);
    // Exact equality is meant here: 10 given as ITS-68 stays 10 and must be an identity, while
    // 1000 psi becomes 689.4757 and must not be.
    EXPECT_EQ(conversion.identity(), c.given == c.expected);
  }
}

// The whole text has to be understood, not just a part of it: "degC or so" is refused although it
// begins with a good unit. A good unit is refused too when the scale beside it does not fit, as
// with dbar and ITS-90, or contradicts the scale within the units text.
TEST(Units, TextsThatCannotBeReadAreRefusedWithTheUnitsThatCan) {
  const struct {
    Quantity quantity;
    const char *units, *scale, *message;
  } cases[] = {
      {Quantity::pressure, "bar", "", "units \"bar\" are not dbar, db, decibar, decibars or psi"},
      {Quantity::pressure, "dbar", "ITS-90",
       "a temperature scale is for a temperature, not a pressure"},
      {Quantity::conductivity, "S/cm", "", "units \"S/cm\" are not mS/cm, S/m or uS/cm"},
      {Quantity::temperature, "K", "",
       "units \"K\" are not degC or degF (with ITS-90 or IPTS-68; IPTS-68 when no scale is "
       "given)"},
      {Quantity::temperature, "degC or so", "",
       "units \"degC or so\" are not degC or degF (with ITS-90 or IPTS-68; IPTS-68 when no "
       "scale is given)"},
      {Quantity::temperature, "degC degF", "",
       "units \"degC degF\" are not degC or degF (with ITS-90 or IPTS-68; IPTS-68 when no scale "
       "is given)"},
      {Quantity::temperature, "degC", "kelvin",
       "temperature scale \"kelvin\" is not ipts68 or its90"},
      {Quantity::temperature, "ITS-90, deg C", "ipts68",
       "units \"ITS-90, deg C\" say ITS-90 and the temperature scale IPTS-68: give one"},
      {Quantity::salinity, "g/kg", "",
       "units \"g/kg\" are not those of practical salinity: 1, PSU or PSS-78"},
      {Quantity::latitude, "rad", "",
       "units \"rad\" are not degrees north: deg, degrees or degrees_north"},
  };
  for (const auto &c : cases) {
    Conversion conversion;
    const auto bad = find_conversion(c.quantity, c.units, c.scale, conversion);
    // Stops before the dereference below if a text was accepted.
    ASSERT_TRUE(bad) << c.units;
    EXPECT_EQ(*bad, c.message);
  }
}

TEST(Units, QuantitiesByName) {
  for (const Quantity q : {Quantity::pressure, Quantity::temperature, Quantity::conductivity,
                           Quantity::salinity, Quantity::latitude})
    EXPECT_EQ(seawater::cast::quantity_named(seawater::cast::quantity_name(q)), q);
  // The round trip above would pass with any set of distinct names, so one spelling is pinned. The
  // std::string makes this a comparison of characters rather than of pointers.
  EXPECT_EQ(seawater::cast::quantity_name(Quantity::conductivity), std::string("conductivity"));
  EXPECT_FALSE(seawater::cast::quantity_named("depth"));
  EXPECT_FALSE(seawater::cast::quantity_named(""));
}

TEST(Units, TemperatureTextsSayWhatTheySay) {
  // What the .cnv reader takes from the brackets; the rest from the short
  // name.
  auto u = read_temperature_unit("ITS-90, deg C");
  EXPECT_TRUE(u.understood && !u.conflicting);
  EXPECT_EQ(u.scale, Scale::its90);
  // The field has three states: true for Fahrenheit, false for Celsius and empty when the text
  // names neither. An empty optional does not equal false, so this also checks that a unit was
  // found.
  EXPECT_EQ(u.fahrenheit, false);
  u = read_temperature_unit("IPTS-68");
  EXPECT_EQ(u.scale, Scale::ipts68);
  EXPECT_FALSE(u.fahrenheit.has_value());
  u = read_temperature_unit("deg F, sensor 2");
  // The words left over make the text not understood, yet the unit that was recognised is still
  // reported.
  EXPECT_FALSE(u.understood);
  EXPECT_EQ(u.fahrenheit, true);
  EXPECT_FALSE(u.scale.has_value());
  EXPECT_TRUE(read_temperature_unit("ITS-90, IPTS-68").conflicting);
  EXPECT_TRUE(read_temperature_unit("deg C, deg F").conflicting);
  u = read_temperature_unit("");
  EXPECT_TRUE(u.understood);
  // Tests whether the optionals hold a value, not what they hold: a fahrenheit set to false would
  // fail here as well.
  EXPECT_FALSE(u.scale || u.fahrenheit);
}

// What an input column is in, in UDUNITS spelling (for NetCDF): the unit
// it was read in, whether its file said it or the options did. A CSV says
// no unit of its own but the conductivity's (--conductivity-unit); pressure
// is dbar and temperature degC there. A .cnv short name without brackets
// says its own: prDE psi, t090F degF, c0S/m S/m.
TEST(Units, AnInputColumnsUnitAsItWasRead) {
  using seawater::cast::Column;
  using seawater::cast::Header;
  // Hides the outer Case within this test. The three vectors run in parallel, one entry per
  // column, and the loops below index them all by the size of names, so they must be equally long.
  struct Case {
    const char *format;
    std::vector<const char *> names, units;
    const char *conductivity_unit;  // the option; null for none
    std::vector<const char *> cf;   // each column's
  };
  // Text in the unit field outranks the short name: tv290C with "ITS-90, deg F" is expected in
  // degree_Fahrenheit. The scale does not show in the result, and a column with no known unit,
  // such as the CSV's oxygen, gives an empty text.
  const Case cases[] = {
      {"csv",
       {"pressure", "temperature", "conductivity", "latitude", "oxygen"},
       {"", "", "", "", ""},
       nullptr,
       {"dbar", "degree_Celsius", "mS cm-1", "degrees_north", ""}},
      {"csv",
       {"Temperature", "Conductivity", "Pressure"},
       {"", "", ""},
       "S/m",
       {"degree_Celsius", "S m-1", "dbar"}},
      {"csv",
       {"pressure", "temperature", "salinity"},
       {"", "", ""},
       "uS/cm",
       {"dbar", "degree_Celsius", "1"}},
      {"cnv",
       {"prDE", "t090F", "c0S/m"},
       {"", "", ""},
       nullptr,
       {"psi", "degree_Fahrenheit", "S m-1"}},
      {"cnv",
       {"prDM", "t068C", "c0mS/cm", "latitude"},
       {"", "IPTS-68, deg C", "", "deg"},
       nullptr,
       {"dbar", "degree_Celsius", "mS cm-1", "degrees_north"}},
      {"cnv",
       {"prdM", "tv290C", "cond0uS/cm", "sbeox0ML/L"},
       {"psi", "ITS-90, deg F", "", "ml/l"},
       nullptr,
       {"psi", "degree_Fahrenheit", "uS cm-1", "ml l-1"}},
  };
  for (const Case &c : cases) {
    Header h;
    h.format = c.format;
    // The traits come from the format's own entry, so the format of a row must be a name that
    // find_format knows.
    h.traits = seawater::cast::find_format(c.format)->traits;
    for (std::size_t k = 0; k < c.names.size(); ++k) {
      Column col;
      col.name = c.names[k];
      col.unit = c.units[k];
      h.columns.push_back(col);
    }
    // Placed after the columns are filled because the trace names the first of them; a row
    // therefore needs at least one column.
    SCOPED_TRACE(std::string(c.format) + " " + h.columns[0].name);
    seawater::cast::Settings settings;
    // With null the option stays unset and the default shows: the first CSV row expects mS cm-1,
    // the second, given S/m, expects S m-1.
    if (c.conductivity_unit != nullptr) {
      ASSERT_FALSE(seawater::cast::set_option(settings, "conductivity-unit", c.conductivity_unit));
    }
    seawater::cast::Inputs inputs;
    // The settings must be complete by now, as the inputs are worked out from them together with
    // the header.
    const auto bad = seawater::cast::find_inputs(h, settings, inputs);
    ASSERT_FALSE(bad) << bad->message;
    for (std::size_t k = 0; k < c.names.size(); ++k)
      EXPECT_EQ(seawater::cast::input_cf_unit(h, inputs, k), c.cf[k]) << c.names[k];
  }
}

}  // namespace
