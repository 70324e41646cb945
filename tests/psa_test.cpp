// The reader of the vendor's Data Conversion setup (.psa): the vendor's own
// DatCnv.psa, its 29 columns in order with their parameters and the
// settings the derived columns share, its paths kept as text; then a small
// setup of our own, broken one way at a time, each refusal with its line.
#include "read/psa.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_files.hpp"

namespace {

namespace cast = seawater::cast;
using test_files::vendor;

// A comparison such as EXPECT_EQ(window, 0.0) passes only if the value was given and is zero,
// while EXPECT_FALSE(window) is the check for a value that was not given. The two are not
// interchangeable here: the vendor's file is full of real zeros that must not be taken for absent
// settings.
TEST(Psa, TheVendorsSetup) {
  const auto psa = vendor("DatCnv.psa");
  REQUIRE_VENDOR(psa);
  cast::DataConversionSetup s;
  const auto bad = cast::read_psa(psa.string(), s);
  // A set error means the setup was refused, so the test stops here; the checks below would only
  // repeat that one failure many times over.
  ASSERT_FALSE(bad) << bad->message;
  EXPECT_EQ(s.version, "7.22.5");
  // Its author's folders, as text.
  EXPECT_EQ(s.instrument_path,
            "Y:\\Dropbox\\pymodules\\python-ctd\\test\\data\\CTD\\raw\\g01.xmlcon");
  EXPECT_EQ(s.input_dir, "Y:\\Dropbox\\pymodules\\python-ctd\\test\\data\\CTD\\raw");
  EXPECT_EQ(s.output_dir, "Y:\\Dropbox\\pymodules\\python-ctd\\test\\data\\CTD");
  // Fatal if the count is wrong, since element 34 is read next and would lie outside a shorter
  // list.
  ASSERT_EQ(s.input_files.size(), 36u);
  EXPECT_EQ(s.input_files[34], "g01mcan06c.hex");
  // setting() looks a setting up by element name and gives a null pointer when there is none,
  // hence the check before the first use of skip. The value stays the text of the file, "0", not a
  // number.
  const cast::PsaValue *skip = s.setting("ScansToSkip");
  ASSERT_NE(skip, nullptr);
  EXPECT_EQ(skip->value, "0");
  EXPECT_EQ(skip->line, 51);
  // The columns of g01mcan06c.cnv's name lines, in its order.
  const std::vector<std::string> names = {"Altimeter [m]",
                                          "Beam Attenuation, Chelsea/Seatech [1/m]",
                                          "Bottle Position in Carousel",
                                          "Conductivity [S/m]",
                                          "Descent Rate [m/s]",
                                          "Fluorescence, WET Labs CDOM [mg/m^3]",
                                          "Latitude [deg]",
                                          "Longitude [deg]",
                                          "Oxygen, SBE 43 [umol/kg]",
                                          "Oxygen, SBE 43, 2 [umol/kg]",
                                          "Oxygen Saturation, Garcia & Gordon [umol/kg]",
                                          "Oxygen Saturation, Weiss [umol/kg]",
                                          "PAR/Irradiance, Biospherical/Licor",
                                          "Plume Anomaly",
                                          "Pressure, Digiquartz [db]",
                                          "Pump Status",
                                          "Scan Count",
                                          "Specific Volume Anomaly [10^-8 * m^3/kg]",
                                          "Temperature [ITS-90, deg C]",
                                          "Temperature, 2 [ITS-90, deg C]",
                                          "Thermosteric Anomaly [10^-8 * m^3/kg]",
                                          "Time, Elapsed [seconds]",
                                          "Voltage 0",
                                          "Voltage 1",
                                          "Voltage 2",
                                          "Voltage 3",
                                          "Voltage 4",
                                          "Voltage 5",
                                          "Oxygen raw, SBE 43 [V]"};
  // This must stop the test on a mismatch: the loop indexes both lists with the same k, and the
  // checks after it use fixed positions up to 28, the last of the 29 columns.
  ASSERT_EQ(s.columns.size(), names.size());
  // Position matters as much as the name, since the columns are expected in the order of the file.
  // The trailing k tells which column differs when one fails.
  for (std::size_t k = 0; k < names.size(); ++k) EXPECT_EQ(s.columns[k].full_name, names[k]) << k;
  // Each column's own parameters.
  const cast::PsaColumn &descent = s.columns[4];
  // The calculation's number comes from the CalcArrayItem element and the unit's from the Calc
  // inside it; the line is that of the CalcArrayItem.
  EXPECT_EQ(descent.calc_id, 18);
  EXPECT_EQ(descent.unit_id, 32);
  EXPECT_EQ(descent.line, 83);
  EXPECT_EQ(descent.window, 0.0);
  // This column has a window but no hysteresis element, so the field has to stay empty rather than
  // become false.
  EXPECT_FALSE(descent.hysteresis);
  // Columns 8 and 9 are the same calculation for two sensors, so they differ in ordinal alone: k -
  // 8 gives 0 for the first and 1 for the second.
  for (std::size_t k : {8u, 9u}) {
    const cast::PsaColumn &o = s.columns[k];
    EXPECT_EQ(o.calc_id, 55);
    EXPECT_EQ(o.ordinal, static_cast<long>(k - 8));  // the second sensor's is 1
    EXPECT_EQ(o.window, 0.0);
    // Compared with false instead of using EXPECT_FALSE, because the correction is present in the
    // file and switched off; an empty field would fail here.
    EXPECT_EQ(o.hysteresis, false);
    EXPECT_EQ(o.tau, false);
    // WindowSize and the two corrections make three; FullName has its own field and is not counted
    // among the parameters. The parameters keep the file's order, so the hysteresis correction is
    // at 1.
    ASSERT_EQ(o.parameters.size(), 3u);
    EXPECT_EQ(o.parameters[1].name, "ApplyHysteresisCorrection");
  }
  EXPECT_EQ(s.columns[19].ordinal, 1);  // Temperature, 2
  EXPECT_EQ(s.columns[2].unit_id, -1);  // the bottle position has no unit
  const cast::PsaColumn &plume = s.columns[13];
  // The plume values exist only for a column of that kind, so their presence is checked before
  // anything is read through the pointer syntax.
  ASSERT_TRUE(plume.plume);
  EXPECT_EQ(plume.plume->theta_b, 0.0);
  EXPECT_EQ(plume.plume->ratio, 0.0);
  EXPECT_EQ(plume.parameters.size(), 4u);
  const cast::PsaColumn &raw = s.columns[28];
  EXPECT_EQ(raw.calc_id, 57);
  // The raw voltage has the hysteresis switch, set to 0, but neither a tau switch nor a window:
  // one field holds false and the other two are empty.
  EXPECT_EQ(raw.hysteresis, false);
  EXPECT_FALSE(raw.tau);
  EXPECT_FALSE(raw.window);
  EXPECT_FALSE(s.columns[0].plume);
  EXPECT_TRUE(s.columns[0].parameters.empty());
  // What the derived columns share.
  EXPECT_EQ(s.latitude, 0.0);
  EXPECT_EQ(s.longitude, 0.0);
  EXPECT_EQ(s.descent_rate_window, 0.0);
  EXPECT_EQ(s.oxygen_window, 0.0);
  EXPECT_FALSE(s.oxygen_hysteresis);
  EXPECT_FALSE(s.oxygen_tau);
  EXPECT_EQ(s.sound_velocity.minimum_pressure, 20.0);
  EXPECT_EQ(s.sound_velocity.minimum_salinity, 20.0);
  EXPECT_EQ(s.sound_velocity.pressure_window, 20.0);
  EXPECT_EQ(s.sound_velocity.time_window, 60.0);
  EXPECT_EQ(s.plume.reference_pressure, 0.0);
  // The vendor's file has the potential temperature anomaly's block, so this is filled in; the
  // setup of our own leaves the block out and expects it empty.
  ASSERT_TRUE(s.theta_anomaly);
  EXPECT_FALSE(s.theta_anomaly->a1_multiplier);
}

// ---- A setup of our own ----

// Two columns: the oxygen of the second sensor with its corrections, and
// the plume anomaly; every shared setting other than the vendor's.
const std::string kSetup =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"                  // 1
    "<Data_Conversion >\n"                                          // 2
    "  <Version value=\"7.26.7\" />\n"                              // 3
    "  <InstrumentPath value=\"/etc/passwd\" />\n"                  // 4
    "  <ScansToSkip value=\"12\" />\n"                              // 5
    "  <CalcArray Size=\"2\" >\n"                                   // 6
    "    <CalcArrayItem index=\"0\" CalcID=\"55\" >\n"              // 7
    "      <Calc UnitID=\"61\" Ordinal=\"1\" >\n"                   // 8
    "        <FullName value=\"Oxygen, SBE 43, 2 [umol/kg]\" />\n"  // 9
    "        <WindowSize value=\"2.000000\" />\n"                   // 10
    "        <ApplyHysteresisCorrection value=\"1\" />\n"           // 11
    "        <ApplyTauCorrection value=\"1\" />\n"                  // 12
    "      </Calc>\n"                                               // 13
    "    </CalcArrayItem>\n"                                        // 14
    "    <CalcArrayItem index=\"1\" CalcID=\"61\" >\n"              // 15
    "      <Calc UnitID=\"-1\" Ordinal=\"0\" >\n"                   // 16
    "        <FullName value=\"Plume Anomaly\" />\n"                // 17
    "        <RefPressure value=\"1000.000000\" />\n"               // 18
    "        <SalinityB value=\"34.500000\" />\n"                   // 19
    "        <ThetaB value=\"2.250000\" />\n"                       // 20
    "        <ThetaZ_SalinityZ value=\"-0.125000\" />\n"            // 21
    "      </Calc>\n"                                               // 22
    "    </CalcArrayItem>\n"                                        // 23
    "  </CalcArray>\n"                                              // 24
    "  <MiscellaneousDataForCalculations >\n"                       // 25
    "    <Latitude value=\"-45.500000\" />\n"                       // 26
    "    <DescentRateAndAcceleration >\n"                           // 27
    "      <WindowSize value=\"2.000000\" />\n"                     // 28
    "    </DescentRateAndAcceleration>\n"                           // 29
    "    <Oxygen >\n"                                               // 30
    "      <WindowSize value=\"4.000000\" />\n"                     // 31
    "      <ApplyHysteresisCorrection value=\"1\" />\n"             // 32
    "      <ApplyTauCorrection value=\"0\" />\n"                    // 33
    "    </Oxygen>\n"                                               // 34
    "    <AverageSoundVelocity >\n"                                 // 35
    "      <MinimumPressure value=\"10.000000\" />\n"               // 36
    "      <MinimumSalinity value=\"30.000000\" />\n"               // 37
    "      <PressureWindowSize value=\"5.000000\" />\n"             // 38
    "      <TimeWindowSize value=\"30.000000\" />\n"                // 39
    "    </AverageSoundVelocity>\n"                                 // 40
    "    <PlumeAnomaly >\n"                                         // 41
    "      <ThetaB value=\"1.500000\" />\n"                         // 42
    "      <SalinityB value=\"34.900000\" />\n"                     // 43
    "      <ThetaZSalinityZRatio value=\"0.250000\" />\n"           // 44
    "      <ReferencePressure value=\"2000.000000\" />\n"           // 45
    "    </PlumeAnomaly>\n"                                         // 46
    "  </MiscellaneousDataForCalculations>\n"                       // 47
    "</Data_Conversion>\n";                                         // 48

std::string with(const std::string &from, const std::string &to) {
  std::string t = kSetup;
  const std::size_t at = t.find(from);
  // A fragment that is not found fails the test but does not end it, as a fatal assertion cannot
  // be used in a function that returns a value. The setup then comes back unchanged.
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) t.replace(at, from.size(), to);
  return t;
}

// Gives the formatted error for a text, or "(read)" if it was accepted, which matches no expected
// message and so shows up as a plain mismatch. The name "x.psa" only labels the errors.
std::string refusal(const std::string &text) {
  cast::DataConversionSetup s;
  const auto bad = cast::parse_psa(text, "x.psa", s);
  if (!bad) return "(read)";
  EXPECT_TRUE(s.columns.empty());
  // The error carries its own file name, so the messages begin with "x.psa" and the "in" given
  // here does not appear in them.
  return cast::format_error("in", *bad);
}

TEST(Psa, ASetupOfOurOwn) {
  cast::DataConversionSetup s;
  const auto bad = cast::parse_psa(kSetup, "x.psa", s);
  ASSERT_FALSE(bad) << bad->message;
  // A path is only text: nothing is opened.
  EXPECT_EQ(s.instrument_path, "/etc/passwd");
  ASSERT_EQ(s.columns.size(), 2u);
  const cast::PsaColumn &o = s.columns[0];
  EXPECT_EQ(o.ordinal, 1);
  // The column's own window is 2 while the shared oxygen window below is 4, and its tau correction
  // is on while the shared one is off, so a mix-up of the two levels would be noticed.
  EXPECT_EQ(o.window, 2.0);
  EXPECT_EQ(o.hysteresis, true);
  EXPECT_EQ(o.tau, true);
  EXPECT_FALSE(o.plume);
  const cast::PsaColumn &p = s.columns[1];
  ASSERT_TRUE(p.plume);
  // The column and the shared block spell the same quantities differently: RefPressure and
  // ThetaZ_SalinityZ here, ReferencePressure and ThetaZSalinityZRatio there. Both end in the same
  // field names, with 1000 and -0.125 for the column against 2000 and 0.25 for the shared
  // settings.
  EXPECT_EQ(p.plume->reference_pressure, 1000.0);
  EXPECT_EQ(p.plume->salinity_b, 34.5);
  EXPECT_EQ(p.plume->theta_b, 2.25);
  EXPECT_EQ(p.plume->ratio, -0.125);
  EXPECT_EQ(p.line, 15);
  EXPECT_EQ(s.latitude, -45.5);
  // The setup has no Longitude and is still read, leaving the field empty; a missing Latitude is
  // refused.
  EXPECT_FALSE(s.longitude);
  EXPECT_EQ(s.descent_rate_window, 2.0);
  EXPECT_EQ(s.oxygen_window, 4.0);
  EXPECT_TRUE(s.oxygen_hysteresis);
  EXPECT_FALSE(s.oxygen_tau);
  EXPECT_EQ(s.sound_velocity.minimum_pressure, 10.0);
  EXPECT_EQ(s.sound_velocity.minimum_salinity, 30.0);
  EXPECT_EQ(s.sound_velocity.pressure_window, 5.0);
  EXPECT_EQ(s.sound_velocity.time_window, 30.0);
  EXPECT_EQ(s.plume.theta_b, 1.5);
  EXPECT_EQ(s.plume.salinity_b, 34.9);
  EXPECT_EQ(s.plume.ratio, 0.25);
  EXPECT_EQ(s.plume.reference_pressure, 2000.0);
  EXPECT_FALSE(s.theta_anomaly);
  EXPECT_EQ(s.setting("ScansToSkip")->value, "12");
  EXPECT_EQ(s.setting("Nothing"), nullptr);
}

TEST(Psa, ElementsElsewhereAreNotTheColumns) {
  // An element of the CalcArray that is no item, and one of an item that
  // is not its Calc, even with a Calc's children, are not read as columns
  // or parameters.
  std::string t = with("  <CalcArray Size=\"2\" >\n",
                       "  <CalcArray Size=\"2\" >\n    <Note><Calc UnitID=\"1\" Ordinal=\"0\" >"
                       "<FullName value=\"x\" /></Calc></Note>\n");
  // Replacing zero characters inserts the text at that position. This one goes into the first item
  // just ahead of its Calc; the Note above stands before the first item and the one below after
  // the last.
  t.replace(t.find("      <Calc UnitID=\"61\""), 0, "      <Extra value=\"1\" />\n");
  t.replace(t.find("  </CalcArray>"), 0, "    <Note><Calc UnitID=\"1\" Ordinal=\"0\" /></Note>\n");
  cast::DataConversionSetup s;
  const auto bad = cast::parse_psa(t, "x.psa", s);
  ASSERT_FALSE(bad) << bad->message;
  // Size is still 2, so the strays are not counted against it either.
  ASSERT_EQ(s.columns.size(), 2u);
  EXPECT_EQ(s.columns[0].full_name, "Oxygen, SBE 43, 2 [umol/kg]");
  EXPECT_EQ(s.columns[0].parameters.size(), 3u);
  EXPECT_EQ(s.columns[1].parameters.size(), 4u);
}

TEST(Psa, EachRefusalNamesItsLine) {
  const struct {
    std::string text;
    const char *message;
  } cases[] = {
      {"Data Conversion", "x.psa: line 1: not well-formed XML: syntax error"},
      {kSetup.substr(0, kSetup.find("  </CalcArray>")),
       "x.psa: line 24: not well-formed XML: no element found"},
      {"<Derive>\n</Derive>\n",
       "x.psa: line 1: the root element is <Derive>, not <Data_Conversion> (the vendor's Data "
       "Conversion setup, a .psa)"},
      {"", "x.psa: line 1: not well-formed XML: no element found"},
      {kSetup.substr(0, kSetup.find("  <CalcArray")) + kSetup.substr(kSetup.find("  <Misc")),
       "x.psa: line 2: no <CalcArray> (the columns to write)"},
      {with("Size=\"2\"", "Size=\"3\""),
       "x.psa: line 6: <CalcArray Size=\"3\"> holds 2 <CalcArrayItem>"},
      {with("index=\"1\"", "index=\"2\""),
       "x.psa: line 15: <CalcArrayItem index=\"2\"> is item 1 of the <CalcArray>: the items are "
       "numbered from 0 in order"},
      {with(" CalcID=\"61\"", ""), "x.psa: line 15: <CalcArrayItem> has no CalcID attribute"},
      {with("Ordinal=\"1\"", "Ordinal=\"first\""),
       "x.psa: line 8: <Calc Ordinal=\"first\">: not a whole number"},
      {with("        <FullName value=\"Plume Anomaly\" />\n", ""),
       "x.psa: line 16: <CalcArrayItem index=\"1\"> has no <FullName>"},
      {with("<FullName value=\"Plume Anomaly\" />", "<FullName />"),
       "x.psa: line 17: <FullName> has no value attribute"},
      {with("<WindowSize value=\"2.000000\" />\n        <Apply",
            "<WindowSize value=\"2 s\" />\n        <Apply"),
       "x.psa: line 10: <WindowSize value=\"2 s\">: \"2 s\" is not a number"},
      {with("<ApplyTauCorrection value=\"1\" />", "<ApplyTauCorrection value=\"yes\" />"),
       "x.psa: line 12: <ApplyTauCorrection value=\"yes\">: expected 0 or 1"},
      {with("        <ThetaB value=\"2.250000\" />\n", ""),
       "x.psa: line 15: the plume anomaly's column (\"Plume Anomaly\") has no <ThetaB>"},
      {kSetup.substr(0, kSetup.find("  <Misc")) + "</Data_Conversion>\n",
       "x.psa: line 2: no <MiscellaneousDataForCalculations> (the latitude, windows and "
       "corrections of the derived columns)"},
      {with("    <Latitude value=\"-45.500000\" />\n", ""),
       "x.psa: line 25: no <Latitude> in <MiscellaneousDataForCalculations>"},
      {with("      <WindowSize value=\"4.000000\" />\n", ""),
       "x.psa: line 30: no <Oxygen><WindowSize> in <MiscellaneousDataForCalculations>"},
      {with("<TimeWindowSize value=\"30.000000\" />", "<TimeWindowSize />"),
       "x.psa: line 39: <AverageSoundVelocity><TimeWindowSize> has no value attribute"},
      {with("<Latitude value=\"-45.500000\" />", "<Latitude value=\"nan\" />"),
       "x.psa: line 26: <Latitude value=\"nan\">: not a finite number"},
      {with("<ApplyTauCorrection value=\"0\" />", "<ApplyTauCorrection value=\"\" />"),
       "x.psa: line 33: <ApplyTauCorrection value=\"\">: expected 0 or 1"},
      {with("  </MiscellaneousDataForCalculations>",
            "    <PotentialTempAnomaly >\n      <A0 value=\"0\" />\n    </PotentialTempAnomaly>\n"
            "  </MiscellaneousDataForCalculations>"),
       "x.psa: line 47: no <PotentialTempAnomaly><A1> in <MiscellaneousDataForCalculations>"},
  };
  // A mismatch is not fatal, so one wrong message does not hide the cases after it.
  for (const auto &c : cases) EXPECT_EQ(refusal(c.text), c.message);
}

TEST(Psa, NestingAndSizeHaveLimits) {
  // The root and 100 elements inside it, none of them closed. The depth has to be refused while
  // the elements are being opened, or the error would be the unfinished XML instead.
  std::string deep = "<Data_Conversion>";
  for (int k = 0; k < 100; ++k) deep += "<a>";
  EXPECT_EQ(refusal(deep), "x.psa: line 1: elements nested too deep");
  // One byte over 16 MiB, that is 16,777,217 spaces. Blank text is not well-formed XML either, so
  // getting the size message shows that the length is checked before parsing. This error has no
  // line number.
  EXPECT_EQ(refusal(std::string((std::size_t{16} << 20) + 1, ' ')),
            "x.psa: larger than 16 MiB: not a .psa file");
}

TEST(Psa, AFileThatCannotBeRead) {
  cast::DataConversionSetup s;
  const auto bad = cast::read_psa("/nonexistent/DatCnv.psa", s);
  // Must hold before the error is dereferenced below.
  ASSERT_TRUE(bad);
  // The path given to read_psa names the file in the error, again without a line. The reason after
  // it is the system's own wording, so this expectation depends on the platform's message text.
  EXPECT_EQ(cast::format_error("in", *bad),
            "/nonexistent/DatCnv.psa: cannot open: No such file or directory");
}

}  // namespace
