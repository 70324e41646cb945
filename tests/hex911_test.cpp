// The SBE 911plus through the .hex reader: the vendor's cast against the
// vendor's conversion of it, value by value as printed; a configuration of
// our own with each equation on one scan worked by hand
// (tests/worked/sbe911plus.py, 40-digit decimal arithmetic), the
// compensation's 30-second mean, the temperature dropouts, the pump bit,
// lost scans, suppressed words; and every refusal.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cast_quantities.hpp"
#include "check.hpp"
#include "numbers.hpp"
#include "options.hpp"
#include "oxygen.hpp"
#include "read/calibration.hpp"
#include "read/hex.hpp"
#include "read/source.hpp"
#include "test_files.hpp"

namespace {

namespace cast = seawater::cast;
namespace fs = std::filesystem;
using test_files::Scratch;
using test_files::vendor;

// A gzip-compressed file's text, read in place.
std::string gunzip(const fs::path &p) {
  std::string out;
  gzFile in = gzopen(p.c_str(), "rb");
  if (in == nullptr) return out;
  char buf[1 << 16];
  for (int n; (n = gzread(in, buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
  gzclose(in);
  return out;
}

struct Read {
  std::unique_ptr<cast::Source> source;
  std::vector<std::vector<double>> rows;
  std::optional<cast::Error> error;
  std::string message;
  std::vector<std::string> end_notes;

  const cast::Header &header() const { return source->header(); }
  std::vector<std::string> names() const {
    std::vector<std::string> n;
    for (const cast::Column &c : header().columns) n.push_back(c.name);
    return n;
  }
  std::size_t column(const std::string &name) const {
    for (std::size_t i = 0; i < header().columns.size(); ++i)
      if (header().columns[i].name == name) return i;
    ADD_FAILURE() << "no column " << name;
    return 0;
  }
  double at(std::size_t row, const std::string &name) const { return rows.at(row)[column(name)]; }
};

Read read(const fs::path &path, const std::string &xmlcon) {
  Read r;
  cast::Settings settings;
  settings.get<cast::HexSettings>().xmlcon = xmlcon;
  settings.get<cast::ReadSettings>().format = "hex";
  std::unique_ptr<std::FILE, int (*)(std::FILE *)> in(std::fopen(path.c_str(), "rb"), &std::fclose);
  EXPECT_TRUE(in) << path;
  if (!in) return r;
  r.source = cast::open_source(in.get(), settings, r.error);
  if (r.source) {
    cast::Scan scan;
    scan.v.resize(r.header().columns.size());
    while (r.source->next(scan)) r.rows.push_back(scan.v);
    r.error = r.source->error();
    r.end_notes = r.source->end_notes();
  }
  if (r.error) r.message = cast::format_error(path.filename().string(), *r.error);
  return r;
}

// A value as a .cnv prints it in this column's form.
std::string printed(const cast::Column &c, double v) {
  char buf[400];
  if (std::isnan(v)) return "-9.990e-29";
  if (c.print == cast::Print::exponent)
    return std::string(buf, cast::format_exponent(buf, buf + sizeof buf, v, c.decimals));
  return std::string(buf, cast::format_fixed(buf, buf + sizeof buf, v,
                                             c.print == cast::Print::integer ? 0 : c.decimals));
}

// ---- The vendor's cast ----

// Every value of every column of the vendor's .cnv that the conversion
// gives, as printed, in the vendor's own order; the columns it does not
// give are those of the vendor's other modules and of the oxygen sensors,
// whose equation is not converted.
TEST(Hex911Vendor, EveryValueOfTheVendorsColumnsAsPrinted) {
  const fs::path hex = vendor("g01mcan06c.hex"), xml = vendor("g01.xmlcon");
  const fs::path cnv = vendor("g01mcan06c.cnv.gz");
  REQUIRE_VENDOR(hex);
  REQUIRE_VENDOR(xml);
  REQUIRE_VENDOR(cnv);
  const Read r = read(hex, xml.string());
  ASSERT_FALSE(r.error) << r.message;
  const test_files::CnvText theirs = test_files::split_cnv(gunzip(cnv));
  ASSERT_EQ(theirs.rows.size(), 11646u);
  ASSERT_EQ(r.rows.size(), theirs.rows.size());
  std::vector<std::vector<std::string>> cells;
  for (const std::string &row : theirs.rows) cells.push_back(test_files::fields(row));
  const std::vector<std::string> ours = r.names();
  std::vector<std::string> missing;
  std::size_t compared = 0;
  for (std::size_t k = 0; k < theirs.names.size(); ++k) {
    const std::string &name = theirs.names[k];
    const auto at = std::find(ours.begin(), ours.end(), name);
    if (at == ours.end()) {
      missing.push_back(name);
      continue;
    }
    ++compared;
    const cast::Column &c = r.header().columns[static_cast<std::size_t>(at - ours.begin())];
    long differ = 0;
    for (std::size_t i = 0; i < r.rows.size(); ++i) {
      const std::string text = printed(c, r.rows[i][static_cast<std::size_t>(at - ours.begin())]);
      const std::string &vendors = cells[i].at(k);
      if (text != vendors && differ++ < 3)
        ADD_FAILURE() << name << " row " << i + 1 << ": " << text << ", the vendor's " << vendors;
    }
    EXPECT_EQ(differ, 0) << name;
  }
  EXPECT_EQ(compared, 20u);
  EXPECT_EQ(missing,
            (std::vector<std::string>{"bpos", "dz/dtM", "sbeox0Mm/Kg", "sbeox1Mm/Kg", "oxsolMm/Kg",
                                      "oxsatMm/Kg", "pla", "sva", "tsa", "sbeox0V"}));
  // The one column of ours the vendor's file lacks: the secondary
  // conductivity.
  for (const std::string &n : ours) {
    if (std::find(theirs.names.begin(), theirs.names.end(), n) == theirs.names.end()) {
      EXPECT_EQ(n, "c1S/m");
    }
  }
}

// The header the reader gives a writer: the vendor's own sensor list,
// comments and all, line for line; each column's name line as the
// vendor's; its interval and start time.
TEST(Hex911Vendor, SensorListIntervalAndStartTimeAsTheVendors) {
  const fs::path hex = vendor("g01mcan06c.hex"), xml = vendor("g01.xmlcon");
  const fs::path cnv = vendor("g01mcan06c.cnv.gz");
  REQUIRE_VENDOR(hex);
  REQUIRE_VENDOR(xml);
  REQUIRE_VENDOR(cnv);
  const Read r = read(hex, xml.string());
  ASSERT_FALSE(r.error) << r.message;
  const test_files::CnvText theirs = test_files::split_cnv(gunzip(cnv));
  const auto list = [](const std::vector<std::string> &lines) {
    const auto a = std::find(lines.begin(), lines.end(), "# <Sensors count=\"15\" >");
    const auto b = std::find(lines.begin(), lines.end(), "# </Sensors>");
    return std::vector<std::string>(a, b == lines.end() ? b : b + 1);
  };
  const std::vector<std::string> want = list(theirs.header);
  ASSERT_GT(want.size(), 200u);
  EXPECT_EQ(list(r.header().lines), want);
  const auto &lines = r.header().lines;
  for (const char *line : {"# interval = seconds: 0.0416667",
                           "# start_time = Jul 11 2012 14:25:43 [NMEA time, header]",
                           "# name 0 = t090C: Temperature [ITS-90, deg C]",
                           "# name 1 = t190C: Temperature, 2 [ITS-90, deg C]",
                           "# name 4 = prDM: Pressure, Digiquartz [db]",
                           "# name 13 = par: PAR/Irradiance, Biospherical/Licor"})
    EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
  // Every column the vendor's file has too is named as the vendor names it.
  const auto definitions = [](const std::vector<std::string> &lines) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const std::string &l : lines) {
      if (l.rfind("# name ", 0) != 0) continue;
      const std::string d = l.substr(l.find(" = ") + 3);
      out.emplace_back(d.substr(0, d.find(':')), d);
    }
    return out;
  };
  const auto vendors = definitions(theirs.header);
  std::size_t named = 0;
  for (const auto &[name, definition] : definitions(lines)) {
    const auto v = std::find_if(vendors.begin(), vendors.end(),
                                [&](const auto &x) { return x.first == name; });
    if (v == vendors.end()) continue;
    EXPECT_EQ(definition, v->second);
    ++named;
  }
  EXPECT_EQ(named, 20u);
  EXPECT_EQ(r.header().start_time, "2012-07-11T14:25:43");
  EXPECT_EQ(r.header().interval, "seconds: 0.0416667");
  // The two oxygen sensors have no equation here; the surface PAR word none
  // either. No scan was lost.
  EXPECT_EQ(r.header().notes,
            (std::vector<std::string>{
                "no equation for v0 (OxygenSensor, A/D voltage 0) and v1 (OxygenSensor, A/D "
                "voltage 1): written as their voltages",
                "the surface PAR word (SPAR_Sensor) is not converted: no column"}));
  EXPECT_TRUE(r.end_notes.empty());
}

// ---- A configuration of our own ----

// Coefficients near a real instrument's, rounded; slopes and offsets on the
// secondary pair and the pressure; an oxygen sensor (no equation), the four
// auxiliary sensors, a second altimeter, two channels not in use, surface
// PAR and NMEA position.
std::string xmlcon911(const std::vector<std::pair<std::string, std::string>> &edits = {}) {
  std::string x =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<SBE_InstrumentConfiguration SB_ConfigCTD_FileVersion=\"7.21.0.8\" >\n"
      "  <Instrument Type=\"8\" >\n"
      "    <Name>SBE 911plus/917plus CTD</Name>\n"
      "    <FrequencyChannelsSuppressed>0</FrequencyChannelsSuppressed>\n"
      "    <VoltageWordsSuppressed>0</VoltageWordsSuppressed>\n"
      "    <ComputerInterface>0</ComputerInterface>\n"
      "    <DeckUnitVersion>0</DeckUnitVersion>\n"
      "    <ScansToAverage>1</ScansToAverage>\n"
      "    <SurfaceParVoltageAdded>1</SurfaceParVoltageAdded>\n"
      "    <ScanTimeAdded>0</ScanTimeAdded>\n"
      "    <NmeaPositionDataAdded>1</NmeaPositionDataAdded>\n"
      "    <NmeaDepthDataAdded>0</NmeaDepthDataAdded>\n"
      "    <NmeaTimeAdded>0</NmeaTimeAdded>\n"
      "    <NmeaDeviceConnectedToPC>0</NmeaDeviceConnectedToPC>\n"
      "    <SensorArray Size=\"15\" >\n"
      "      <Sensor index=\"0\" SensorID=\"55\" >\n"
      "        <TemperatureSensor SensorID=\"55\" >\n"
      "          <UseG_J>1</UseG_J>\n"
      "          <G>4.40000000e-003</G>\n"
      "          <H>6.50000000e-004</H>\n"
      "          <I>2.20000000e-005</I>\n"
      "          <J>1.80000000e-006</J>\n"
      "          <F0>1000.000</F0>\n"
      "          <Slope>1.00000000</Slope>\n"
      "          <Offset>0.0000</Offset>\n"
      "        </TemperatureSensor>\n"
      "      </Sensor>\n"
      "      <Sensor index=\"1\" SensorID=\"3\" >\n"
      "        <ConductivitySensor SensorID=\"3\" >\n"
      "          <UseG_J>1</UseG_J>\n"
      "          <ConductivityType>0</ConductivityType>\n"
      "          <Coefficients equation=\"0\" >\n"
      "            <G>0.0</G>\n"
      "            <CPcor>-1.0e-007</CPcor>\n"
      "          </Coefficients>\n"
      "          <Coefficients equation=\"1\" >\n"
      "            <G>-1.05000000e+001</G>\n"
      "            <H>1.50000000e+000</H>\n"
      "            <I>5.70000000e-004</I>\n"
      "            <J>4.40000000e-005</J>\n"
      "            <CPcor>-9.57000000e-008</CPcor>\n"
      "            <CTcor>3.2500e-006</CTcor>\n"
      "          </Coefficients>\n"
      "          <Slope>1.00000000</Slope>\n"
      "          <Offset>0.00000</Offset>\n"
      "        </ConductivitySensor>\n"
      "      </Sensor>\n"
      "      <Sensor index=\"2\" SensorID=\"45\" >\n"
      "        <PressureSensor SensorID=\"45\" >\n"
      "          <C1>-4.300000e+004</C1>\n"
      "          <C2>-2.300000e-002</C2>\n"
      "          <C3>1.200000e-002</C3>\n"
      "          <D1>3.700000e-002</D1>\n"
      "          <D2>0.000000e+000</D2>\n"
      "          <T1>3.040000e+001</T1>\n"
      "          <T2>-3.400000e-004</T2>\n"
      "          <T3>4.400000e-006</T3>\n"
      "          <T4>2.100000e-009</T4>\n"
      "          <Slope>0.99998000</Slope>\n"
      "          <Offset>-1.20000</Offset>\n"
      "          <T5>0.000000e+000</T5>\n"
      "          <AD590M>1.290000e-002</AD590M>\n"
      "          <AD590B>-8.600000e+000</AD590B>\n"
      "        </PressureSensor>\n"
      "      </Sensor>\n"
      "      <Sensor index=\"3\" SensorID=\"55\" >\n"
      "        <TemperatureSensor SensorID=\"55\" >\n"
      "          <UseG_J>1</UseG_J>\n"
      "          <G>4.41000000e-003</G>\n"
      "          <H>6.45000000e-004</H>\n"
      "          <I>2.24000000e-005</I>\n"
      "          <J>1.90000000e-006</J>\n"
      "          <F0>1000.000</F0>\n"
      "          <Slope>1.00020000</Slope>\n"
      "          <Offset>-0.0010</Offset>\n"
      "        </TemperatureSensor>\n"
      "      </Sensor>\n"
      "      <Sensor index=\"4\" SensorID=\"3\" >\n"
      "        <ConductivitySensor SensorID=\"3\" >\n"
      "          <UseG_J>1</UseG_J>\n"
      "          <ConductivityType>0</ConductivityType>\n"
      "          <Coefficients equation=\"1\" >\n"
      "            <G>-9.20000000e+000</G>\n"
      "            <H>1.23000000e+000</H>\n"
      "            <I>-2.60000000e-003</I>\n"
      "            <J>2.40000000e-004</J>\n"
      "            <CPcor>-9.57000000e-008</CPcor>\n"
      "            <CTcor>3.2500e-006</CTcor>\n"
      "          </Coefficients>\n"
      "          <Slope>0.99980000</Slope>\n"
      "          <Offset>0.00050</Offset>\n"
      "        </ConductivitySensor>\n"
      "      </Sensor>\n"
      "      <Sensor index=\"5\" SensorID=\"38\" >\n"
      "        <OxygenSensor SensorID=\"38\" >\n"
      "          <Soc>4.0e-001</Soc>\n"
      "        </OxygenSensor>\n"
      "      </Sensor>\n"
      "      <Sensor index=\"6\" SensorID=\"0\" >\n"
      "        <AltimeterSensor SensorID=\"0\" >\n"
      "          <ScaleFactor>15.000</ScaleFactor>\n"
      "          <Offset>0.500</Offset>\n"
      "        </AltimeterSensor>\n"
      "      </Sensor>\n"
      "      <Sensor index=\"7\" SensorID=\"59\" >\n"
      "        <TransChelseaSeatechWetlabCStarSensor SensorID=\"59\" >\n"
      "          <M>21.4000</M>\n"
      "          <B>-0.0800</B>\n"
      "          <PathLength>0.250</PathLength>\n"
      "        </TransChelseaSeatechWetlabCStarSensor>\n"
      "      </Sensor>\n"
      "      <Sensor index=\"8\" SensorID=\"42\" >\n"
      "        <PAR_BiosphericalLicorChelseaSensor SensorID=\"42\" >\n"
      "          <M>1.10000000</M>\n"
      "          <B>0.05000000</B>\n"
      "          <CalibrationConstant>8333333333.00000000</CalibrationConstant>\n"
      "          <Multiplier>2.00000000</Multiplier>\n"
      "          <Offset>-0.00140000</Offset>\n"
      "        </PAR_BiosphericalLicorChelseaSensor>\n"
      "      </Sensor>\n"
      "      <Sensor index=\"9\" SensorID=\"19\" >\n"
      "        <FluoroWetlabCDOM_Sensor SensorID=\"19\" >\n"
      "          <ScaleFactor>25.000</ScaleFactor>\n"
      "          <Vblank>0.072</Vblank>\n"
      "        </FluoroWetlabCDOM_Sensor>\n"
      "      </Sensor>\n"
      "      <Sensor index=\"10\" SensorID=\"27\" >\n"
      "        <NotInUse SensorID=\"27\" >\n"
      "          <OutputType>2</OutputType>\n"
      "          <Free>1</Free>\n"
      "        </NotInUse>\n"
      "      </Sensor>\n"
      "      <Sensor index=\"11\" SensorID=\"0\" >\n"
      "        <AltimeterSensor SensorID=\"0\" >\n"
      "          <ScaleFactor>10.000</ScaleFactor>\n"
      "          <Offset>0.000</Offset>\n"
      "        </AltimeterSensor>\n"
      "      </Sensor>\n"
      "      <Sensor index=\"12\" SensorID=\"27\" >\n"
      "        <NotInUse SensorID=\"27\" >\n"
      "          <OutputType>2</OutputType>\n"
      "          <Free>1</Free>\n"
      "        </NotInUse>\n"
      "      </Sensor>\n"
      "      <Sensor index=\"13\" SensorID=\"27\" >\n"
      "        <NotInUse SensorID=\"27\" >\n"
      "          <OutputType>0</OutputType>\n"
      "          <Free>0</Free>\n"
      "        </NotInUse>\n"
      "      </Sensor>\n"
      "      <Sensor index=\"14\" SensorID=\"51\" >\n"
      "        <SPAR_Sensor SensorID=\"51\" >\n"
      "          <ConversionFactor>0.00000000</ConversionFactor>\n"
      "        </SPAR_Sensor>\n"
      "      </Sensor>\n"
      "    </SensorArray>\n"
      "  </Instrument>\n"
      "</SBE_InstrumentConfiguration>\n";
  for (const auto &[from, to] : edits) {
    const std::size_t at = x.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) x.replace(at, from.size(), to);
  }
  return x;
}

std::string header911(int bytes = 40) {
  return "* Sea-Bird SBE 9 Data File:\n"
         "* FileName = C:\\test\\cast.hex\n"
         "* Software Version Seasave V 7.21g\n"
         "* Number of Bytes Per Scan = " +
         std::to_string(bytes) +
         "\n"
         "* NMEA Latitude = 28 48.00 N\n"
         "* NMEA Longitude = 090 00.00 W\n"
         "* NMEA UTC (Time) = Jan 05 2021  09:30:00\n"
         "* SBE 11plus V 5.2\n"
         "*END*\n";
}
constexpr long kFirstScan = 10;

// A scan's words, and its line for a configuration: `frequencies` of F0..,
// `volts` of the 8, the surface PAR word and the position when added.
struct Words {
  unsigned f[5] = {0x180000, 0x120000, 0x810000, 0x170000, 0x1C0000};
  unsigned v[8] = {0x800, 0x400, 0x200, 0x100, 0xC00, 0xFFF, 0x001, 0x000};
  unsigned spar = 0x800, lat = 0x15F900, lon = 0x44AA20, sign = 0x40;
  unsigned ntc = 0xB40, status = 0x3, modulo = 0x10;

  std::string line(int frequencies = 5, int volts = 8, bool spar_added = true,
                   bool position = true) const {
    char b[128];
    std::string out;
    for (int k = 0; k < frequencies; ++k) out.append(b, std::snprintf(b, sizeof b, "%06X", f[k]));
    for (int k = 0; k < volts; ++k) out.append(b, std::snprintf(b, sizeof b, "%03X", v[k]));
    if (spar_added) out.append(b, std::snprintf(b, sizeof b, "000%03X", spar));
    if (position) out.append(b, std::snprintf(b, sizeof b, "%06X%06X%02X", lat, lon, sign));
    out.append(b, std::snprintf(b, sizeof b, "%03X%X%02X\n", ntc, status, modulo & 0xFFu));
    return out;
  }
};

// A cast of these scans, each the one before with its modulo count on.
std::string cast_of(std::vector<Words> scans, int bytes = 40, int frequencies = 5, int volts = 8) {
  std::string out = header911(bytes);
  for (std::size_t i = 0; i < scans.size(); ++i) out += scans[i].line(frequencies, volts);
  return out;
}

// Each equation of PROCESSING.md on one scan, by hand
// (tests/worked/sbe911plus.py): F = word/256 Hz; SBE 3: L = ln(F0/f),
// 1/(G + H L + I L^2 + J L^3) - 273.15, slope, offset; Digiquartz with the
// first scan's Ntc (2880) all through its window: U = AD590M N + AD590B,
// tau = 1e6/F, C, D, T0, P = C (1 - T0^2/tau^2)(1 - D (1 - T0^2/tau^2)),
// Slope (P - 14.7) 0.6894759 + Offset; SBE 4: (G + H f^2 + I f^3 +
// J f^4)/(10 (1 + CTcor T + CPcor p)), slope, offset; volts 5 (1 - N/4095);
// altimeter 300 V/ScaleFactor + Offset; transmissometer -ln((M V +
// B)/100)/PathLength; PAR Multiplier 1e9 10^((V - B)/M)/CalibrationConstant
// + Offset; CDOM ScaleFactor (V - Vblank); latitude N/50000, west
// negative.
TEST(Hex911, EachEquationOnOneScanByHand) {
  Scratch dir;
  const fs::path xml = dir.file("cast.xmlcon", xmlcon911());
  const Read r = read(dir.file("cast.hex", cast_of({Words{}})), xml.string());
  ASSERT_FALSE(r.error) << r.message;
  EXPECT_EQ(r.names(), (std::vector<std::string>{
                           "t090C",   "t190C",    "c0S/m",     "c1S/m", "prDM",  "v0",    "v1",
                           "v2",      "v3",       "v4",        "v6",    "altM",  "bat",   "par",
                           "wetCDOM", "latitude", "longitude", "scan",  "timeS", "pumps", "flag"}));
  ASSERT_EQ(r.rows.size(), 1u);
  const struct {
    const char *name;
    double value;
  } expected[] = {{"t090C", 31.57189107307608},
                  {"t190C", 27.48980856564832},
                  {"prDM", 210.2026982411405},
                  {"c0S/m", 2.142433836410934},
                  {"c1S/m", 5.366424581569063},
                  {"v0", 2.499389499389499},
                  {"v1", 3.749694749694750},
                  {"v2", 4.374847374847375},
                  {"v3", 4.687423687423687},
                  {"v4", 1.249084249084249},
                  {"v6", 4.998778998778999},
                  {"altM", 75.49389499389499},
                  {"bat", 0.2670499929754185},
                  {"par", 3945.034480982268},
                  {"wetCDOM", 29.42710622710623},
                  {"latitude", 28.8},
                  {"longitude", -90.0},
                  {"scan", 1.0},
                  {"timeS", 0.0},
                  {"pumps", 1.0},
                  {"flag", 0.0}};
  for (const auto &e : expected)
    EXPECT_TRUE(check::close(r.at(0, e.name), e.value, 1e-13)) << e.name;
  // The printed forms: the vendor's decimals; PAR as an exponent.
  const auto &c = r.header().columns;
  EXPECT_EQ(printed(c[r.column("t090C")], r.at(0, "t090C")), "31.5719");
  EXPECT_EQ(printed(c[r.column("c0S/m")], r.at(0, "c0S/m")), "2.142434");
  EXPECT_EQ(printed(c[r.column("prDM")], r.at(0, "prDM")), "210.203");
  EXPECT_EQ(printed(c[r.column("v1")], r.at(0, "v1")), "3.7497");
  EXPECT_EQ(printed(c[r.column("altM")], r.at(0, "altM")), "75.49");
  EXPECT_EQ(printed(c[r.column("par")], r.at(0, "par")), "3.9450e+03");
  EXPECT_EQ(printed(c[r.column("latitude")], r.at(0, "latitude")), "28.80000");
  EXPECT_EQ(printed(c[r.column("scan")], r.at(0, "scan")), "1");
  EXPECT_EQ(r.header().start_time, "2021-01-05T09:30:00");
  EXPECT_EQ(r.header().interval, "seconds: 0.0416667");
  // The oxygen sensor and the second altimeter are their voltages; v5 and v7
  // are not in use.
  EXPECT_EQ(r.header().notes,
            (std::vector<std::string>{
                "no equation for v0 (OxygenSensor, A/D voltage 0): written as its voltage",
                "a second sensor of a kind, v6 (AltimeterSensor, A/D voltage 6), is written as its "
                "voltage only (the vendor's name for its column is not known here)",
                "the surface PAR word (SPAR_Sensor) is not converted: no column"}));
  // The sign byte: bit 7 south, bit 6 west.
  for (const auto &[sign, lat, lon] :
       {std::tuple{0x00u, 28.8, 90.0}, std::tuple{0x80u, -28.8, 90.0},
        std::tuple{0xC0u, -28.8, -90.0}}) {
    Words w;
    w.sign = sign;
    const Read s = read(dir.file("sign.hex", cast_of({w})), xml.string());
    ASSERT_FALSE(s.error) << s.message;
    EXPECT_EQ(s.at(0, "latitude"), lat) << sign;
    EXPECT_EQ(s.at(0, "longitude"), lon) << sign;
  }
}

// A blocked beam: the transmissometer's volts 0 (word 4095) make a
// transmission M 0 + B = -0.08 %, which the vendor floors at a
// transmittance of 1e-6: -ln(1e-6)/0.25 m = 24 ln 10 (55.262 printed, as the
// vendor writes it), never the bad value; one of a transmittance just above
// the floor keeps its own logarithm.
TEST(Hex911, TransmissometerAtZeroLightIsFloored) {
  Scratch dir;
  const fs::path xml = dir.file("cast.xmlcon", xmlcon911());
  Words blocked;
  blocked.v[2] = 0xFFF;
  const Read r = read(dir.file("cast.hex", cast_of({blocked})), xml.string());
  ASSERT_FALSE(r.error) << r.message;
  EXPECT_TRUE(check::close(r.at(0, "bat"), 24.0 * std::log(10.0), 1e-15));
  EXPECT_EQ(printed(r.header().columns[r.column("bat")], r.at(0, "bat")), "55.2620");
  // B = 0.0000214 % with the volts at 0: a transmittance of 2.14e-7 is
  // floored too; B = 0.0002 % (2e-6) is not: -ln(2e-6)/0.25.
  for (const auto &[b, expected] : {std::pair{"0.0000214", 24.0 * std::log(10.0)},
                                    std::pair{"0.0002", -std::log(2e-6) / 0.25}}) {
    const fs::path other =
        dir.file("b.xmlcon", xmlcon911({{"<B>-0.0800</B>", std::string("<B>") + b + "</B>"}}));
    const Read s = read(dir.file("cast.hex", cast_of({blocked})), other.string());
    ASSERT_FALSE(s.error) << s.message;
    EXPECT_TRUE(check::close(s.at(0, "bat"), expected, 1e-14)) << b;
  }
}

// The compensation word's mean over the 720 scans (30 s) that end at each
// scan, the window full of the first scan's word before the cast: scan 2,
// Ntc 3120 after 2880, takes (719 2880 + 3120)/720; from scan 721 on the
// first scan's word is out of it. ScansToAverage 2 makes a window of 360
// (and scans 1/12 s apart).
TEST(Hex911, CompensationMeanOverThirtySeconds) {
  Scratch dir;
  const fs::path xml = dir.file("cast.xmlcon", xmlcon911());
  Words a, b;
  b.ntc = 0xC30;
  std::vector<Words> scans{a};
  for (int i = 1; i < 722; ++i) {
    Words w = b;
    w.modulo = a.modulo + static_cast<unsigned>(i);
    scans.push_back(w);
  }
  const Read r = read(dir.file("cast.hex", cast_of(scans)), xml.string());
  ASSERT_FALSE(r.error) << r.message;
  ASSERT_EQ(r.rows.size(), 722u);
  EXPECT_TRUE(check::close(r.at(1, "prDM"), 210.2019769076093, 1e-13));
  // The file of the second word alone: its pressure is that of every scan
  // whose window holds only that word.
  const Read all_b = read(dir.file("b.hex", cast_of({b})), xml.string());
  ASSERT_FALSE(all_b.error) << all_b.message;
  EXPECT_NE(r.at(719, "prDM"), all_b.at(0, "prDM"));
  EXPECT_EQ(r.at(720, "prDM"), all_b.at(0, "prDM"));
  EXPECT_EQ(r.at(721, "prDM"), all_b.at(0, "prDM"));
  EXPECT_EQ(r.at(720, "scan"), 721.0);
  EXPECT_EQ(r.at(720, "timeS"), 720.0 / 24.0);

  const fs::path two = dir.file(
      "two.xmlcon",
      xmlcon911({{"<ScansToAverage>1</ScansToAverage>", "<ScansToAverage>2</ScansToAverage>"}}));
  const Read h = read(dir.file("cast.hex", cast_of(scans)), two.string());
  ASSERT_FALSE(h.error) << h.message;
  EXPECT_TRUE(check::close(h.at(1, "prDM"), 210.2012559048807, 1e-13));
  EXPECT_EQ(h.at(1, "timeS"), 1.0 / 12.0);
  EXPECT_NE(h.at(359, "prDM"), all_b.at(0, "prDM"));
  EXPECT_EQ(h.at(360, "prDM"), all_b.at(0, "prDM"));
  EXPECT_EQ(h.header().interval, "seconds: 0.0833333");

  // A second pass (a survey) starts the window again from the first scan.
  cast::Settings settings;
  settings.get<cast::HexSettings>().xmlcon = xml.string();
  const fs::path path = dir.file("cast.hex", cast_of(scans));
  std::unique_ptr<std::FILE, int (*)(std::FILE *)> in(std::fopen(path.c_str(), "rb"), &std::fclose);
  std::optional<cast::Error> error;
  auto source = cast::open_source(in.get(), settings, error);
  ASSERT_TRUE(source);
  cast::Scan scan;
  scan.v.resize(source->header().columns.size());
  std::vector<std::vector<double>> first, second;
  while (source->next(scan)) first.push_back(scan.v);
  ASSERT_TRUE(source->rewind());
  while (source->next(scan)) second.push_back(scan.v);
  EXPECT_EQ(first, r.rows);
  EXPECT_EQ(second, r.rows);
}

// A temperature dropout: a frequency near 0 makes T90 below -99 degC
// IPTS-68, printed -98.9762 (-99/1.00024) and taken by the conductivity; a
// frequency of exactly 0 prints 99.0000 while the conductivity takes
// 99/1.00024. The secondary sensor is left alone.
TEST(Hex911, TemperatureDropouts) {
  Scratch dir;
  const fs::path xml = dir.file("cast.xmlcon", xmlcon911());
  Words near, zero;
  near.f[0] = 0x000001;
  zero.f[0] = 0x000000;
  zero.modulo = 0x11;
  const Read r = read(dir.file("cast.hex", cast_of({near, zero})), xml.string());
  ASSERT_FALSE(r.error) << r.message;
  ASSERT_EQ(r.rows.size(), 2u);
  EXPECT_EQ(r.at(0, "t090C"), -99.0 / 1.00024);
  const auto &c = r.header().columns[r.column("t090C")];
  EXPECT_EQ(printed(c, r.at(0, "t090C")), "-98.9762");
  EXPECT_TRUE(check::close(r.at(0, "c0S/m"), 2.143343142124696, 1e-13));
  EXPECT_EQ(r.at(1, "t090C"), 99.0);
  EXPECT_EQ(printed(c, r.at(1, "t090C")), "99.0000");
  EXPECT_TRUE(check::close(r.at(1, "c0S/m"), 2.141964647445122, 1e-13));
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_TRUE(check::close(r.at(i, "t190C"), 27.48980856564832, 1e-13));
    EXPECT_TRUE(check::close(r.at(i, "c1S/m"), 5.366424581569063, 1e-13));
  }
}

// The pumps column is the lowest of the four status bits.
TEST(Hex911, PumpBitIsTheLowestStatusBit) {
  Scratch dir;
  const fs::path xml = dir.file("cast.xmlcon", xmlcon911());
  std::vector<Words> scans;
  for (const unsigned status : {0x3u, 0x2u, 0x1u, 0x0u, 0xEu, 0xFu, 0x7u}) {
    Words w;
    w.status = status;
    w.modulo = 0x10 + static_cast<unsigned>(scans.size());
    scans.push_back(w);
  }
  const Read r = read(dir.file("cast.hex", cast_of(scans)), xml.string());
  ASSERT_FALSE(r.error) << r.message;
  std::vector<double> pumps;
  for (std::size_t i = 0; i < r.rows.size(); ++i) pumps.push_back(r.at(i, "pumps"));
  EXPECT_EQ(pumps, (std::vector<double>{1, 0, 1, 0, 0, 1, 1}));
}

// A jump of the modulo count: the deck unit lost scans, and no row stands
// for them (scan and timeS count rows); the user is told how many, once the
// cast is read. The count wraps at 256.
TEST(Hex911, ModuloJumpAddsNoRow) {
  Scratch dir;
  const fs::path xml = dir.file("cast.xmlcon", xmlcon911());
  std::vector<Words> scans;
  for (const unsigned m : {0xFDu, 0xFEu, 0x02u, 0x03u, 0x07u}) {
    Words w;
    w.modulo = m;
    scans.push_back(w);
  }
  const Read r = read(dir.file("cast.hex", cast_of(scans)), xml.string());
  ASSERT_FALSE(r.error) << r.message;
  ASSERT_EQ(r.rows.size(), 5u);
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(r.at(i, "scan"), static_cast<double>(i + 1));
    EXPECT_EQ(r.at(i, "timeS"), static_cast<double>(i) / 24.0);
  }
  // FE to 02: 03 lost (FF, 00, 01); 03 to 07: 3 lost.
  EXPECT_EQ(r.end_notes,
            (std::vector<std::string>{
                "the deck unit lost 6 scans (the modulo count jumps 2 times, first after scan 2): "
                "as the vendor's Data Conversion, no row stands for them, so scan and timeS count "
                "the rows"}));
  // None lost: no note.
  scans = {Words{}, Words{}};
  scans[1].modulo = 0x11;
  const Read fine = read(dir.file("fine.hex", cast_of(scans)), xml.string());
  EXPECT_TRUE(fine.end_notes.empty());
  scans[1].modulo = 0x12;
  const Read one = read(dir.file("one.hex", cast_of(scans)), xml.string());
  ASSERT_EQ(one.end_notes.size(), 1u);
  EXPECT_EQ(one.end_notes[0].rfind("the deck unit lost 1 scan (the modulo count jumps 1 time, ", 0),
            0u);
}

// VoltageWordsSuppressed 1: the deck unit leaves out the last voltage word
// (volts 6 and 7), a scan is 3 bytes shorter; the sensor array may list
// all 15 channels or only those in the scans. FrequencyChannelsSuppressed 2:
// no secondary pair.
TEST(Hex911, SuppressedWords) {
  Scratch dir;
  const Read full =
      read(dir.file("all.hex", cast_of({Words{}})), dir.file("all.xmlcon", xmlcon911()).string());
  ASSERT_FALSE(full.error) << full.message;
  const std::string one = xmlcon911({{"<VoltageWordsSuppressed>0<", "<VoltageWordsSuppressed>1<"}});
  const fs::path hex = dir.file("cast.hex", cast_of({Words{}}, 37, 5, 6));
  for (const bool listed_all : {true, false}) {
    std::string x = one;
    if (!listed_all) {
      // Sensors 11 and 12 (volts 6 and 7) out, and the rest renumbered.
      const std::size_t a = x.find("      <Sensor index=\"11\"");
      x.erase(a, x.find("      <Sensor index=\"13\"") - a);
      x.replace(x.find("index=\"13\""), 10, "index=\"11\"");
      x.replace(x.find("index=\"14\""), 10, "index=\"12\"");
    }
    const Read r = read(hex, dir.file("one.xmlcon", x).string());
    ASSERT_FALSE(r.error) << r.message;
    std::vector<std::string> names = full.names();
    names.erase(std::find(names.begin(), names.end(), "v6"));
    EXPECT_EQ(r.names(), names) << listed_all;
    for (const std::string &n : names) EXPECT_EQ(r.at(0, n), full.at(0, n)) << n;
    EXPECT_EQ(r.header().notes.size(), 2u);  // no second altimeter now
  }
  const Read f = read(
      dir.file("f.hex", cast_of({Words{}}, 34, 3, 8)),
      dir.file("f.xmlcon",
               xmlcon911({{"<FrequencyChannelsSuppressed>0<", "<FrequencyChannelsSuppressed>2<"}}))
          .string());
  ASSERT_FALSE(f.error) << f.message;
  EXPECT_EQ(f.names()[0], "t090C");
  EXPECT_EQ(f.names()[1], "c0S/m");
  EXPECT_EQ(f.names()[2], "prDM");
  EXPECT_EQ(f.at(0, "prDM"), full.at(0, "prDM"));
  EXPECT_EQ(f.at(0, "c0S/m"), full.at(0, "c0S/m"));
  // A secondary temperature and no secondary conductivity: t190C alone.
  const Read t = read(
      dir.file("t.hex", cast_of({Words{}}, 37, 4, 8)),
      dir.file("t.xmlcon",
               xmlcon911({{"<FrequencyChannelsSuppressed>0<", "<FrequencyChannelsSuppressed>1<"}}))
          .string());
  ASSERT_FALSE(t.error) << t.message;
  EXPECT_EQ(t.at(0, "t190C"), full.at(0, "t190C"));
  const auto names = t.names();
  EXPECT_EQ(std::find(names.begin(), names.end(), "c1S/m"), names.end());
}

// Without NMEA position or surface PAR the scans are shorter and carry no
// latitude or longitude.
TEST(Hex911, WithoutPositionOrSurfacePar) {
  Scratch dir;
  const fs::path xml = dir.file(
      "cast.xmlcon", xmlcon911({{"<SurfaceParVoltageAdded>1<", "<SurfaceParVoltageAdded>0<"},
                                {"<NmeaPositionDataAdded>1<", "<NmeaPositionDataAdded>0<"}}));
  const std::string line = Words{}.line(5, 8, false, false);
  const Read r = read(dir.file("cast.hex", header911(30) + line), xml.string());
  ASSERT_FALSE(r.error) << r.message;
  const auto names = r.names();
  EXPECT_EQ(std::find(names.begin(), names.end(), "latitude"), names.end());
  EXPECT_TRUE(check::close(r.at(0, "prDM"), 210.2026982411405, 1e-13));
  EXPECT_EQ(r.at(0, "pumps"), 1.0);
}

// A sensor type the reader has never heard of is its voltage, and named.
TEST(Hex911, AnUnknownSensorIsItsVoltage) {
  Scratch dir;
  const fs::path xml =
      dir.file("cast.xmlcon", xmlcon911({{"<OxygenSensor SensorID=\"38\" >", "<GlowwormCounter >"},
                                         {"</OxygenSensor>", "</GlowwormCounter>"}}));
  const Read r = read(dir.file("cast.hex", cast_of({Words{}})), xml.string());
  ASSERT_FALSE(r.error) << r.message;
  ASSERT_FALSE(r.header().notes.empty());
  EXPECT_EQ(r.header().notes[0],
            "no equation for v0 (GlowwormCounter, A/D voltage 0): written as its voltage");
  // 5 (1 - N/4095) V, as every voltage word: N = 0x800 here.
  EXPECT_TRUE(check::close(r.at(0, "v0"), 5.0 * 2047.0 / 4095.0, 1e-15)) << r.at(0, "v0");
}

// The header's NMEA UTC time: the vendor's text with single blanks in the
// start_time line, and as ISO 8601 where it is a date (a leap second
// included); a day, an hour or a second out of range keeps the text as it
// is; a blank time gives no start time at all.
TEST(Hex911, StartTimeFromTheHeadersNmeaTime) {
  struct Case {
    const char *nmea, *line, *iso;  // line, iso: null for none
  };
  const Case cases[] = {
      {"Jan 05 2021  09:30:00", "Jan 05 2021 09:30:00", "2021-01-05T09:30:00"},
      {"dec 31 1999 23:59:60", "dec 31 1999 23:59:60", "1999-12-31T23:59:60"},
      {"Mar 32 2020 00:00:00", "Mar 32 2020 00:00:00", "Mar 32 2020 00:00:00"},
      {"Mar 00 2020 00:00:00", "Mar 00 2020 00:00:00", "Mar 00 2020 00:00:00"},
      {"Mar 01 2020 24:00:00", "Mar 01 2020 24:00:00", "Mar 01 2020 24:00:00"},
      {"Mar 01 2020 12:60:00", "Mar 01 2020 12:60:00", "Mar 01 2020 12:60:00"},
      {"Mar 01 2020 12:00:61", "Mar 01 2020 12:00:61", "Mar 01 2020 12:00:61"},
      {"Mar 01 2020 12h00m00", "Mar 01 2020 12h00m00", "Mar 01 2020 12h00m00"},
      {"   ", nullptr, nullptr},
  };
  Scratch dir;
  const fs::path xml = dir.file("cast.xmlcon", xmlcon911());
  for (const Case &c : cases) {
    SCOPED_TRACE(c.nmea);
    std::string hex = cast_of({Words{}});
    const std::string from = "Jan 05 2021  09:30:00";
    hex.replace(hex.find(from), from.size(), c.nmea);
    const Read r = read(dir.file("cast.hex", hex), xml.string());
    ASSERT_FALSE(r.error) << r.message;
    const auto &lines = r.header().lines;
    const auto start = std::find_if(lines.begin(), lines.end(), [](const std::string &l) {
      return l.rfind("# start_time", 0) == 0;
    });
    if (c.line == nullptr) {
      EXPECT_EQ(start, lines.end()) << *start;
      EXPECT_EQ(r.header().start_time, "");
      continue;
    }
    ASSERT_NE(start, lines.end());
    EXPECT_EQ(*start, std::string("# start_time = ") + c.line + " [NMEA time, header]");
    EXPECT_EQ(r.header().start_time, c.iso);
  }
}

// ---- What is refused ----

struct Refusal {
  const char *what;
  std::string hex;
  std::string xmlcon;   // empty: none given
  std::string message;  // as the command prints it, cal.xmlcon for the configuration's path
};

TEST(Hex911Errors, EachNamesTheFlagOrTheLine) {
  const std::string scan = Words{}.line();
  const std::string layout =
      "the scans cal.xmlcon configures for the SBE 911plus are 80 hex digits (5 frequencies of "
      "6, 8 volts of 3, the surface PAR word of 6, the NMEA position of 14, the pressure "
      "temperature of 3, the status of 1 and the modulo count of 2)";
  const auto flag = [&](const char *from, const char *to) { return xmlcon911({{from, to}}); };
  const std::vector<Refusal> cases = {
      {"a short line, a scan after it", header911() + scan + scan.substr(0, 79) + "\n" + scan,
       xmlcon911(), "in.hex: line 11: a scan of 79 characters; " + layout},
      {"a long line", header911() + scan.substr(0, 80) + "00\n", xmlcon911(),
       "in.hex: line 10: a scan of 82 characters; " + layout},
      {"no configuration", header911() + scan, "",
       "in.hex: line 1: the SBE 911plus's .hex header has no coefficients: give its .xmlcon "
       "with --xmlcon"},
      {"a scan time", header911() + scan, flag("<ScanTimeAdded>0<", "<ScanTimeAdded>1<"),
       "cal.xmlcon: line 11: ScanTimeAdded = 1: the SBE 911plus is converted without a scan "
       "time in its scans (its layout is not read yet)"},
      {"NMEA depth", header911() + scan, flag("<NmeaDepthDataAdded>0<", "<NmeaDepthDataAdded>1<"),
       "cal.xmlcon: line 13: NmeaDepthDataAdded = 1: the SBE 911plus is converted without NMEA "
       "depth in its scans (its layout is not read yet)"},
      {"NMEA time", header911() + scan, flag("<NmeaTimeAdded>0<", "<NmeaTimeAdded>1<"),
       "cal.xmlcon: line 14: NmeaTimeAdded = 1: the SBE 911plus is converted without NMEA time "
       "in its scans (its layout is not read yet)"},
      {"a position from the computer", header911() + scan,
       flag("<NmeaDeviceConnectedToPC>0<", "<NmeaDeviceConnectedToPC>1<"),
       "cal.xmlcon: line 15: NmeaDeviceConnectedToPC = 1 with NmeaPositionDataAdded = 1: the "
       "SBE 911plus is converted with the position the deck unit appends only (the layout of "
       "one from the computer's NMEA device is not read yet)"},
      {"another deck unit", header911() + scan, flag("<DeckUnitVersion>0<", "<DeckUnitVersion>2<"),
       "cal.xmlcon: line 8: DeckUnitVersion = 2: the SBE 911plus is converted from an SBE 11plus "
       "deck unit of firmware 5.0 or later (0) only: the scans of others are not read yet"},
      {"the pressure suppressed", header911() + scan,
       flag("<FrequencyChannelsSuppressed>0<", "<FrequencyChannelsSuppressed>3<"),
       "cal.xmlcon: line 5: FrequencyChannelsSuppressed = 3: the SBE 911plus is converted with "
       "at most 2 frequency channels suppressed (its pressure is frequency 2)"},
      {"five voltage words", header911() + scan,
       flag("<VoltageWordsSuppressed>0<", "<VoltageWordsSuppressed>5<"),
       "cal.xmlcon: line 6: VoltageWordsSuppressed = 5: the SBE 911plus is converted with 0 to 4 "
       "of its 4 voltage words suppressed"},
      {"an average not dividing 720", header911() + scan,
       flag("<ScansToAverage>1<", "<ScansToAverage>7<"),
       "cal.xmlcon: line 9: ScansToAverage = 7: the SBE 911plus is converted with 1 to 720 scans "
       "averaged, a number that divides 720 (the 30 s of the pressure's mean)"},
      {"a setting not a whole number", header911() + scan,
       flag("<SurfaceParVoltageAdded>1<", "<SurfaceParVoltageAdded>yes<"),
       "cal.xmlcon: line 10: SurfaceParVoltageAdded = yes: not a whole number"},
      {"a setting missing", header911() + scan,
       flag("    <ScansToAverage>1</ScansToAverage>\n", ""),
       "cal.xmlcon: the <Instrument> has no <ScansToAverage>: it shapes the SBE 911plus's scans"},
      {"another instrument's configuration", header911() + scan,
       flag("<Instrument Type=\"8\" >", "<Instrument Type=\"37\" >"),
       "cal.xmlcon: the configuration is for \"SBE 911plus/917plus CTD\" (Instrument "
       "Type=\"37\"), not an SBE 911plus (Type=\"8\")"},
      {"a header that counts other bytes", header911(38) + scan, xmlcon911(),
       "in.hex: line 4: Number of Bytes Per Scan = 38, but cal.xmlcon configures scans of 40 "
       "bytes (FrequencyChannelsSuppressed = 0, VoltageWordsSuppressed = 0, "
       "SurfaceParVoltageAdded = 1, NmeaPositionDataAdded = 1): is it this cast's .xmlcon?"},
      {"a sensor array of another size", header911() + scan,
       [] {
         std::string x = xmlcon911();
         const std::size_t a = x.find("      <Sensor index=\"14\"");
         x.erase(a, x.find("    </SensorArray>") - a);
         return x;
       }(),
       "cal.xmlcon: the <SensorArray> has 14 sensors: the configuration's scans have 15 channels "
       "(an unsuppressed one's, 15)"},
      {"a gap in the channels", header911() + scan,
       flag("<Sensor index=\"14\"", "<Sensor index=\"15\""),
       "cal.xmlcon: line 153: the <SensorArray> has no Sensor index=\"14\": the 911plus's "
       "channels are numbered from 0 with no gap"},
      {"a pressure sensor of another kind", header911() + scan,
       flag("<PressureSensor SensorID=\"45\" >", "<PressureSensor SensorID=\"46\" >"),
       "cal.xmlcon: line 50: the pressure sensor's SensorID is \"46\": the SBE 911plus's "
       "pressure is converted for the Digiquartz with temperature compensation (SensorID 45) "
       "only"},
      {"a coefficient missing", header911() + scan,
       flag("          <AD590M>1.290000e-002</AD590M>\n", ""),
       "cal.xmlcon: line 50: the PressureSensor (pressure) has no <AD590M>"},
      // Each coefficient of either sensor pair, the primary's before the
      // secondary's are read.
      {"a primary temperature coefficient missing", header911() + scan,
       flag("          <F0>1000.000</F0>\n", ""),
       "cal.xmlcon: line 18: the TemperatureSensor (temperature) has no <F0>"},
      {"a primary conductivity coefficient missing", header911() + scan,
       flag("            <H>1.50000000e+000</H>\n", ""),
       "cal.xmlcon: line 30: the ConductivitySensor (conductivity) has no <H>"},
      {"a secondary temperature coefficient missing", header911() + scan,
       flag("          <G>4.41000000e-003</G>\n", ""),
       "cal.xmlcon: line 68: the TemperatureSensor (temperature) has no <G>"},
      {"a secondary conductivity coefficient missing", header911() + scan,
       flag("            <H>1.23000000e+000</H>\n", ""),
       "cal.xmlcon: line 80: the ConductivitySensor (conductivity) has no <H>"},
      {"an auxiliary coefficient missing", header911() + scan,
       flag("          <Vblank>0.072</Vblank>\n", ""),
       "cal.xmlcon: line 123: the FluoroWetlabCDOM_Sensor (CDOM fluorometer) has no <Vblank>"},
      {"the A-D temperature equation", header911() + scan,
       flag("<UseG_J>1</UseG_J>", "<UseG_J>0</UseG_J>"),
       "cal.xmlcon: line 19: UseG_J = 0: only the G, H, I, J temperature equation is converted"},
      {"a wide-range conductivity cell", header911() + scan,
       flag("<ConductivityType>0</ConductivityType>", "<ConductivityType>1</ConductivityType>"),
       "cal.xmlcon: line 32: ConductivityType = 1: only the SBE 4 cell (ConductivityType 0) is "
       "converted"},
      {"a converted .cnv for the configuration", header911() + scan,
       "* Sea-Bird SBE 9 Data File:\n# nquan = 1\n# name 0 = prDM: Pressure [db]\n"
       "# <Sensors count=\"1\" >\n#   <sensor Channel=\"1\" >\n"
       "#     <TemperatureSensor SensorID=\"55\" >\n#     </TemperatureSensor>\n"
       "#   </sensor>\n# </Sensors>\n# file_type = ascii\n*END*\n",
       "cal.xmlcon: a .cnv's sensor list lacks the settings that shape the SBE 911plus's scans "
       "(the suppressed words, what the deck unit appends): give its .xmlcon"},
  };
  for (const Refusal &c : cases) {
    SCOPED_TRACE(c.what);
    Scratch dir;
    const fs::path hex = dir.file("in.hex", c.hex);
    std::string xml;
    if (!c.xmlcon.empty()) xml = dir.file("cal.xmlcon", c.xmlcon).string();
    const Read r = read(hex, xml);
    ASSERT_TRUE(r.error);
    std::string message = r.message;
    for (std::size_t at; !xml.empty() && (at = message.find(xml)) != std::string::npos;)
      message.replace(at, xml.size(), "cal.xmlcon");
    EXPECT_EQ(message, c.message);
  }
}

// The configuration with the element of sensor `index` replaced.
std::string with_sensor(std::size_t index, const std::string &element) {
  std::string x = xmlcon911();
  const std::size_t slot = x.find("<Sensor index=\"" + std::to_string(index) + "\"");
  const std::size_t from = x.find('\n', slot) + 1;
  x.replace(from, x.find("      </Sensor>", from) - from, element);
  return x;
}

// A frequency channel whose sensor is not the 911plus's: named by its index
// and role, at its line.
TEST(Hex911Errors, WrongSensorOnAFrequency) {
  Scratch dir;
  const fs::path hex = dir.file("in.hex", header911() + Words{}.line());
  const std::string free = "        <NotInUse SensorID=\"27\" >\n        </NotInUse>\n";
  const std::string oxygen = "        <OxygenSensor SensorID=\"38\" >\n        </OxygenSensor>\n";
  const struct {
    std::size_t index;
    std::string element, message;
  } cases[] = {
      {0, free,
       "line 18: <Sensor index=\"0\"> (Frequency 0) holds no sensor: the SBE 911plus's is its "
       "temperature (TemperatureSensor)"},
      {1, oxygen,
       "line 30: <Sensor index=\"1\"> (Frequency 1) holds <OxygenSensor>: the SBE 911plus's is "
       "its conductivity (ConductivitySensor)"},
      {2, free,
       "line 50: <Sensor index=\"2\"> (Frequency 2) holds no sensor: the SBE 911plus's is its "
       "pressure (PressureSensor)"},
      {3, free,
       "line 68: <Sensor index=\"3\"> (Frequency 3) holds no sensor: the SBE 911plus's is its "
       "secondary temperature, beside its conductivity"},
      {3, oxygen,
       "line 68: <Sensor index=\"3\"> (Frequency 3) holds <OxygenSensor>: the SBE 911plus's is "
       "its secondary temperature (TemperatureSensor), or none"},
      {4, oxygen,
       "line 80: <Sensor index=\"4\"> (Frequency 4) holds <OxygenSensor>: the SBE 911plus's is "
       "its secondary conductivity (ConductivitySensor), or none"},
  };
  for (const auto &c : cases) {
    const fs::path xml = dir.file("cal.xmlcon", with_sensor(c.index, c.element));
    const Read r = read(hex, xml.string());
    ASSERT_TRUE(r.error) << c.index;
    EXPECT_EQ(r.message, xml.string() + ": " + c.message);
  }
  // No secondary pair at all: the primary's columns alone.
  std::string x = with_sensor(3, free);
  const std::size_t slot = x.find("<Sensor index=\"4\"");
  const std::size_t from = x.find('\n', slot) + 1;
  x.replace(from, x.find("      </Sensor>", from) - from, free);
  const Read r = read(hex, dir.file("one.xmlcon", x).string());
  ASSERT_FALSE(r.error) << r.message;
  const auto names = r.names();
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 3),
            (std::vector<std::string>{"t090C", "c0S/m", "prDM"}));
}

// ---- The derived columns of the vendor's DatCnv.psa ----

// The nine columns the vendor's conversion adds to the sensors' (its
// DatCnv.psa asks for them), from the reader's unrounded values of the same
// scan by the formulas of src/, every row as printed: the salinity PSS-78
// as it stands and floored, the primary pair for all but the second oxygen
// sensor, whose are the secondary's; T90 at a frequency of 0 the limited
// 99/1.00024 that the conductivity takes.
TEST(Hex911Vendor, TheDerivedColumnsOfItsSetupAsPrinted) {
  const fs::path hex = vendor("g01mcan06c.hex"), xml = vendor("g01.xmlcon");
  const fs::path cnv = vendor("g01mcan06c.cnv.gz");
  REQUIRE_VENDOR(hex);
  REQUIRE_VENDOR(xml);
  REQUIRE_VENDOR(cnv);
  const Read r = read(hex, xml.string());
  ASSERT_FALSE(r.error) << r.message;
  cast::Calibration cal;
  ASSERT_FALSE(cast::read_calibration(xml.string(), cal));
  cast::OxygenSensor ox[2];
  for (std::size_t k = 0; k < 2; ++k) {
    const auto bad = cast::oxygen_sensor(cal, k, ox[k]);
    ASSERT_FALSE(bad) << bad->message;
    EXPECT_EQ(ox[k].voltage, static_cast<long>(k));
  }
  const test_files::CnvText theirs = test_files::split_cnv(gunzip(cnv));
  ASSERT_EQ(r.rows.size(), theirs.rows.size());
  const auto at = [&](const std::string &name) {
    const auto k = std::find(theirs.names.begin(), theirs.names.end(), name);
    EXPECT_NE(k, theirs.names.end()) << name;
    return static_cast<std::size_t>(k - theirs.names.begin());
  };
  struct Derived {
    const char *name;
    int decimals;  // -1: always the exponent form
  };
  const Derived columns[] = {
      {"sbeox0Mm/Kg", 3}, {"sbeox1Mm/Kg", 3}, {"oxsolMm/Kg", 5}, {"oxsatMm/Kg", 5}, {"sva", 3},
      {"tsa", 3},         {"pla", -1},        {"dz/dtM", 3},     {"bpos", 0},       {"sbeox0V", 4}};
  const double dt = 1.0 / 24.0;
  const long window = seawater::window_scans(0.0, dt);
  std::vector<double> pressure;
  for (std::size_t i = 0; i < r.rows.size(); ++i) pressure.push_back(r.at(i, "prDM"));
  long differ[std::size(columns)] = {}, noise = 0, outside = 0;
  for (std::size_t i = 0; i < r.rows.size(); ++i) {
    const auto t90 = [](double t) { return t == 99.0 ? 99.0 / 1.00024 : t; };
    const double p = pressure[i];
    double T[2] = {t90(r.at(i, "t090C")), t90(r.at(i, "t190C"))};
    double S[2], rho[2];
    for (int k = 0; k < 2; ++k) {
      S[k] =
          seawater::salinity_floored(10.0 * r.at(i, k == 0 ? "c0S/m" : "c1S/m"), 1.00024 * T[k], p);
      rho[k] = seawater::potential_density_surface(S[k], 1.00024 * T[k], p);
    }
    outside += seawater::oxygen_solubility(S[0], T[0]) == -99.0;
    double value[std::size(columns)];
    for (int k = 0; k < 2; ++k) {
      const double v = r.at(i, k == 0 ? "v0" : "v1");
      const double ml = seawater::sbe43_oxygen(ox[k].coefficients, v, 0.0, S[k], T[k], p);
      value[k] = seawater::oxygen_umol_per_kg(ml, rho[k]);
    }
    value[2] = seawater::oxygen_umol_per_kg(seawater::oxygen_solubility(S[0], T[0]), rho[0]);
    value[3] =
        seawater::oxygen_umol_per_kg(seawater::saturationO2Weiss(S[0], 1.00024 * T[0]), rho[0]);
    value[4] = 1e8 * seawater::stericAnomaly(S[0], 1.00024 * T[0], p);
    value[5] = 1e8 * seawater::thermostericAnomaly(S[0], 1.00024 * T[0]);
    value[6] = seawater::plumeAnomaly(S[0], 1.00024 * T[0], p, 0.0, 0.0, 0.0, 0.0);
    value[7] = seawater::trailing_slope(static_cast<long>(i), window, dt, [&](long j) {
      return pressure.at(static_cast<std::size_t>(j));
    });
    value[8] = 0.0;
    value[9] = r.at(i, "v0");
    const std::vector<std::string> cells = test_files::fields(theirs.rows[i]);
    for (std::size_t c = 0; c < std::size(columns); ++c) {
      char buf[64];
      const std::string ours =
          columns[c].decimals < 0
              ? std::string(buf, cast::format_derived_exponent(buf, buf + sizeof buf, value[c]))
              : std::string(buf, cast::format_derived(buf, buf + sizeof buf, value[c],
                                                      columns[c].decimals));
      const std::string &vendors = cells.at(at(columns[c].name));
      // Two equal pressures: each regression leaves its own noise.
      if (c == 7 && std::fabs(value[c]) < 1e-8 && std::fabs(std::stod(vendors)) < 1e-8) {
        noise += ours != vendors;
        continue;
      }
      if (ours != vendors && differ[c]++ < 3)
        ADD_FAILURE() << columns[c].name << " row " << i + 1 << ": " << ours << ", the vendor's "
                      << vendors;
    }
  }
  for (std::size_t c = 0; c < std::size(columns); ++c) EXPECT_EQ(differ[c], 0) << columns[c].name;
  // The cast's seven temperature dropouts put the solubility out of its
  // range (the vendor's file has seven negative oxsolMm/Kg); the descent
  // rate's noise is the vendor's own in 228 cells, in some of which ours
  // differs.
  EXPECT_EQ(outside, 7);
  EXPECT_GT(noise, 0);
}

}  // namespace

namespace {

// A slot of the sensor array that holds no sensor (<Sensor index="7">
// with nothing in it) is a free channel: listed as the vendor lists one,
// with no element, and every later sensor's element under its own channel;
// its voltage has no column.
TEST(Hex911, AnEmptySlotIsAFreeChannel) {
  Scratch dir;
  const fs::path xml = dir.file("cast.xmlcon", with_sensor(7, ""));
  const Read r = read(dir.file("cast.hex", cast_of({Words{}})), xml.string());
  ASSERT_FALSE(r.error) << r.message;
  const auto names = r.names();
  EXPECT_EQ(std::find(names.begin(), names.end(), "v2"), names.end());
  const std::vector<std::string> wanted = {
      "#   <sensor Channel=\"8\" >",
      "#     <!-- A/D voltage 2, Free -->",
      "#   </sensor>",
      "#   <sensor Channel=\"9\" >",
      "#     <!-- A/D voltage 3, PAR/Irradiance, Biospherical/Licor -->",
      "#     <PAR_BiosphericalLicorChelseaSensor SensorID=\"42\" >",
      "#       <M>1.10000000</M>",
      "#   <sensor Channel=\"10\" >",
      "#     <FluoroWetlabCDOM_Sensor SensorID=\"19\" >",
      "#   <sensor Channel=\"12\" >",
      "#     <AltimeterSensor SensorID=\"0\" >",
      "#       <ScaleFactor>10.000</ScaleFactor>",
      "#   <sensor Channel=\"15\" >",
      "#     <SPAR_Sensor SensorID=\"51\" >",
      "#       <ConversionFactor>0.00000000</ConversionFactor>",
      "#     </SPAR_Sensor>",
      "#   </sensor>",
      "# </Sensors>"};
  const auto &lines = r.header().lines;
  const auto first = std::find(lines.begin(), lines.end(), wanted[0]);
  ASSERT_NE(first, lines.end());
  // From channel 8 to channel 9's element, line for line; then in order.
  EXPECT_EQ(std::vector<std::string>(first, first + 7),
            std::vector<std::string>(wanted.begin(), wanted.begin() + 7));
  auto at = first;
  for (const std::string &w : wanted) {
    const auto found = std::find(at, lines.end(), w);
    ASSERT_NE(found, lines.end()) << "no line, or out of order: " << w;
    at = found;
  }
}

// A configuration indented with tabs (one edited by hand): each sensor's
// element loses its first line's indentation, as with spaces, and keeps
// the tabs of its inner lines beyond it.
TEST(Hex911, ATabIndentedConfigurationListsItsSensorsAsIndented) {
  const std::string spaced = xmlcon911();
  std::string tabbed;  // each pair of leading spaces a tab
  std::istringstream in(spaced);
  for (std::string line; std::getline(in, line);) {
    const std::size_t n = line.find_first_not_of(' ');
    tabbed += std::string(n / 2, '\t') + line.substr(n / 2 * 2) + "\n";
  }
  ASSERT_NE(tabbed.find("\n\t\t\t\t<"), std::string::npos);
  Scratch dir;
  const fs::path hex = dir.file("cast.hex", cast_of({Words{}}));
  const Read a = read(hex, dir.file("spaced.xmlcon", spaced).string());
  const Read b = read(hex, dir.file("tabbed.xmlcon", tabbed).string());
  ASSERT_FALSE(a.error) << a.message;
  ASSERT_FALSE(b.error) << b.message;
  // The list with spaces, each element line's inner indentation as tabs.
  std::vector<std::string> want;
  for (const std::string &l : a.header().lines) {
    if (l.rfind("#     ", 0) != 0) {
      want.push_back(l);
      continue;
    }
    const std::size_t n = l.find_first_not_of(' ', 6) - 6;
    ASSERT_EQ(n % 2, 0u) << l;
    want.push_back("#     " + std::string(n / 2, '\t') + l.substr(6 + n));
  }
  EXPECT_EQ(b.header().lines, want);
  EXPECT_NE(std::find(want.begin(), want.end(), "#     \t<G>4.40000000e-003</G>"), want.end());
}

}  // namespace
