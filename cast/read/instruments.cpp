/*
 * Recognises which instrument wrote a raw .hex header and builds the object that turns its scans
 * into engineering values. An entry of the table pairs a recogniser with a maker; the maker checks
 * the header's settings, gathers the coefficients and fills the layout, the columns and the sensor
 * list. HexHeader::index must run first, since the lookups read the entries and the identity it
 * builds. A conversion then reads its words in layout order and writes its values in column order,
 * so layout, columns and convert have to change together. Beside this, the serial numbers in the
 * header are compared with those of a calibration file.
 */
#include "instruments.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <ctime>
#include <iterator>

#include "catalog.hpp"
#include "instrument_parts.hpp"
#include "numbers.hpp"
#include "sensors.hpp"
#include "text.hpp"
#include "units.hpp"
#include "vocabulary.hpp"

namespace seawater::cast {

// ---- What the header says ----

void HexHeader::index() {
  // Starting from nothing lets index run again after the lines change; old entries would otherwise
  // be found before the new ones.
  entries.clear();
  identity.clear();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const long at = first_line + static_cast<long>(i);
    const std::string_view t = trim(lines[i]);
    // Lines starting with two asterisks make no entries, so an equals sign in one sets nothing.
    // mentions still searches them.
    if (t.empty() || t[0] != '*' || starts_with(t, "**")) continue;
    std::string_view body = trim(t.substr(1));
    // "Sea-Bird SBE19plus Data File:"
    const std::string l = lower(body);
    // The first matching line gives the identity. Offsets found in the lower-case copy are used on
    // the original, so lower must keep the length. In "Sea-Bird SBE19plus Data File:" the tail
    // starts at 18, and 18 - 9 leaves the nine characters of "SBE19plus".
    if (identity.empty() && starts_with(l, "sea-bird ") &&
        l.find(" data file") != std::string::npos)
      identity = std::string(trim(body.substr(9, l.find(" data file") - 9)));
    // Each comma ends a pair, so "ext volt 0 = yes, ext volt 1 = no" makes two entries with the
    // same line number. A value therefore stops at the first comma, and a piece without an equals
    // sign is dropped.
    while (!body.empty()) {
      const std::size_t comma = body.find(',');
      const std::string_view piece = body.substr(0, comma);
      body = comma == std::string_view::npos ? std::string_view{} : body.substr(comma + 1);
      // The split is at the first equals sign; later ones stay in the value.
      const std::size_t eq = piece.find('=');
      if (eq == std::string_view::npos) continue;
      std::vector<std::string_view> words;
      split_blank(piece.substr(0, eq), words);
      std::string key, name;
      for (const std::string_view w : words) {
        key += (key.empty() ? "" : " ") + lower(w);
        name += (name.empty() ? "" : " ") + std::string(w);
      }
      // A pair with nothing before its equals sign is dropped, but an empty value is kept, so a
      // caller can meet one.
      if (!key.empty())
        entries.push_back(Entry{key, std::string(trim(piece.substr(eq + 1))), at, name});
    }
  }
}

// The comparison is exact, so the key must be passed in lower case with single blanks. Of
// duplicates the first in the header wins. The pointer leads into entries and is no longer valid
// once index runs again.
const HexHeader::Entry *HexHeader::find(std::string_view key) const {
  const auto e =
      std::find_if(entries.begin(), entries.end(), [&](const Entry &x) { return x.key == key; });
  return e == entries.end() ? nullptr : &*e;
}

// Searches the raw lines rather than the entries, so it also sees text without an equals sign and
// works before index has run. Each call lowers the lines again, which suits a few checks per
// header but not a call per scan.
bool HexHeader::mentions(std::string_view text) const {
  const std::string t = lower(text);
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string &l) { return lower(l).find(t) != std::string::npos; });
}

namespace parts {

Column column(const char *name, const char *unit, const char *description, Print print,
              int decimals) {
  Column c;
  c.name = name;
  c.unit = unit;
  c.description = description;
  c.print = print;
  c.decimals = decimals;
  return c;
}

// Data Conversion's flag: "%11.3e" in the rows, four decimals in its span,
// and its name line as the vendor writes it.
Column flag_column() {
  Column c = column(flag_name, "", "0.000e+00", Print::exponent, 3);
  c.definition = flag_definition;
  c.span_decimals = 4;
  return c;
}

// ---- The sensor list a .cnv header repeats ----

namespace {

// One sensor as the vendor's list writes it: its channel, a comment saying
// what it is, and its element.
void list_sensor(std::vector<std::string> &out, std::size_t channel, const std::string &comment,
                 const std::vector<std::string> &element) {
  out.push_back("#   <sensor Channel=\"" + std::to_string(channel) + "\" >");
  out.push_back("#     <!-- " + comment + " -->");
  std::transform(element.begin(), element.end(), std::back_inserter(out),
                 [](const std::string &l) { return "#     " + l; });
  out.emplace_back("#   </sensor>");
}

}  // namespace

// The sensor list a .cnv header repeats: a converted .cnv's as it stands,
// else these sensors in channel order.
void set_sensor_list(Calibration &cal, const std::vector<Listed> &sensors) {
  // The lines a converted .cnv brought with it stay untouched; for any other origin they are
  // replaced below.
  if (cal.origin == Calibration::Origin::cnv) return;
  std::vector<std::string> out{"# <Sensors count=\"" + std::to_string(sensors.size()) + "\" >"};
  // Channels count from 1 while the vector counts from 0: sensors[0] is written as Channel="1".
  for (std::size_t k = 0; k < sensors.size(); ++k)
    list_sensor(out, k + 1, sensors[k].comment, sensors[k].element);
  out.emplace_back("# </Sensors>");
  cal.lines = std::move(out);
}

// "Dec 10 2016 06:16:51" of seconds since 1970 (UTC).
std::string vendor_time(long long seconds, std::string &iso) {
  const auto t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  // On failure the result is an empty string and iso keeps what the caller had in it. gmtime_r
  // fills the local tm, not a buffer shared with other callers.
  if (gmtime_r(&t, &tm) == nullptr) return "";
  char buf[64], isobuf[64];
  std::strftime(buf, sizeof buf, "%b %d %Y %H:%M:%S", &tm);
  std::strftime(isobuf, sizeof isobuf, "%Y-%m-%dT%H:%M:%S", &tm);
  iso = isobuf;
  return buf;
}

}  // namespace parts

namespace {

using namespace parts;

// The 19plus V2 header's coefficients are KEY = value lines; the SBE 37's
// are <Calibration format='...'> elements.
constexpr SensorKind kTemperature{"temperature", "TemperatureSensor", nullptr};
constexpr SensorKind kConductivity{"conductivity", "ConductivitySensor", nullptr};
constexpr SensorKind kPressure{"pressure", "PressureSensor", nullptr};
constexpr SensorKind k37Temperature{"temperature", "TemperatureSensor", "TEMP1"};
constexpr SensorKind k37Conductivity{"conductivity", "ConductivitySensor", "WBCOND0"};
constexpr SensorKind k37Pressure{"pressure", "PressureSensor", "STRAIN0"};

// A strain gauge's coefficients: the same names in every source.
std::vector<Wanted> strain_gauge_wanted(const char *offset_key) {
  // The order is a contract with strain_gauge, which takes the values by position: PA0 is v[0],
  // PTCB2 is v[11] and the offset, appended last, is v[12]. Just the offset's header key differs
  // between callers, hence the parameter.
  static constexpr const char *kNames[] = {"PA0",     "PA1",     "PA2",   "PTEMPA0",
                                           "PTEMPA1", "PTEMPA2", "PTCA0", "PTCA1",
                                           "PTCA2",   "PTCB0",   "PTCB1", "PTCB2"};
  std::vector<Wanted> w;
  std::transform(std::begin(kNames), std::end(kNames), std::back_inserter(w), [](const char *n) {
    return Wanted{n, "", n, kNaN};
  });
  w.push_back(Wanted{"Offset", "", offset_key, 0.0});
  return w;
}

// Needs the 13 values in the order of strain_gauge_wanted and does not check the size, so the
// makers return on an error before they call it.
sbe::StrainGauge strain_gauge(const std::vector<double> &v) {
  return sbe::StrainGauge{v[0], v[1], v[2], v[3],  v[4],  v[5], v[6],
                          v[7], v[8], v[9], v[10], v[11], v[12]};
}

// An .xmlcon sensor's comment as the vendor's list writes it: its channel,
// then what it measures; the sensors on voltage channels counted in `volt`.
// A slot with no sensor is "Free", as the vendor's lists say.
std::string channel_comment(const Sensor &s, std::size_t &volt) {
  // These three types have fixed wording and leave volt alone; anything else takes the next
  // voltage number, an empty slot included. After temperature, conductivity and pressure, an empty
  // slot becomes "A/D voltage 0, Free" and the sensor after it gets voltage 1.
  if (s.type == "TemperatureSensor") return "Count, Temperature";
  if (s.type == "ConductivitySensor") return "Frequency 0, Conductivity";
  if (s.type == "PressureSensor") return "Count, Pressure, Strain Gauge";
  return "A/D voltage " + std::to_string(volt++) + ", " + (s.type.empty() ? "Free" : s.type);
}

// The list from the .xmlcon's (or the .cnv's) own sensors.
std::vector<Listed> listed_sensors(const Calibration &cal) {
  std::vector<Listed> out;
  std::size_t volt = 0;
  std::transform(cal.sensors.begin(), cal.sensors.end(), std::back_inserter(out),
                 [&](const Sensor &s) {
                   return Listed{channel_comment(s, volt), s.xml};
                 });
  return out;
}

// Builds the element line by line: a start tag, one indented line for each value, an end tag. The
// id may be empty, which leaves out the SensorID attribute, but not null, since its first
// character is read. Type "TemperatureSensor" with id "58" starts as <TemperatureSensor
// SensorID="58" >.
std::vector<std::string> element_of(
    const std::string &type, const char *id,
    const std::vector<std::pair<std::string, std::string>> &values) {
  std::vector<std::string> out;
  std::string start = "<" + type;
  start += *id != '\0' ? std::string(" SensorID=\"") + id + "\" >" : std::string(">");
  out.push_back(std::move(start));
  for (const auto &[name, text] : values) {
    std::string line = "  <" + name + ">";
    line += printable(text);
    line += "</" + name + ">";
    out.push_back(std::move(line));
  }
  out.push_back("</" + type + ">");
  return out;
}

// Elements in the vendor's names: the header's KEY differs from them.
std::vector<std::pair<std::string, std::string>> renamed(
    std::vector<std::pair<std::string, std::string>> used, const std::vector<Wanted> &wanted) {
  // TA0 becomes A0, for example, and a name that matches no header key stays as it is. The inner
  // loop goes on after a match, so a new name must not equal the header key of a later entry, or
  // it would be renamed twice.
  for (auto &u : used)
    for (const Wanted &w : wanted)
      if (u.first == w.header) u.first = w.xml;
  return used;
}

using Used = std::vector<std::pair<std::string, std::string>>;

// The list from the coefficients a header gave, in the vendor's element
// names: the temperature, conductivity and pressure sensors, each under
// its sensor ID (none when empty).
std::vector<Listed> header_sensors(const std::array<const char *, 3> &ids,
                                   const std::array<Used, 3> &used) {
  // The index k ties together the comment, the type, the ID and the used values, so callers must
  // pass temperature, conductivity and pressure in that order. The comments repeat the wording of
  // channel_comment so that both sources give the same list.
  static constexpr const char *kComments[] = {"Count, Temperature", "Frequency 0, Conductivity",
                                              "Count, Pressure, Strain Gauge"};
  static constexpr const char *kTypes[] = {"TemperatureSensor", "ConductivitySensor",
                                           "PressureSensor"};
  std::vector<Listed> out;
  for (std::size_t k = 0; k < 3; ++k)
    out.push_back(Listed{kComments[k], element_of(kTypes[k], ids[k], used[k])});
  return out;
}

// A header setting that must be one of a few values, or absent.
std::optional<Error> require_setting(const HexHeader &h, const char *key, const char *wanted,
                                     const char *instrument, const char *what) {
  // An absent setting passes. Just the start of the value is compared, and only the value is
  // lowered, so the wanted text must be given in lower case: "profile" accepts "Profile" and
  // "profile mode".
  const HexHeader::Entry *e = h.find(key);
  if (e == nullptr || starts_with(lower(e->value), wanted)) return std::nullopt;
  return Error{e->line, "",
               std::string(key) + " = " + printable(e->value) + ": the " + instrument +
                   " is converted " + what};
}

// Seawater's inputs of the salinity, from what the instruments give: ITS-90
// degC and S/m.
constexpr Units kInstrumentUnits{false, false, Scale::its90, ConductivityUnit::S_m};

// The practical salinity scale is defined on IPTS-68 temperature, and the conductivity goes in as
// mS/cm, so both are converted first: 4.2914 S/m becomes 42.914 mS/cm. Pressure passes through in
// decibars.
double practical_salinity(double c_sm, double t90, double p) {
  const Units &in = kInstrumentUnits;
  return catalog::salinity_of_sample(in.conductivity_mS_cm(c_sm), in.temperature_68(t90), p);
}

// The note when the coefficients came from the .hex header.
void header_digits_note(const Coefficients &k, Face face, std::vector<std::string> &notes) {
  // Coefficients from a calibration file need no such warning.
  if (!k.from_header()) return;
  notes.push_back("calibration from the .hex header, whose coefficients have " +
                  std::to_string(k.header_digits()) +
                  " significant digits: the vendor converts with the 9 of its .xmlcon, so a "
                  "value's last digit may differ from the vendor's (about half the "
                  "conductivities by one); " +
                  spelt(face, "xmlcon") + (face == Face::python ? "" : " FILE") +
                  " (the .xmlcon, or a .cnv converted from this instrument) gives its digits");
}

// ---- SBE 19plus V2, profile mode, strain-gauge pressure ----

// Its volts: counts of a 16-bit A/D over 5 V.
constexpr double kVoltCounts = 13107.0;
constexpr double kScanSeconds = 0.25;  // 4 Hz in profile mode

class Sbe19plusV2 final : public HexConversion {
 public:
  // The order of the steps matters: the conductivity equation needs the finished temperature and
  // pressure, and the salinity needs all three. Slope and offset are applied before a value is
  // passed on, so a temperature correction also reaches conductivity and salinity.
  void convert(const std::uint32_t *w, double *out) override {
    // The conductivity word holds the frequency in 256ths of a hertz: 0x1A0480 / 256 = 6660.5.
    const double nt = w[0], F = w[1] / 256.0, np = w[2];
    const double t =
        sbe::thermistor_its90(std::log(sbe::thermistor_resistance(nt)), a_) * t_slope_ + t_offset_;
    // This gauge equation gets the pressure temperature in volts, whereas the SBE 37 below passes
    // its word undivided.
    const double p = sbe::strain_gauge_dbar(np, w[3] / kVoltCounts, gauge_);
    const double c = sbe::conductivity_sm(F, t, p, cell_) * c_slope_ + c_offset_;
    std::size_t k = 0;
    out[k++] = t;
    out[k++] = c;
    out[k++] = p;
    // v counts the enabled voltages, not the channel numbers; their words follow the four fixed
    // fields.
    for (std::size_t v = 0; v < volts_; ++v) out[k++] = w[4 + v] / kVoltCounts;
    out[k++] = nt;
    out[k++] = F;
    out[k++] = np;
    out[k++] = practical_salinity(c, t, p);
    // The flag is the last column. With two voltages the values fill out[0] to out[9], which
    // matches the ten columns the maker sets up.
    out[k] = 0.0;
  }

  // Filled in by the maker before the first scan and only read by convert. A slope of 1 and an
  // offset of 0 leave a value unchanged.
  double a_[4] = {};
  double t_slope_ = 1.0, t_offset_ = 0.0, c_slope_ = 1.0, c_offset_ = 0.0;
  sbe::ConductivityCell cell_{};
  sbe::StrainGauge gauge_{};
  std::size_t volts_ = 0;
};

// The identity alone does not tell a V2 from another 19plus, so the header must also name the
// version in one of two spellings.
bool is_19plus_v2(const HexHeader &h) {
  const std::string id = lower(h.identity);
  return (id == "sbe19plus" || id == "sbe 19plus") &&
         (h.mentions("SBE 19plus V 2.") || h.mentions("SBE 19plus V2"));
}

// Refuses unsupported settings first, then builds the layout, reads the coefficients and sets up
// the columns in the order convert writes them. Each failure returns null with error set.
std::unique_ptr<HexConversion> make_19plus_v2(const HexHeader &h, Calibration &cal,
                                              std::vector<std::string> &notes,
                                              std::optional<Error> &error) {
  const char *name = "SBE 19plus V2";
  for (const auto &[key, wanted, what] :
       {std::tuple{"mode", "profile", "in profile mode only"},
        std::tuple{"pressure sensor", "strain gauge", "with a strain-gauge pressure sensor only"},
        std::tuple{"output format", "raw hex", "from raw HEX scans only"}})
    if ((error = require_setting(h, key, wanted, name, what))) return nullptr;
  // Other sensors add their own words to a scan, which are not read yet.
  const std::initializer_list<const char *> others = {"sbe 38", "wetlabs", "optode", "sbe63",
                                                      "gas tension device"};
  // Stops at the first sensor that is switched on, whose error is then returned; a header that
  // does not list a sensor counts as without it.
  if (std::any_of(others.begin(), others.end(), [&](const char *key) {
        error = require_setting(h, key, "no", name,
                                "without the data of this sensor in its scans (not read yet)");
        return error.has_value();
      }))
    return nullptr;

  auto conv = std::make_unique<Sbe19plusV2>();
  // Two hex digits make a byte, so these fields take 22 digits, and each enabled voltage adds 4: a
  // scan with two voltages is 30 digits wide.
  conv->layout = {
      {"temperature", 6}, {"conductivity", 6}, {"pressure", 6}, {"pressure temperature", 4}};
  std::vector<int> volts;
  for (int v = 0; v < 10; ++v) {
    const HexHeader::Entry *e = h.find("ext volt " + std::to_string(v));
    // A channel the header does not list is taken as off.
    if (e == nullptr) continue;
    const std::string yes = lower(e->value);
    // Other text is refused because a wrong count of voltages would change the expected width of
    // every scan.
    if (yes != "yes" && yes != "no") {
      error = Error{
          e->line, "",
          "ext volt " + std::to_string(v) + " = " + printable(e->value) + ": expected yes or no"};
      return nullptr;
    }
    if (yes == "yes") volts.push_back(v);
  }
  // The count and the layout come from the same list, which keeps convert from reading past the
  // words of a scan.
  conv->volts_ = volts.size();
  for (const int v : volts) conv->layout.push_back({"volt " + std::to_string(v), 4});

  Coefficients k(h, cal, name, error);
  const std::vector<Wanted> t = {{"A0", "", "TA0", kNaN},      {"A1", "", "TA1", kNaN},
                                 {"A2", "", "TA2", kNaN},      {"A3", "", "TA3", kNaN},
                                 {"Slope", "", "TSLOPE", 1.0}, {"Offset", "", "TOFFSET", 0.0}};
  const std::vector<Wanted> c = {{"G", "1", "G", kNaN},         {"H", "1", "H", kNaN},
                                 {"I", "1", "I", kNaN},         {"J", "1", "J", kNaN},
                                 {"CTcor", "1", "CTCOR", kNaN}, {"CPcor", "1", "CPCOR", kNaN},
                                 {"Slope", "", "CSLOPE", 1.0},  {"Offset", "", "COFFSET", 0.0}};
  const std::vector<Wanted> p = strain_gauge_wanted("POFFSET");
  // The values come back in the order of the wanted list and are used by position below. The used
  // names are taken after each sensor's own get because each set goes into a separate element of
  // the sensor list.
  const auto tv = k.get(kTemperature, t);
  const auto tu = k.take_used();
  const auto cv = k.get(kConductivity, c);
  const auto cu = k.take_used();
  const auto pv = k.get(kPressure, p);
  const auto pu = k.take_used();
  // One check covers the three reads, and it must come before the vectors are indexed.
  if (error) return nullptr;
  if (!k.from_header())
    for (const Sensor &s : cal.sensors)
      if (s.type == kConductivity.xml_type)
        if (const Coefficient *g = s.find("UseG_J"); g != nullptr && g->text != "1") {
          error = Error{g->line, "",
                        "UseG_J = " + printable(g->text) +
                            ": only the G, H, I, J conductivity equation is converted",
                        cal.file};
          return nullptr;
        }
  // Positions follow the wanted lists: A0 to A3, slope and offset for temperature; G, H, I, J,
  // CTcor, CPcor, slope and offset for conductivity. A name inserted in a list shifts the indices
  // here.
  std::copy(tv.begin(), tv.begin() + 4, conv->a_);
  conv->t_slope_ = tv[4];
  conv->t_offset_ = tv[5];
  conv->cell_ = sbe::ConductivityCell{cv[0], cv[1], cv[2], cv[3], cv[4], cv[5]};
  conv->c_slope_ = cv[6];
  conv->c_offset_ = cv[7];
  conv->gauge_ = strain_gauge(pv);

  conv->columns = {column("tv290C", "ITS-90, deg C", "Temperature", Print::fixed, 4),
                   column("c0S/m", "S/m", "Conductivity", Print::fixed, 6),
                   column("prdM", "db", "Pressure, Strain Gauge", Print::fixed, 3)};
  // The voltages by their place among those enabled, as the vendor's
  // sensor list numbers its A/D channels.
  for (std::size_t v = 0; v < volts.size(); ++v) {
    // With ext volt 0 and 3 enabled the columns are v0 and v1, while the layout calls the same
    // fields "volt 0" and "volt 3".
    const std::string n = std::to_string(v);
    Column col = column(("v" + n).c_str(), "", ("Voltage " + n).c_str(), Print::fixed, 4);
    conv->columns.push_back(col);
  }
  // f0 and f2 carry the raw temperature and pressure counts, printed as integers; f1 is the
  // conductivity frequency after the division by 256.
  for (const Column &col :
       {column("f0", "", "Frequency 0", Print::integer, 0),
        column("f1", "", "Frequency 1", Print::fixed, 3),
        column("f2", "", "Frequency 2", Print::integer, 0),
        column("sal00", "PSU", "Salinity, Practical", Print::fixed, 4), flag_column()})
    conv->columns.push_back(col);

  long avg = 1;
  if (const HexHeader::Entry *e = h.find("number of scans to average")) {
    double n = 0.0;
    // Written as a negated range so that a NaN, which fails both comparisons, is refused too. The
    // upper bound also keeps the cast to long in range.
    if (parse_number(e->value, n) || !(n >= 1.0 && n <= 1e6) || n != std::floor(n)) {
      error = Error{
          e->line, "",
          "number of scans to average = " + printable(e->value) + ": not a whole number of scans"};
      return nullptr;
    }
    avg = static_cast<long>(n);
  }
  // Averaging stretches the time between scans: 4 scans averaged at 0.25 s give one every second.
  conv->header.seconds = kScanSeconds * static_cast<double>(avg);
  conv->header.interval = "seconds: ";
  append_number(conv->header.interval, conv->header.seconds, 0);
  if (!h.cast_time.empty()) {
    conv->header.start_time = h.cast_time + " [Instrument's time stamp, header]";
  }

  // The sensor list of the output, in the vendor's sensor IDs.
  // The sensor list of the output, under the vendor's sensor IDs.
  set_sensor_list(
      cal, k.from_header()
               ? header_sensors({"58", "3", "46"}, {renamed(tu, t), renamed(cu, c), renamed(pu, p)})
               : listed_sensors(cal));
  header_digits_note(k, h.face, notes);
  return conv;
}

// ---- SBE 37 MicroCAT, with pressure ----

// Its clock counts seconds from 2000-01-01 00:00:00 UTC.
constexpr long long kEpoch2000 = 946684800;

// Unlike the 19plus conversion it keeps state between scans: restart must see the first scan of a
// pass before convert is called, or elapsed time would be measured from an older start.
class Sbe37 final : public HexConversion {
 public:
  void convert(const std::uint32_t *w, double *out) override {
    // The logarithm is taken of the word itself, without the step from counts to resistance that
    // the 19plus needs.
    const double t =
        sbe::thermistor_its90(std::log(static_cast<double>(w[0])), a_) * t_slope_ + t_offset_;
    const double p = sbe::strain_gauge_dbar(w[2], w[3], gauge_);
    // The frequency is corrected with the temperature of the same scan, so t has to be ready
    // before F, and F before the conductivity.
    const double F = sbe::wide_band_frequency(w[1] / 256.0, t, wbotc_);
    const double c = sbe::conductivity_sm(F, t, p, cell_) * c_slope_ + c_offset_;
    out[0] = t;
    out[1] = c;
    out[2] = p;
    // Both clock readings become doubles before the subtraction, so a clock that steps back gives
    // a negative time: from 100 to 98 is -2, where unsigned arithmetic would wrap to 4294967294.
    out[3] = static_cast<double>(w[4]) - static_cast<double>(first_);
    out[4] = practical_salinity(c, t, p);
    out[5] = 0.0;
  }

  void restart(const std::uint32_t *w) override {
    first_ = w[4];
    std::string iso;
    // The sum is made in 64 bits because the epoch plus a large clock reading does not fit in 32.
    const std::string when = vendor_time(kEpoch2000 + static_cast<long long>(first_), iso);
    header.start_time = when + " [Instrument's time stamp, first data scan]";
    header.start_iso = iso;
  }

  double a_[4] = {};
  double t_slope_ = 1.0, t_offset_ = 0.0, c_slope_ = 1.0, c_offset_ = 0.0, wbotc_ = 0.0;
  sbe::ConductivityCell cell_{};
  sbe::StrainGauge gauge_{};
  std::uint32_t first_ = 0;
};

// Either source is enough: an identity such as "SBE37SM", or the DeviceType attribute in the
// header's XML.
bool is_sbe37(const HexHeader &h) {
  const std::string id = lower(h.identity);
  return id == "sbe37" || id == "sbe 37" || starts_with(id, "sbe37") ||
         h.mentions("DeviceType='SBE37");
}

// Follows the same course as the 19plus maker, except that the coefficients may come from XML
// inside the header. A calibration that was passed in takes precedence over that XML.
std::unique_ptr<HexConversion> make_sbe37(const HexHeader &h, Calibration &cal,
                                          std::vector<std::string> &notes,
                                          std::optional<Error> &error) {
  const char *name = "SBE 37";
  if ((error = require_setting(h, "output format", "raw hex", name, "from raw HEX scans only")))
    return nullptr;
  // Declared before the Coefficients object made from it, so it is still alive for as long as that
  // object is used.
  Calibration from_header;
  const Calibration *use = &cal;
  if (cal.empty()) {
    // Tells a header without calibration XML from one whose XML cannot be read: the second returns
    // the parser's own error, the first asks for a calibration file.
    bool found = false;
    if ((error = parse_header_xml(h.lines, h.first_line, from_header, found))) return nullptr;
    if (!found) {
      error = Error{0, "",
                    "the header has no <CalibrationCoefficients>: give the calibration with " +
                        spelt(h.face, "xmlcon")};
      return nullptr;
    }
    use = &from_header;
  }
  Coefficients k(h, *use, name, error);
  // SLOPE and OFFSET appear here and in the conductivity list, so just the sensor kind given to
  // k.get tells them apart.
  const std::vector<Wanted> t = {{"A0", "", "A0", kNaN},      {"A1", "", "A1", kNaN},
                                 {"A2", "", "A2", kNaN},      {"A3", "", "A3", kNaN},
                                 {"Slope", "", "SLOPE", 1.0}, {"Offset", "", "OFFSET", 0.0}};
  // WBOTC stands before the slope, so slope and offset are cv[7] and cv[8] here, not cv[6] and
  // cv[7] as in the 19plus.
  const std::vector<Wanted> c = {
      {"G", "1", "G", kNaN},         {"H", "1", "H", kNaN},        {"I", "1", "I", kNaN},
      {"J", "1", "J", kNaN},         {"CTcor", "1", "TCOR", kNaN}, {"CPcor", "1", "PCOR", kNaN},
      {"WBOTC", "1", "WBOTC", kNaN}, {"Slope", "", "SLOPE", 1.0},  {"Offset", "", "OFFSET", 0.0}};
  const std::vector<Wanted> p = strain_gauge_wanted("POFFSET");
  const auto tv = k.get(k37Temperature, t);
  const auto tu = k.take_used();
  const auto cv = k.get(k37Conductivity, c);
  const auto cu = k.take_used();
  const auto pv = k.get(k37Pressure, p);
  const auto pu = k.take_used();
  if (error) return nullptr;

  auto conv = std::make_unique<Sbe37>();
  // A scan is 30 digits wide; the 8 digits of the time fill a whole 32-bit word.
  conv->layout = {{"temperature", 6},
                  {"conductivity", 6},
                  {"pressure", 6},
                  {"pressure temperature", 4},
                  {"time", 8}};
  std::copy(tv.begin(), tv.begin() + 4, conv->a_);
  conv->t_slope_ = tv[4];
  conv->t_offset_ = tv[5];
  conv->cell_ = sbe::ConductivityCell{cv[0], cv[1], cv[2], cv[3], cv[4], cv[5]};
  conv->wbotc_ = cv[6];
  conv->c_slope_ = cv[7];
  conv->c_offset_ = cv[8];
  conv->gauge_ = strain_gauge(pv);
  conv->columns = {column("tv290C", "ITS-90, deg C", "Temperature", Print::fixed, 4),
                   column("cond0S/m", "S/m", "Conductivity", Print::fixed, 6),
                   column("prdM", "db", "Pressure, Strain Gauge", Print::fixed, 3),
                   column("timeS", "seconds", "Time, Elapsed", Print::fixed, 3),
                   column("sal00", "PSU", "Salinity, Practical", Print::fixed, 4),
                   flag_column()};

  // The list is stored in cal even when the coefficients came from the local from_header, because
  // cal is what the caller keeps. The IDs are empty, so these elements carry no SensorID.
  set_sensor_list(
      cal, k.from_header()
               ? header_sensors({"", "", ""}, {renamed(tu, t), renamed(cu, c), renamed(pu, p)})
               : listed_sensors(*use));
  header_digits_note(k, h.face, notes);
  return conv;
}

}  // namespace

namespace {

// A serial number as a word to compare: trimmed, in lower case, without
// leading zeros; empty when it states nothing (blank, or several words).
std::string serial_key(std::string_view text) {
  // "006130" gives "6130" and "not assigned" gives an empty key. A number of zeros alone becomes
  // "0", so it still counts as a statement.
  const std::string_view t = trim(text);
  if (t.empty() || t.find_first_of(" \t") != std::string_view::npos) return "";
  std::string key = lower(t);
  const std::size_t digit = key.find_first_not_of('0');
  return digit == std::string::npos ? "0" : key.substr(digit);
}

// The instrument's own serial number: the word after "SERIAL NO." in the
// header (an SBE 19plus's "* SBE 19plus V 2.5.2  SERIAL NO. 6130 ...").
std::string instrument_serial(const HexHeader &h) {
  // A line with the phrase but no word after it is passed over and the search goes on. The 10 is
  // the length of "serial no.".
  for (const std::string &line : h.lines) {
    const std::string l = lower(line);
    const std::size_t at = l.find("serial no.");
    if (at == std::string::npos) continue;
    std::vector<std::string_view> words;
    split_blank(std::string_view(line).substr(at + 10), words);
    if (!words.empty()) return serial_key(words[0]);
  }
  return "";
}

}  // namespace

std::vector<SerialMismatch> serial_mismatches(const HexHeader &h, const Calibration &cal) {
  std::vector<SerialMismatch> out;
  // Other origins have no separate file that could contradict the header.
  if (cal.origin != Calibration::Origin::xmlcon && cal.origin != Calibration::Origin::cnv)
    return out;
  struct Stated {
    const char *sensor;
    const char *type;
    std::initializer_list<const char *> keys;
  };
  const Stated stated[] = {
      {"temperature", "TemperatureSensor", {"temperature sn", "temperature s/n"}},
      {"conductivity", "ConductivitySensor", {"conductivity sn", "conductivity s/n"}},
      {"pressure", "PressureSensor", {"pressure sn", "pressure s/n"}},
  };
  const std::string instrument = instrument_serial(h);
  for (const Stated &s : stated) {
    const HexHeader::Entry *e = nullptr;
    // The first spelling found is used, even if its value turns out to state nothing.
    for (const char *key : s.keys)
      if (e == nullptr) e = h.find(key);
    if (e == nullptr || serial_key(e->value).empty()) continue;
    const auto sensor = std::find_if(cal.sensors.begin(), cal.sensors.end(),
                                     [&](const Sensor &x) { return x.type == s.type; });
    // A missing sensor, or one without a serial number, is no contradiction.
    if (sensor == cal.sensors.end()) continue;
    const Coefficient *serial = sensor->find("SerialNumber");
    if (serial == nullptr) continue;
    const std::string theirs = serial_key(serial->text);
    if (theirs.empty() || theirs == serial_key(e->value)) continue;
    // An empty instrument number cannot match by accident, because theirs is known to be non-empty
    // here.
    if (std::string_view(s.type) == "PressureSensor" && theirs == instrument) continue;
    // Reports both numbers as written rather than as compared, so leading zeros and case remain
    // visible to the user.
    out.push_back(SerialMismatch{s.sensor, printable(e->name) + " = " + printable(e->value),
                                 e->line, printable(serial->text), serial->line});
  }
  return out;
}

// The table is built on the first call and lives until the program ends, so references to its
// entries stay valid. A new instrument needs a recogniser and a maker here, and its place decides
// when it is tried.
const std::vector<Instrument> &instruments() {
  static const std::vector<Instrument> table{
      {"SBE 19plus V2", "profile mode, strain-gauge pressure", is_19plus_v2, make_19plus_v2},
      {"SBE 37", "MicroCAT with strain-gauge pressure", is_sbe37, make_sbe37},
      {"SBE 911plus", "from its .xmlcon", parts::is_911plus, parts::make_911plus},
  };
  return table;
}

std::string instrument_names() {
  std::string out;
  const auto &all = instruments();
  // The separator goes before each name: none for the first, " and " for the last, a comma
  // otherwise. Three entries read as "A (...), B (...) and C (...)".
  for (std::size_t i = 0; i < all.size(); ++i)
    out += std::string(i == 0                ? ""
                       : i + 1 == all.size() ? " and "
                                             : ", ") +
           all[i].name + " (" + all[i].supported + ")";
  return out;
}

}  // namespace seawater::cast
