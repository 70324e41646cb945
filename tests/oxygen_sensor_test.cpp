// The SBE 43's coefficients as the calibration reader gives them: from the
// vendor's .xmlcon (two sensors on a 911plus) and the vendor's .cnv sensor
// list (one on a 19plus V2), each coefficient of the 2007 equation, the
// A/D voltage each reads, and every refusal with where it points.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "read/calibration.hpp"
#include "test_files.hpp"

namespace {

namespace cast = seawater::cast;
using test_files::vendor;

void expect_coefficients(const seawater::Sbe43 &k, const std::vector<double> &want) {
  const double got[] = {k.soc, k.offset, k.a, k.b, k.c, k.e, k.tau20, k.d1, k.d2, k.h1, k.h2, k.h3};
  ASSERT_EQ(want.size(), std::size(got));
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(got[i], want[i]) << i;
}

TEST(OxygenSensor, TheVendors911plusConfiguration) {
  const auto xml = vendor("g01.xmlcon");
  REQUIRE_VENDOR(xml);
  cast::Calibration cal;
  ASSERT_FALSE(cast::read_calibration(xml.string(), cal));
  cast::OxygenSensor o;
  ASSERT_FALSE(cast::oxygen_sensor(cal, 0, o));
  // g01.xmlcon, lines 142-171: serial 1419.
  expect_coefficients(o.coefficients, {4.3350e-001, -0.5059, -2.3251e-003, 1.0226e-004,
                                       -1.4282e-006, 3.6000e-002, 1.3000, 1.92634e-004,
                                       -4.64803e-002, -3.3000e-002, 5.0000e+003, 1.4500e+003});
  EXPECT_EQ(o.voltage, 0);
  EXPECT_EQ(o.channel, 5);
  EXPECT_EQ(o.line, 142);
  ASSERT_FALSE(cast::oxygen_sensor(cal, 1, o));
  EXPECT_EQ(o.coefficients.soc, 4.0290e-001);
  EXPECT_EQ(o.coefficients.offset, -0.5133);
  EXPECT_EQ(o.coefficients.tau20, 2.1700);
  EXPECT_EQ(o.voltage, 1);
  EXPECT_EQ(o.line, 174);
  const auto third = cast::oxygen_sensor(cal, 2, o);
  ASSERT_TRUE(third);
  EXPECT_EQ(cast::format_error("in", *third),
            xml.string() + ": no oxygen sensor number 3 (<OxygenSensor>): the calibration has 2");
}

TEST(OxygenSensor, TheVendors19plusSensorList) {
  const auto cnv = vendor("SBE19plus_01906398_2019_07_15_0033-seasoft-convert-o2-full.cnv");
  REQUIRE_VENDOR(cnv);
  cast::Calibration cal;
  ASSERT_FALSE(cast::read_calibration(cnv.string(), cal));
  cast::OxygenSensor o;
  ASSERT_FALSE(cast::oxygen_sensor(cal, 0, o));
  // Lines 461-490 of its header.
  expect_coefficients(o.coefficients, {3.8980e-001, -0.4980, -3.3982e-003, 1.5817e-004,
                                       -2.6651e-006, 3.6000e-002, 1.0800, 1.92634e-004,
                                       -4.64803e-002, -3.3000e-002, 5.0000e+003, 1.4500e+003});
  EXPECT_EQ(o.voltage, 0);  // "<!-- A/D voltage 0, Oxygen, SBE 43 -->"
  EXPECT_EQ(o.channel, 3);
  EXPECT_EQ(o.line, 461);
}

// ---- Configurations of our own ----

const char *const kOxygen =
    "<OxygenSensor SensorID=\"38\" >\n"
    "<SerialNumber>1</SerialNumber>\n"
    "<Use2007Equation>1</Use2007Equation>\n"
    "<CalibrationCoefficients equation=\"0\" >\n"
    "<Soc>9.0</Soc>\n"
    "<offset>9.0</offset>\n"
    "</CalibrationCoefficients>\n"
    "<CalibrationCoefficients equation=\"1\" >\n"
    "<Soc>0.5</Soc>\n"
    "<offset>-0.5</offset>\n"
    "<A>-0.001</A>\n"
    "<B>0.0001</B>\n"
    "<C>-0.000001</C>\n"
    "<D0>2.5</D0>\n"
    "<D1>0.0002</D1>\n"
    "<D2>-0.05</D2>\n"
    "<E>0.036</E>\n"
    "<Tau20>1.5</Tau20>\n"
    "<H1>-0.033</H1>\n"
    "<H2>5000</H2>\n"
    "<H3>1450</H3>\n"
    "</CalibrationCoefficients>\n"
    "</OxygenSensor>\n";

// An .xmlcon of instrument `type` with these sensor elements in channel
// order (an empty one: not in use).
std::string xmlcon(const char *type, const std::vector<std::string> &sensors,
                   const std::string &settings = "") {
  std::string x = std::string("<?xml version=\"1.0\"?>\n<SBE_InstrumentConfiguration>\n") +
                  "<Instrument Type=\"" + type + "\" >\n" + settings + "<SensorArray>\n";
  for (std::size_t k = 0; k < sensors.size(); ++k)
    x += "<Sensor index=\"" + std::to_string(k) + "\" >\n" +
         (sensors[k].empty() ? "<NotInUse/>\n" : sensors[k]) + "</Sensor>\n";
  return x + "</SensorArray>\n</Instrument>\n</SBE_InstrumentConfiguration>\n";
}

cast::OxygenSensor read_oxygen(const std::string &text, std::size_t k, std::string *message) {
  cast::Calibration cal;
  cast::OxygenSensor o;
  if (auto bad = cast::parse_calibration(text, "cal", cal)) {
    ADD_FAILURE() << bad->message;
    return o;
  }
  if (auto bad = cast::oxygen_sensor(cal, k, o); bad && message)
    *message = cast::format_error("in", *bad);
  return o;
}

TEST(OxygenSensor, TheVoltageEachInstrumentPutsItOn) {
  const std::string t = "<TemperatureSensor/>\n", c = "<ConductivitySensor/>\n",
                    p = "<PressureSensor/>\n", ph = "<pH_Sensor/>\n";
  std::string message;
  // A 19plus: its temperature, conductivity and pressure, then the volts
  // in order; the oxygen after a pH sensor is on volt 1.
  cast::OxygenSensor o = read_oxygen(xmlcon("37", {t, c, p, ph, kOxygen}), 0, &message);
  EXPECT_EQ(message, "");
  EXPECT_EQ(o.voltage, 1);
  EXPECT_EQ(o.coefficients.soc, 0.5);  // equation 1's, not equation 0's 9.0
  EXPECT_EQ(o.coefficients.offset, -0.5);
  EXPECT_EQ(o.coefficients.h3, 1450.0);
  // A 911plus without a secondary pair: its five frequency channels come
  // first whatever they hold, so index 5 is volt 0 and index 7 volt 2.
  o = read_oxygen(xmlcon("8", {t, c, p, "", "", kOxygen, "", kOxygen}), 1, &message);
  EXPECT_EQ(message, "");
  EXPECT_EQ(o.voltage, 2);
  EXPECT_EQ(o.channel, 7);
  // With two frequency channels suppressed, an array of the scans' own
  // channels has the volts from index 3; one of all 15 from index 5 still.
  const std::string suppressed = "<FrequencyChannelsSuppressed>2</FrequencyChannelsSuppressed>\n";
  o = read_oxygen(xmlcon("8", {t, c, p, kOxygen, "", "", "", "", "", "", ""}, suppressed), 0,
                  &message);
  EXPECT_EQ(message, "");
  EXPECT_EQ(o.voltage, 0);
  std::vector<std::string> all(15);
  all[0] = t, all[1] = c, all[2] = p, all[6] = kOxygen;
  o = read_oxygen(xmlcon("8", all, suppressed), 0, &message);
  EXPECT_EQ(message, "");
  EXPECT_EQ(o.voltage, 1);
  o = read_oxygen(xmlcon("8", {t, c, p, "", "", kOxygen},
                         "<FrequencyChannelsSuppressed>0</FrequencyChannelsSuppressed>\n"),
                  0, &message);
  EXPECT_EQ(message, "");
  EXPECT_EQ(o.voltage, 0);
  // A .cnv list says it in a comment.
  const std::string cnv =
      "* Sea-Bird SBE19plus Data File:\n# nquan = 1\n# nvalues = 0\n"
      "# name 0 = prdM: Pressure, Strain Gauge [db]\n"
      "# <Sensors count=\"2\" >\n"
      "#   <sensor Channel=\"1\" >\n#     <!-- Count, Pressure, Strain Gauge -->\n"
      "#     <PressureSensor/>\n#   </sensor>\n"
      "#   <sensor Channel=\"2\" >\n#     <!-- A/D voltage 3, Oxygen, SBE 43 -->\n" +
      [] {
        std::string x;
        for (const char *l = kOxygen; *l;) {
          const char *e = l;
          while (*e != '\n') ++e;
          x += "#     " + std::string(l, e) + "\n";
          l = e + 1;
        }
        return x;
      }() +
      "#   </sensor>\n# </Sensors>\n*END*\n";
  o = read_oxygen(cnv, 0, &message);
  EXPECT_EQ(message, "");
  EXPECT_EQ(o.voltage, 3);
  EXPECT_EQ(o.line, 12);
}

TEST(OxygenSensor, EachRefusalSaysWhatIsMissingAndWhere) {
  const std::string t = "<TemperatureSensor/>\n", c = "<ConductivitySensor/>\n",
                    p = "<PressureSensor/>\n";
  const auto with = [&](const std::string &from, const std::string &to) {
    std::string o = kOxygen;
    o.replace(o.find(from), from.size(), to);
    return xmlcon("37", {t, c, p, o});
  };
  // The oxygen sensor's element is on line 15, Use2007Equation on 17, its
  // equation 1 block's Soc on 23 and E on 31.
  const struct {
    std::string text;
    const char *message;
  } cases[] = {
      {xmlcon("37", {t, c, p}),
       "cal: no oxygen sensor number 1 (<OxygenSensor>): the calibration has 0"},
      {with("<Use2007Equation>1", "<Use2007Equation>0"),
       "cal: line 17: the <OxygenSensor> of <Sensor index=\"3\"> has Use2007Equation = 0: only "
       "the 2007 equation (Sea-Bird's, coefficients equation=\"1\") is converted, not Owens and "
       "Millard's"},
      {with("<H3>1450</H3>\n", ""),
       "cal: line 15: the <OxygenSensor> of <Sensor index=\"3\"> has no <H3> in its "
       "<CalibrationCoefficients equation=\"1\"> (the 2007 equation)"},
      // Equation 0's Soc does not stand in for equation 1's.
      {with("<Soc>0.5</Soc>\n", ""),
       "cal: line 15: the <OxygenSensor> of <Sensor index=\"3\"> has no <Soc> in its "
       "<CalibrationCoefficients equation=\"1\"> (the 2007 equation)"},
      {with("<Soc>0.5</Soc>", "<Soc>0,5</Soc>"),
       "cal: line 23: <Soc>0,5</Soc> of the <OxygenSensor> of <Sensor index=\"3\">: \"0,5\" is "
       "not a number"},
      {with("<E>0.036</E>", "<E>inf</E>"),
       "cal: line 31: <E>inf</E> of the <OxygenSensor> of <Sensor index=\"3\">: not a finite "
       "number"},
      // On a 911plus's pressure channel, or past its volts 0-7: no A/D
      // voltage; nor where its suppressed channels are not 0, 1 or 2.
      {xmlcon("8", {t, c, kOxygen}),
       "cal: line 12: cannot tell which A/D voltage the <OxygenSensor> of <Sensor index=\"2\"> "
       "reads"},
      {xmlcon("8", {"", "", "", "", "", "", "", "", "", "", "", "", "", kOxygen, ""}),
       "cal: line 45: cannot tell which A/D voltage the <OxygenSensor> of <Sensor index=\"13\"> "
       "reads"},
      {xmlcon("8", {t, c, p, kOxygen},
              "<FrequencyChannelsSuppressed>3</FrequencyChannelsSuppressed>\n"),
       "cal: line 16: cannot tell which A/D voltage the <OxygenSensor> of <Sensor index=\"3\"> "
       "reads"},
      {xmlcon("8", {t, c, p, kOxygen},
              "<FrequencyChannelsSuppressed>1.5</FrequencyChannelsSuppressed>\n"),
       "cal: line 16: cannot tell which A/D voltage the <OxygenSensor> of <Sensor index=\"3\"> "
       "reads"},
  };
  for (const auto &k : cases) {
    std::string message;
    read_oxygen(k.text, 0, &message);
    EXPECT_EQ(message, k.message);
  }
  // A .cnv list whose sensors have no Channel attribute: channels 1, 2,
  // ... in the order written; Use2007Equation on line 14.
  std::string cnv =
      "* Sea-Bird SBE19plus Data File:\n# nquan = 1\n# nvalues = 0\n"
      "# name 0 = prdM: Pressure, Strain Gauge [db]\n"
      "# <Sensors count=\"2\" >\n"
      "#   <sensor>\n#     <!-- Count, Pressure, Strain Gauge -->\n"
      "#     <PressureSensor/>\n#   </sensor>\n"
      "#   <sensor>\n#     <!-- A/D voltage 3, Oxygen, SBE 43 -->\n";
  std::string o = kOxygen;
  o.replace(o.find("<Use2007Equation>1"), 18, "<Use2007Equation>0");
  for (std::size_t at = 0, e; (e = o.find('\n', at)) != std::string::npos; at = e + 1)
    cnv += "#     " + o.substr(at, e - at) + "\n";
  cnv += "#   </sensor>\n# </Sensors>\n*END*\n";
  std::string message;
  read_oxygen(cnv, 0, &message);
  EXPECT_EQ(message,
            "cal: line 14: the <OxygenSensor> of <sensor Channel=\"2\"> has Use2007Equation = 0: "
            "only the 2007 equation (Sea-Bird's, coefficients equation=\"1\") is converted, not "
            "Owens and Millard's");
}

}  // namespace
