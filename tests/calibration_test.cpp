// The calibration reader apart from the instruments that use it: what it
// keeps of an .xmlcon's <Instrument> (its name, its type, its own settings
// with their lines) from a file of our own and from the vendor's, the line
// an SBE 37 header's unclosed <CalibrationCoefficients> is said to start
// on, and a parser that cannot be made (no memory left) reported as an
// error, not a crash (by the reader of the vendor's .psa too).
#include "read/calibration.hpp"

#include <dlfcn.h>
#include <expat.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "read/psa.hpp"

namespace {

namespace cast = seawater::cast;
namespace fs = std::filesystem;

bool fail_parser = false;  // XML_ParserCreate fails while set

}  // namespace

// Expat's parser creation as this program sees it: a null parser (what
// expat returns when it has no memory) while fail_parser is set, else
// expat's own.
extern "C" XML_Parser XML_ParserCreate(const XML_Char *encoding) {
  if (fail_parser) return nullptr;
  using Create = XML_Parser (*)(const XML_Char *);
  static const auto create = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "XML_ParserCreate"));
  return create == nullptr ? nullptr : create(encoding);
}

namespace {

// The <Name> among the instrument's other settings, with blanks around it
// and a comment between them.
const char *kXmlcon =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"                            // 1
    "<SBE_InstrumentConfiguration SB_ConfigCTD_FileVersion=\"7.26.7.0\" >\n"  // 2
    "  <Instrument Type=\"37\" >\n"                                           // 3
    "    <ScansToAverage>4</ScansToAverage>\n"                                // 4
    "    <Name> SBE 19plus V2 Seacat CTD </Name>\n"                           // 5
    "    <!-- 0 == no PAR -->\n"                                              // 6
    "    <SurfaceParVoltageAdded>0</SurfaceParVoltageAdded>\n"                // 7
    "    <SensorArray Size=\"1\" >\n"                                         // 8
    "      <Sensor index=\"0\" SensorID=\"58\" >\n"                           // 9
    "        <TemperatureSensor SensorID=\"58\" >\n"                          // 10
    "          <A0>1.28000000e-003</A0>\n"                                    // 11
    "        </TemperatureSensor>\n"
    "      </Sensor>\n"
    "    </SensorArray>\n"
    "  </Instrument>\n"
    "</SBE_InstrumentConfiguration>\n";

struct Setting {
  std::string name, text;
  long line;
};

std::vector<Setting> settings_of(const cast::Calibration &c) {
  std::vector<Setting> out;
  for (const cast::Coefficient &s : c.settings) out.push_back({s.name, s.text, s.line});
  return out;
}

void expect_settings(const cast::Calibration &c, const std::vector<Setting> &wanted) {
  const std::vector<Setting> got = settings_of(c);
  ASSERT_EQ(got.size(), wanted.size());
  for (std::size_t k = 0; k < got.size(); ++k) {
    EXPECT_EQ(got[k].name, wanted[k].name) << k;
    EXPECT_EQ(got[k].text, wanted[k].text) << k;
    EXPECT_EQ(got[k].line, wanted[k].line) << wanted[k].name;
  }
}

TEST(Calibration, TheInstrumentsNameTypeAndSettings) {
  cast::Calibration c;
  const auto bad = cast::parse_calibration(kXmlcon, "cal.xmlcon", c);
  ASSERT_FALSE(bad) << bad->message;
  EXPECT_EQ(c.origin, cast::Calibration::Origin::xmlcon);
  EXPECT_EQ(c.instrument, "SBE 19plus V2 Seacat CTD");
  EXPECT_EQ(c.instrument_type, "37");
  expect_settings(c, {{"ScansToAverage", "4", 4},
                      {"Name", "SBE 19plus V2 Seacat CTD", 5},
                      {"SurfaceParVoltageAdded", "0", 7}});
  ASSERT_EQ(c.sensors.size(), 1u);
  EXPECT_EQ(c.sensors[0].type, "TemperatureSensor");
  EXPECT_EQ(c.sensors[0].line, 10);
  const cast::Coefficient *a0 = c.sensors[0].find("a0");
  ASSERT_NE(a0, nullptr);
  EXPECT_EQ(a0->text, "1.28000000e-003");
  EXPECT_EQ(a0->line, 11);
}

// The vendor's SBE 911plus configuration: its name and type, the settings
// before its sensor array (comments between them), its fifteen sensors.
TEST(Calibration, TheVendorsConfiguration) {
  const fs::path path = fs::path(SEAWATER_VENDOR_DIR) / "g01.xmlcon";
  if (!fs::exists(path)) GTEST_SKIP() << "the vendor's file " << path << " is absent";
  cast::Calibration c;
  const auto bad = cast::read_calibration(path.string(), c);
  ASSERT_FALSE(bad) << bad->message;
  EXPECT_EQ(c.instrument, "SBE 911plus/917plus CTD");
  EXPECT_EQ(c.instrument_type, "8");
  expect_settings(c, {{"Name", "SBE 911plus/917plus CTD", 4},
                      {"FrequencyChannelsSuppressed", "0", 5},
                      {"VoltageWordsSuppressed", "0", 6},
                      {"ComputerInterface", "0", 7},
                      {"DeckUnitVersion", "0", 12},
                      {"ScansToAverage", "1", 13},
                      {"SurfaceParVoltageAdded", "1", 14},
                      {"ScanTimeAdded", "0", 15},
                      {"NmeaPositionDataAdded", "1", 16},
                      {"NmeaDepthDataAdded", "0", 17},
                      {"NmeaTimeAdded", "0", 18},
                      {"NmeaDeviceConnectedToPC", "0", 19}});
  ASSERT_EQ(c.sensors.size(), 15u);
  EXPECT_EQ(c.sensors.front().type, "TemperatureSensor");
  EXPECT_EQ(c.sensors.front().line, 22);
  EXPECT_EQ(c.sensors.back().type, "SPAR_Sensor");
  EXPECT_EQ(c.sensors.back().line, 267);
}

// An SBE 37 header's block, each line as the .hex has it, from line 3.
const std::vector<std::string> kHeader = {
    "* Sea-Bird SBE37 Data File:",                                                     // 3
    "* <?xml version=\"1.0\" encoding=\"UTF-8\"?>",                                    // 4
    "* <CalibrationCoefficients DeviceType='SBE37SM-RS232' SerialNumber='03712345'>",  // 5
    "* <Calibration format='TEMP1' id='Temperature'>",                                 // 6
    "*    <A0>3.500000e-04</A0>",                                                      // 7
    "* </Calibration>",                                                                // 8
    "* </CalibrationCoefficients>",                                                    // 9
    "* sample interval = 300 seconds"};

TEST(Calibration, TheHeadersBlockAndWhereItStarts) {
  cast::Calibration c;
  bool found = false;
  auto bad = cast::parse_header_xml(kHeader, 3, c, found);
  ASSERT_FALSE(bad) << bad->message;
  EXPECT_TRUE(found);
  ASSERT_EQ(c.sensors.size(), 1u);
  EXPECT_EQ(c.sensors[0].type, "TEMP1");
  EXPECT_EQ(c.sensors[0].id, "Temperature");
  EXPECT_EQ(c.sensors[0].line, 6);
  ASSERT_EQ(c.sensors[0].values.size(), 1u);
  EXPECT_EQ(c.sensors[0].values[0].line, 7);
  // Without its end, the error stands at the line that opens it.
  std::vector<std::string> open = kHeader;
  open.erase(open.begin() + 6);
  bad = cast::parse_header_xml(open, 3, c, found);
  ASSERT_TRUE(bad);
  EXPECT_TRUE(found);
  EXPECT_EQ(bad->line, 5);
  EXPECT_EQ(bad->message, "<CalibrationCoefficients> has no </CalibrationCoefficients>");
  // No block at all is no error.
  bad = cast::parse_header_xml({"* Sea-Bird SBE37 Data File:", "* sample interval = 300 seconds"},
                               3, c, found);
  EXPECT_FALSE(bad);
  EXPECT_FALSE(found);
}

// Expat cannot make a parser: each way in says so, with the file, and keeps
// no sensor.
TEST(Calibration, AParserThatCannotBeMadeIsAnError) {
  fail_parser = true;
  cast::Calibration c;
  const auto xmlcon = cast::parse_calibration(kXmlcon, "cal.xmlcon", c);
  bool found = false;
  cast::Calibration h;
  const auto header = cast::parse_header_xml(kHeader, 3, h, found);
  fail_parser = false;
  ASSERT_TRUE(xmlcon);
  EXPECT_EQ(xmlcon->message, "out of memory for the XML parser");
  EXPECT_EQ(xmlcon->file, "cal.xmlcon");
  EXPECT_TRUE(c.sensors.empty());
  ASSERT_TRUE(header);
  EXPECT_EQ(header->message, "out of memory for the XML parser");
  // And the parser is made again once there is memory.
  EXPECT_FALSE(cast::parse_calibration(kXmlcon, "cal.xmlcon", c));
  EXPECT_EQ(c.sensors.size(), 1u);
}

// The same for the reader of the vendor's Data Conversion setup.
TEST(Calibration, ASetupReaderWithoutAParserSaysSo) {
  fail_parser = true;
  cast::DataConversionSetup s;
  const auto bad = cast::parse_psa("<Data_Conversion/>", "DatCnv.psa", s);
  fail_parser = false;
  ASSERT_TRUE(bad);
  EXPECT_EQ(cast::format_error("in", *bad), "DatCnv.psa: out of memory for the XML parser");
}

}  // namespace
