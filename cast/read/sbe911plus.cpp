// The SBE 911plus CTD: Seasave writes its .hex from the deck unit (SBE
// 11plus) a scan a line, 24 scans a second, with no coefficients in its
// header. Its .xmlcon gives them, sensor by channel, and the settings that
// shape each scan: which words the deck unit suppressed, what it or
// Seasave appended. A scan is, in hex digits: the frequencies F0..F4 (6
// each; Hz = word/256), the A/D voltages 0-7 (3 each, two to a 3-byte
// word), the surface PAR word (6: 3 unused, then 3), the NMEA position
// (latitude 6, longitude 6, their signs 2), the Digiquartz's temperature
// compensation word (3), 4 status bits (1) and a modulo count (2).
#include <array>
#include <charconv>
#include <cstdio>
#include <iterator>
#include <numeric>

#include "instrument_parts.hpp"
#include "sensors.hpp"

namespace seawater::cast::parts {

namespace {

constexpr const char *kName = "SBE 911plus";
constexpr double kScanRate = 24.0;         // scans a second, before the deck unit averages
constexpr std::uint32_t kMeanScans = 720;  // the pressure compensation's 30 s at 24 Hz
constexpr std::size_t kFrequencies = 5;
constexpr std::size_t kVolts = 8;
// An unsuppressed configuration's channels: the frequencies, the volts, and
// the two halves of the surface PAR word.
constexpr std::size_t kAllChannels = kFrequencies + kVolts + 2;
// Roles run 0-4 for the frequencies, 5-12 for the volts, 13 for the unused half of the surface PAR
// word and 14 for its value. The code below indexes by these roles, whatever a configuration
// suppresses.
constexpr std::size_t kSparUnused = kFrequencies + kVolts;  // its first 12 bits
constexpr std::size_t kSpar = kSparUnused + 1;

// ---- The .xmlcon's settings that shape a scan ----

// One of the <Instrument>'s settings, a whole number: the values whose
// layout is read, what the message says of others, and its value when the
// file has none (-1: it must be there).
struct Setting {
  const char *name;
  long lo, hi;
  const char *what;
  // A negative value makes the setting compulsory. Zero is given only where zero is also a value
  // within lo..hi, because read_settings stores it without a range check.
  long absent;
};

// The rows stand in the order of SettingIndex, which is how read_settings and make_911plus address
// them. The assertion below compares only the counts, so two rows swapped here would still build
// and give each setting the other's limits. A layout that isn't read is kept out by a range of 0
// to 0.
constexpr Setting kSettings[] = {
    {"FrequencyChannelsSuppressed", 0, 2,
     "with at most 2 frequency channels suppressed (its pressure is frequency 2)", -1},
    {"VoltageWordsSuppressed", 0, 4, "with 0 to 4 of its 4 voltage words suppressed", -1},
    {"DeckUnitVersion", 0, 0,
     "from an SBE 11plus deck unit of firmware 5.0 or later (0) only: the scans of others are not "
     "read yet",
     0},
    {"ScansToAverage", 1, 720,
     "with 1 to 720 scans averaged, a number that divides 720 (the 30 s of the pressure's mean)",
     -1},
    {"SurfaceParVoltageAdded", 0, 1, "with 0 or 1", -1},
    {"ScanTimeAdded", 0, 0, "without a scan time in its scans (its layout is not read yet)", 0},
    {"NmeaPositionDataAdded", 0, 1, "with 0 or 1", -1},
    {"NmeaDepthDataAdded", 0, 0, "without NMEA depth in its scans (its layout is not read yet)", 0},
    {"NmeaTimeAdded", 0, 0, "without NMEA time in its scans (its layout is not read yet)", 0},
    {"NmeaDeviceConnectedToPC", 0, 1, "with 0 or 1", 0},
};
enum SettingIndex : std::size_t {
  kFrequenciesSuppressed,
  kVoltWordsSuppressed,
  kDeckUnit,
  kScansToAverage,
  kSparAdded,
  kScanTime,
  kPositionAdded,
  kDepthAdded,
  kTimeAdded,
  kDeviceOnPc,
  kSettingCount
};
static_assert(std::size(kSettings) == kSettingCount);

// Fills out[k] for each row of kSettings, matching names without regard to case, and stops at the
// first setting it refuses. After success the values are within their ranges, and make_911plus
// relies on that: it subtracts the suppressed channels from unsigned counts and divides by
// ScansToAverage.
std::optional<Error> read_settings(const Calibration &cal, std::array<long, kSettingCount> &out) {
  for (std::size_t k = 0; k < kSettingCount; ++k) {
    const Setting &s = kSettings[k];
    const auto c =
        std::find_if(cal.settings.begin(), cal.settings.end(),
                     [&](const Coefficient &x) { return lower(x.name) == lower(s.name); });
    if (c == cal.settings.end()) {
      if (s.absent < 0)
        return Error{0, "",
                     std::string("the <Instrument> has no <") + s.name + ">: it shapes the " +
                         kName + "'s scans",
                     cal.file};
      out[k] = s.absent;
      continue;
    }
    double v = 0.0;
    // The comparison with floor also turns away NaN, and the bound of 1e9 turns away infinity and
    // keeps the cast to long within range.
    if (parse_number(c->text, v) || v != std::floor(v) || std::fabs(v) > 1e9)
      return Error{c->line, "",
                   std::string(s.name) + " = " + printable(c->text) + ": not a whole number",
                   cal.file};
    out[k] = static_cast<long>(v);
    // The range test comes first, so that the remainder is not taken by zero. ScansToAverage = 7
    // is in range but refused, as 720 % 7 is 6: the 30 s window would not be a whole number of
    // averaged scans.
    if (out[k] < s.lo || out[k] > s.hi ||
        (k == kScansToAverage && kMeanScans % static_cast<std::uint32_t>(out[k]) != 0))
      return Error{c->line, "",
                   std::string(s.name) + " = " + printable(c->text) + ": the " + kName +
                       " is converted " + s.what,
                   cal.file};
  }
  // A position Seasave takes from the computer's own NMEA device may be
  // appended otherwise than the deck unit's.
  if (out[kPositionAdded] == 1 && out[kDeviceOnPc] == 1) {
    // The search must succeed: an absent setting was given 0 above, so a value of 1 can only have
    // come from an entry in the file. It is repeated here to get that entry's line for the
    // message.
    const auto c = std::find_if(cal.settings.begin(), cal.settings.end(), [](const Coefficient &x) {
      return lower(x.name) == "nmeadeviceconnectedtopc";
    });
    return Error{c->line, "",
                 "NmeaDeviceConnectedToPC = 1 with NmeaPositionDataAdded = 1: the " +
                     std::string(kName) +
                     " is converted with the position the deck unit appends only (the layout of "
                     "one from the computer's NMEA device is not read yet)",
                 cal.file};
  }
  return std::nullopt;
}

// ---- What each channel's sensor is ----

// A channel's role in an unsuppressed configuration, from its index 0-14.
std::string channel_role(std::size_t r) {
  // Role 3 gives "Frequency 3" and role 7 gives "A/D voltage 2". Both halves of the surface PAR
  // word, 13 and 14, give "SPAR voltage".
  if (r < kFrequencies) return "Frequency " + std::to_string(r);
  if (r < kSparUnused) return "A/D voltage " + std::to_string(r - kFrequencies);
  return "SPAR voltage";
}

// A sensor element with no type counts as unused as well, so callers need only this one test
// before they give a channel a column or report it as wrong.
bool not_in_use(const Sensor &s) { return s.type.empty() || s.type == "NotInUse"; }

// What the vendor's sensor list says a sensor is.
std::string sensor_comment(const Sensor &s) {
  // An unused channel is "Free" when its Free entry is absent or reads 1, and "Unavailable" with
  // any other text.
  if (not_in_use(s)) {
    const Coefficient *free = s.find("Free");
    return free == nullptr || free->text == "1" ? "Free" : "Unavailable";
  }
  static const std::pair<const char *, const char *> kKnown[] = {
      {"TemperatureSensor", "Temperature"},
      {"ConductivitySensor", "Conductivity"},
      {"AltimeterSensor", "Altimeter"},
      {"TransChelseaSeatechWetlabCStarSensor", "Transmissometer, Chelsea/Seatech"},
      {"PAR_BiosphericalLicorChelseaSensor", "PAR/Irradiance, Biospherical/Licor"},
      {"FluoroWetlabCDOM_Sensor", "Fluorometer, WET Labs ECO CDOM"},
      {"SPAR_Sensor", "SPAR/Surface Irradiance"}};
  // These two need the SensorID as well as the type, so they are tested before the table. With
  // another ID, or a type the table lacks, the type's own name is returned.
  if (s.type == "PressureSensor" && s.id == "45") return "Pressure, Digiquartz with TC";
  if (s.type == "OxygenSensor" && s.id == "38") return "Oxygen, SBE 43";
  for (const auto &[type, comment] : kKnown)
    if (s.type == type) return comment;
  return s.type;
}

// The auxiliary sensors on the A/D channels whose equation is converted,
// with the column the vendor gives each.
enum class AuxKind : unsigned char { altimeter, cdom, transmissometer, par };

// One row holds all that make_911plus needs to convert a voltage: the type to match, the column to
// write and the coefficients to fetch. The order of the coefficients is a contract with
// Sbe911plus::auxiliary, which reads them by position. Unused places at the end of the array are
// null, and needed() skips them.
struct AuxType {
  const char *type;
  const char *what;  // for messages
  const char *name, *unit, *description;
  std::array<const char *, 5> coefficients;  // in the order its equation takes them
  int decimals;
  Print print;
  AuxKind kind;
};

// clang-format off
const AuxType kAuxTypes[] = {
    {"AltimeterSensor", "altimeter", "altM", "m", "Altimeter",
     {"ScaleFactor", "Offset"}, 2, Print::fixed, AuxKind::altimeter},
    {"FluoroWetlabCDOM_Sensor", "CDOM fluorometer", "wetCDOM", "mg/m^3",
     "Fluorescence, WET Labs CDOM", {"ScaleFactor", "Vblank"}, 4, Print::fixed, AuxKind::cdom},
    {"TransChelseaSeatechWetlabCStarSensor", "transmissometer", "bat", "1/m",
     "Beam Attenuation, Chelsea/Seatech", {"M", "B", "PathLength"}, 4, Print::fixed,
     AuxKind::transmissometer},
    {"PAR_BiosphericalLicorChelseaSensor", "PAR sensor", "par", "",
     "PAR/Irradiance, Biospherical/Licor",
     {"M", "B", "CalibrationConstant", "Multiplier", "Offset"}, 4, Print::exponent, AuxKind::par},
};
// clang-format on

// ---- The conversion ----

class Sbe911plus final : public HexConversion {
 public:
  // What an output column is.
  enum class What : unsigned char {
    t0,
    t1,
    c0,
    c1,
    pressure,
    volt,
    aux,
    latitude,
    longitude,
    scan,
    time,
    pumps,
    flag
  };
  struct Output {
    What what;
    // For an auxiliary sensor this is an index into aux_, not the voltage's number. The two differ
    // as soon as a channel before it is unused or has no equation. The other kinds of column leave
    // it 0.
    std::size_t k;  // the volt, or the auxiliary sensor
  };
  struct Aux {
    AuxKind kind;
    std::size_t volt;
    double c[5];
  };

  // Turns one scan, its fields in the order of the layout, into one row, its values in the order
  // of outputs_. Scans must come in order, with restart called before the first, because the
  // pressure's mean, the modulo check and the scan count carry over from row to row. Pressure is
  // worked out first, then temperature, as the conductivity equation takes both.
  void convert(const std::uint32_t *w, double *out) override {
    // The compensation word's mean over the last 30 s, this scan's included.
    const std::uint32_t n = w[ntc_];
    // sum_ stays equal to the sum of the ring: the new word goes in and the oldest, at at_, comes
    // out and is overwritten. The sum is of whole numbers, so no rounding error builds up over a
    // long cast. Adding before subtracting keeps the unsigned sum from passing below zero.
    sum_ += n;
    sum_ -= ring_[at_];
    ring_[at_] = n;
    if (++at_ == ring_.size()) at_ = 0;
    const double mean = static_cast<double>(sum_) / static_cast<double>(ring_.size());
    const double p = sbe::digiquartz_dbar(w[f_[2]] / 256.0, mean, quartz_);

    double t[2] = {0.0, 0.0}, c[2] = {0.0, 0.0};
    for (std::size_t s = 0; s < sensors_; ++s) {
      // Sensor pair s has its temperature on frequency 3s and its conductivity on 3s + 1: F0 and
      // F1 for the primary, F3 and F4 for the secondary. F2 between them is the pressure.
      const double F = w[f_[3 * s]] / 256.0;
      const sbe::LimitedTemperature lt = sbe::sbe3_limits(
          F, sbe::sbe3_its90(F, temp_[s].f0, temp_[s].g) * temp_[s].slope + temp_[s].offset);
      // The limits are applied after slope and offset and give two temperatures: one for the
      // column, the other for the conductivity equation below. Exchanging them would alter the
      // conductivity wherever the two differ.
      t[s] = lt.printed;
      if (cond_[s].present)
        c[s] = sbe::sbe4_conductivity_sm(w[f_[3 * s + 1]] / 256.0, lt.used, p, cond_[s].cell) *
                   cond_[s].slope +
               cond_[s].offset;
    }
    double volts[kVolts];
    // Suppressed voltages have no field in the scan and get a placeholder of 0. It reaches no
    // column, since make_911plus adds volt and auxiliary columns only for voltages that are in the
    // layout.
    for (std::size_t v = 0; v < kVolts; ++v)
      volts[v] = volt_field_[v] == kNone ? 0.0 : sbe::deck_unit_volts(w[volt_field_[v]]);

    const std::uint32_t modulo = w[modulo_];
    // The count is 8 bits and wraps from 255 to 0, hence the masks. With 254 last and 3 now, (3 -
    // 254 - 1) & 0xFF = 4 scans are lost: 255, 0, 1 and 2. The first row has no scan before it to
    // compare with, so it is not tested.
    if (rows_ > 0 && modulo != ((last_modulo_ + 1) & 0xFFu)) {
      lost_ += (modulo - last_modulo_ - 1) & 0xFFu;
      // rows_ has not yet been raised for this scan, so it is the scan number of the last row
      // before the jump, as the note in end_notes words it.
      if (gaps_++ == 0) first_gap_ = rows_;
    }
    last_modulo_ = modulo;
    // Raised before the columns are written: the first row is scan 1, and its time is (1 - 1) /
    // rate_ = 0 s.
    ++rows_;

    for (std::size_t k = 0; k < outputs_.size(); ++k) {
      const Output &o = outputs_[k];
      double x = 0.0;
      switch (o.what) {
        case What::t0:
          x = t[0];
          break;
        case What::t1:
          x = t[1];
          break;
        case What::c0:
          x = c[0];
          break;
        case What::c1:
          x = c[1];
          break;
        case What::pressure:
          x = p;
          break;
        case What::volt:
          x = volts[o.k];
          break;
        case What::aux:
          x = auxiliary(aux_[o.k], volts[aux_[o.k].volt]);
          break;
        case What::latitude:
          // The word holds the size of the angle in units of 1/50000 degree, and the sign is kept
          // apart in the signs field: bit 0x80 for latitude, 0x40 for longitude. A latitude word
          // of 2250000 is 45 degrees, or -45 with 0x80 set.
          x = (w[sign_] & 0x80u ? -1.0 : 1.0) * (w[lat_] / 50000.0);
          break;
        case What::longitude:
          x = (w[sign_] & 0x40u ? -1.0 : 1.0) * (w[lon_] / 50000.0);
          break;
        case What::scan:
          x = static_cast<double>(rows_);
          break;
        case What::time:
          x = static_cast<double>(rows_ - 1) / rate_;
          break;
        case What::pumps:
          // Only the lowest of the four status bits is used, giving 1 or 0.
          x = w[status_] & 1u;
          break;
        case What::flag:
          x = 0.0;
          break;
      }
      // No number (a zero coefficient, such as a path length of 0): the
      // bad value.
      out[k] = std::isfinite(x) ? x : kNaN;
    }
  }

  // Starts a cast afresh from its first scan. last_modulo_ needs no reset, because convert does
  // not look at it while rows_ is 0.
  void restart(const std::uint32_t *w) override {
    // Before the cast the window holds the first scan's word.
    ring_.assign(ring_.size(), w[ntc_]);
    // The sum must match the ring just filled. With a first word of 2500 and 720 places it is
    // 1800000. Convert then puts in the same word and takes one out, so the first row's mean is
    // exactly 2500.
    sum_ = static_cast<std::uint64_t>(w[ntc_]) * ring_.size();
    at_ = 0;
    rows_ = 0;
    lost_ = 0;
    gaps_ = 0;
    first_gap_ = 0;
  }

  // Adds its note only when convert saw the modulo count jump, so a cast without gaps gets none.
  void end_notes(std::vector<std::string> &notes) const override {
    if (lost_ == 0) return;
    notes.push_back("the deck unit lost " + std::to_string(lost_) +
                    (lost_ == 1 ? " scan" : " scans") + " (the modulo count jumps " +
                    std::to_string(gaps_) + (gaps_ == 1 ? " time" : " times") +
                    ", first after scan " + std::to_string(first_gap_) +
                    "): as the vendor's Data Conversion, no row stands for them, so scan and "
                    "timeS count the rows");
  }

  // Passes the coefficients by position, in the order their row of kAuxTypes lists them. A kind
  // with fewer than five leaves the rest of c at zero, and its case does not read them.
  static double auxiliary(const Aux &a, double v) {
    switch (a.kind) {
      case AuxKind::altimeter:
        return sbe::altimeter_m(v, a.c[0], a.c[1]);
      case AuxKind::cdom:
        return sbe::cdom_fluorescence(v, a.c[0], a.c[1]);
      case AuxKind::transmissometer:
        return sbe::beam_attenuation(v, a.c[0], a.c[1], a.c[2]);
      case AuxKind::par:
        return sbe::par_irradiance(v, a.c[0], a.c[1], a.c[2], a.c[3], a.c[4]);
    }
    return kNaN;
  }

  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  // The fields of the layout.
  std::size_t f_[kFrequencies] = {kNone, kNone, kNone, kNone, kNone};
  // By the voltage's own number, its place in the scan's layout, with kNone for one that is
  // suppressed. f_ does the same for the frequencies.
  std::size_t volt_field_[kVolts] = {kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone};
  std::size_t lat_ = kNone, lon_ = kNone, sign_ = kNone, ntc_ = kNone, status_ = kNone,
              modulo_ = kNone;

  struct Temperature {
    double g[4], f0, slope, offset;
  };
  struct Conductivity {
    // False for a secondary temperature with no conductivity beside it. Convert then leaves that
    // conductivity at 0, and make_911plus gives it no column.
    bool present;
    sbe::ConductivityCell cell;
    double slope, offset;
  };
  std::size_t sensors_ = 1;  // 2 with the secondary temperature
  Temperature temp_[2] = {};
  Conductivity cond_[2] = {};
  sbe::Digiquartz quartz_{};
  std::vector<Aux> aux_;
  std::vector<Output> outputs_;
  double rate_ = kScanRate;  // rows a second

  // The compensation words of the last 30 s. Its length is set once, in make_911plus, and restart
  // refills it without changing that length. sum_ is the total of its words and at_ the place of
  // the oldest, the next to be replaced.
  std::vector<std::uint32_t> ring_;
  std::uint64_t sum_ = 0;
  std::size_t at_ = 0;
  long rows_ = 0;
  std::uint32_t last_modulo_ = 0;
  long lost_ = 0, gaps_ = 0, first_gap_ = 0;
};

// The header's "NMEA UTC (Time) = Jul 11 2012  14:25:43": the vendor's
// form, with single blanks, and ISO 8601 (the same text when it does not
// read as a date).
void nmea_start(const HexHeader &h, ConversionHeader &out) {
  const HexHeader::Entry *e = h.find("nmea utc (time)");
  if (e == nullptr) return;
  std::vector<std::string_view> words;
  split_blank(e->value, words);
  std::string text;
  for (const std::string_view w : words) text += (text.empty() ? "" : " ") + std::string(w);
  if (text.empty()) return;
  out.start_time = text + " [NMEA time, header]";
  out.start_iso = text;
  static constexpr const char *kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                            "jul", "aug", "sep", "oct", "nov", "dec"};
  if (words.size() != 4) return;
  const auto *const month = std::find(std::begin(kMonths), std::end(kMonths), lower(words[0]));
  // A whole number of the whole text, within [lo, hi].
  const auto whole = [](std::string_view t, int lo, int hi, int &out) {
    // The conversion must use up the text, so "14x" fails although it begins with a number.
    const auto r = std::from_chars(t.data(), t.data() + t.size(), out);
    return r.ec == std::errc{} && r.ptr == t.data() + t.size() && out >= lo && out <= hi;
  };
  const std::string_view clock = words[3];
  int day = 0, year = 0, hh = 0, mm = 0, ss = 0;
  // The length and colons of the clock are tested before it is cut into pieces, which keeps the
  // offsets within the text. Seconds may be 60, for a leap second.
  if (month == std::end(kMonths) || !whole(words[1], 1, 31, day) ||
      !whole(words[2], 1900, 9999, year) || clock.size() != 8 || clock[2] != ':' ||
      clock[5] != ':' || !whole(clock.substr(0, 2), 0, 23, hh) ||
      !whole(clock.substr(3, 2), 0, 59, mm) || !whole(clock.substr(6, 2), 0, 60, ss))
    return;
  char iso[64];
  std::snprintf(iso, sizeof iso, "%04d-%02d-%02dT%02d:%02d:%02d", year,
                static_cast<int>(month - std::begin(kMonths)) + 1, day, hh, mm, ss);
  out.start_iso = iso;
}

// Coefficients of these names, all needed, from no group (a null name ends
// the list).
template <class Names>
std::vector<Wanted> needed(const Names &names) {
  // NaN as the default marks a coefficient with no fallback. Compare the slopes and offsets in
  // make_911plus, which default to 1 and 0.
  std::vector<Wanted> w;
  for (const char *n : names)
    if (n != nullptr) w.push_back(Wanted{n, "", "", kNaN});
  return w;
}

// A setting whose text is not that wanted (UseG_J = 1), when present.
std::optional<Error> require_value(const Sensor &s, const char *name, const char *wanted,
                                   const std::string &what, const std::string &file) {
  // An absent entry is accepted: the setting is refused only when the file says something else.
  // The comparison is of text, so "1.0" does not pass for "1".
  const Coefficient *c = s.find(name);
  if (c == nullptr || c->text == wanted) return std::nullopt;
  return Error{c->line, "", std::string(name) + " = " + printable(c->text) + ": " + what, file};
}

}  // namespace

// The whole identity must match, apart from case. A longer name that merely begins with "SBE 9" is
// not taken.
bool is_911plus(const HexHeader &h) {
  const std::string id = lower(h.identity);
  return id == "sbe 9" || id == "sbe9";
}

// Builds the converter in steps that each rely on the one before: the settings give the layout and
// channels, the channels tie the sensors to roles, and the sensors give the coefficients and
// columns. On refusal it returns null with error set. It also adds to notes what is not converted,
// and hands the sensor list to set_sensor_list.
std::unique_ptr<HexConversion> make_911plus(const HexHeader &h, Calibration &cal,
                                            std::vector<std::string> &notes,
                                            std::optional<Error> &error) {
  if (cal.origin == Calibration::Origin::none) {
    error = Error{h.first_line, "",
                  "the SBE 911plus's .hex header has no coefficients: give its .xmlcon with " +
                      spelt(h.face, "xmlcon")};
    return nullptr;
  }
  if (cal.origin != Calibration::Origin::xmlcon) {
    error = Error{0, "",
                  "a .cnv's sensor list lacks the settings that shape the SBE 911plus's scans "
                  "(the suppressed words, what the deck unit appends): give its .xmlcon",
                  cal.file};
    return nullptr;
  }
  if (cal.instrument_type != "8") {
    error = Error{0, "",
                  "the configuration is for \"" + printable(cal.instrument) +
                      R"(" (Instrument Type=")" + printable(cal.instrument_type) +
                      R"("), not an SBE 911plus (Type="8"))",
                  cal.file};
    return nullptr;
  }
  std::array<long, kSettingCount> set{};
  if ((error = read_settings(cal, set))) return nullptr;

  auto conv = std::make_unique<Sbe911plus>();
  // The channels in the scans, each by its role in an unsuppressed
  // configuration; and the layout.
  const auto frequencies = kFrequencies - static_cast<std::size_t>(set[kFrequenciesSuppressed]);
  // A voltage word holds two voltages, so one suppressed word takes away two. The settings' ranges
  // leave 3 to 5 frequencies and 0, 2, 4, 6 or 8 volts. At least 3 frequencies means that
  // temperature, conductivity and pressure are in each accepted layout.
  const auto volts = kVolts - 2 * static_cast<std::size_t>(set[kVoltWordsSuppressed]);
  // Entry j is the role of the j-th channel in the scan. With one frequency and one voltage word
  // suppressed it is 0, 1, 2, 3, 5, 6, 7, 8, 9, 10: the volts keep their roles although they move
  // up in the scan.
  std::vector<std::size_t> channels;
  std::vector<HexField> &layout = conv->layout;
  for (std::size_t k = 0; k < frequencies; ++k) {
    channels.push_back(k);
    // Each field's place is noted just before the field is added, here and below, and convert
    // reads the scan through these places. The fields must therefore be added in the order in
    // which the scan holds them.
    conv->f_[k] = layout.size();
    layout.push_back({"frequency " + std::to_string(k), 6});
  }
  for (std::size_t v = 0; v < volts; ++v) {
    channels.push_back(kFrequencies + v);
    conv->volt_field_[v] = layout.size();
    layout.push_back({"volt " + std::to_string(v), 3});
  }
  std::string parts = std::to_string(frequencies) + " frequencies of 6";
  if (volts > 0) parts += ", " + std::to_string(volts) + " volts of 3";
  if (set[kSparAdded] == 1) {
    channels.push_back(kSparUnused);
    channels.push_back(kSpar);
    // Both halves need a field, though neither is converted, so that the fields after them are cut
    // at the right digits.
    layout.push_back({"surface PAR (unused)", 3});
    layout.push_back({"surface PAR", 3});
    parts += ", the surface PAR word of 6";
  }
  if (set[kPositionAdded] == 1) {
    conv->lat_ = layout.size();
    layout.push_back({"latitude", 6});
    conv->lon_ = layout.size();
    layout.push_back({"longitude", 6});
    conv->sign_ = layout.size();
    layout.push_back({"position signs", 2});
    parts += ", the NMEA position of 14";
  }
  conv->ntc_ = layout.size();
  layout.push_back({"pressure temperature", 3});
  conv->status_ = layout.size();
  layout.push_back({"status", 1});
  conv->modulo_ = layout.size();
  layout.push_back({"modulo", 2});
  parts += ", the pressure temperature of 3, the status of 1 and the modulo count of 2";
  // With nothing suppressed and both the surface PAR and the position added, this is 30 + 24 + 6 +
  // 14 + 3 + 1 + 2 = 80 digits, or 40 bytes. The sum is even in each accepted configuration, so
  // halving it for the message below loses nothing.
  const int digits = std::accumulate(layout.begin(), layout.end(), 0,
                                     [](int n, const HexField &f) { return n + f.digits; });
  conv->layout_description = "the scans " + cal.file + " configures for the SBE 911plus are " +
                             std::to_string(digits) + " hex digits (" + parts + ")";

  // The header's own count of bytes says whether this is its configuration.
  if (const HexHeader::Entry *e = h.find("number of bytes per scan")) {
    // The header counts bytes and the layout hex digits, two to a byte. A count that is not a
    // number is refused like one that differs, while a header with no such entry skips the check.
    double bytes = 0.0;
    if (parse_number(e->value, bytes) || bytes * 2 != digits) {
      std::string shape;
      for (const std::size_t k :
           {kFrequenciesSuppressed, kVoltWordsSuppressed, kSparAdded, kPositionAdded})
        shape += std::string(shape.empty() ? "" : ", ") + kSettings[k].name + " = " +
                 std::to_string(set[k]);
      error = Error{e->line, "",
                    "Number of Bytes Per Scan = " + printable(e->value) + ", but " + cal.file +
                        " configures scans of " + std::to_string(digits / 2) + " bytes (" + shape +
                        "): is it this cast's .xmlcon?"};
      return nullptr;
    }
  }

  // Each channel's sensor: an array of the scans' channels in order, or of
  // all 15 of an unsuppressed configuration.
  const std::vector<Sensor> &array = cal.sensors;
  // Later steps use the position in the array as the channel's number, so the two must agree. The
  // first place where they differ is the index that the message names.
  for (std::size_t k = 0; k < array.size(); ++k)
    if (array[k].channel != static_cast<long>(k)) {
      error = Error{array[k].line, "",
                    "the <SensorArray> has no Sensor index=\"" + std::to_string(k) +
                        "\": the 911plus's channels are numbered from 0 with no gap",
                    cal.file};
      return nullptr;
    }
  // The file may list the scans' channels alone or all 15 roles, and only the number of sensors
  // tells which. Where the scans themselves have 15 channels the two readings coincide, as
  // channels[k] is then k.
  const bool full = array.size() != channels.size();
  if (full && array.size() != kAllChannels) {
    error =
        Error{0, "",
              "the <SensorArray> has " + std::to_string(array.size()) +
                  " sensors: the configuration's scans have " + std::to_string(channels.size()) +
                  " channels (an unsuppressed one's, " + std::to_string(kAllChannels) + ")",
              cal.file};
    return nullptr;
  }
  // The sensor on a channel (by its role), or null when the scans lack it.
  std::array<const Sensor *, kAllChannels> on{};
  // With one frequency suppressed, the scan's channel 4 is role 5, the first voltage. A short
  // array has its sensor at position 4, a full one at position 5. Roles that are not in the scan
  // stay null, even when a full array describes them.
  for (std::size_t j = 0; j < channels.size(); ++j)
    on[channels[j]] = &array[full ? channels[j] : j];
  // The role of each sensor of the array, for its comment in the list.
  std::vector<std::size_t> role(array.size());
  for (std::size_t k = 0; k < array.size(); ++k) role[k] = full ? k : channels[k];

  // The frequency sensors.
  const auto is = [&](std::size_t r, const char *type) {
    return on[r] != nullptr && on[r]->type == type;
  };
  // Needs a sensor on role r, as it reads it for the message. Roles 0 to 2 have one in each
  // accepted layout, and the calls for 3 and 4 test for null first. The call for a secondary
  // conductivity without its temperature has five frequencies, so role 3 is filled there too.
  const auto wrong = [&](std::size_t r, const char *wanted) {
    const Sensor &s = *on[r];
    error = Error{s.line, "",
                  "<Sensor index=\"" + std::to_string(s.channel) + "\"> (" + channel_role(r) +
                      ") holds " +
                      (not_in_use(s) ? std::string("no sensor") : "<" + printable(s.type) + ">") +
                      ": the SBE 911plus's is its " + wanted,
                  cal.file};
    return nullptr;
  };
  if (!is(0, "TemperatureSensor")) return wrong(0, "temperature (TemperatureSensor)");
  if (!is(1, "ConductivitySensor")) return wrong(1, "conductivity (ConductivitySensor)");
  if (!is(2, "PressureSensor")) return wrong(2, "pressure (PressureSensor)");
  const bool second_t = is(3, "TemperatureSensor");
  const bool second_c = is(4, "ConductivitySensor");
  if (on[3] != nullptr && !second_t && !not_in_use(*on[3]))
    return wrong(3, "secondary temperature (TemperatureSensor), or none");
  if (on[4] != nullptr && !second_c && !not_in_use(*on[4]))
    return wrong(4, "secondary conductivity (ConductivitySensor), or none");
  if (second_c && !second_t) return wrong(3, "secondary temperature, beside its conductivity");
  if (on[2]->id != "45") {
    error =
        Error{on[2]->line, "",
              "the pressure sensor's SensorID is \"" + printable(on[2]->id) + "\": the " + kName +
                  "'s pressure is converted for the Digiquartz with temperature "
                  "compensation (SensorID 45) only",
              cal.file};
    return nullptr;
  }

  // Holds on to error and reports through it, so error must be tested after get and before the
  // values are used.
  Coefficients k(h, cal, kName, error);
  const std::vector<Wanted> tw = {
      {"G", "", "", kNaN},  {"H", "", "", kNaN},    {"I", "", "", kNaN},    {"J", "", "", kNaN},
      {"F0", "", "", kNaN}, {"Slope", "", "", 1.0}, {"Offset", "", "", 0.0}};
  // The equation's coefficients are taken from group "1", while slope and offset stand outside any
  // group. The order is the one in which c[0] to c[7] are read below.
  const std::vector<Wanted> cw = {{"G", "1", "", kNaN},     {"H", "1", "", kNaN},
                                  {"I", "1", "", kNaN},     {"J", "1", "", kNaN},
                                  {"CTcor", "1", "", kNaN}, {"CPcor", "1", "", kNaN},
                                  {"Slope", "", "", 1.0},   {"Offset", "", "", 0.0}};
  const std::vector<Wanted> pw = needed(std::array<const char *, 12>{
      "C1", "C2", "C3", "D1", "D2", "T1", "T2", "T3", "T4", "T5", "AD590M", "AD590B"});
  const SensorKind temperature{"temperature", "TemperatureSensor", nullptr};
  const SensorKind conductivity{"conductivity", "ConductivitySensor", nullptr};
  const SensorKind pressure{"pressure", "PressureSensor", nullptr};
  // A setting's refusal, which never clears one found before it (a
  // coefficient the sensor pair before lacks).
  const auto refuse = [&](std::optional<Error> why) {
    if (!error) error = std::move(why);
    return error.has_value();
  };
  conv->sensors_ = second_t ? 2 : 1;
  for (std::size_t s = 0; s < conv->sensors_; ++s) {
    const Sensor &ts = *on[3 * s];
    if (refuse(require_value(ts, "UseG_J", "1",
                             "only the G, H, I, J temperature equation is converted", cal.file)))
      return nullptr;
    const auto v = k.get(ts, temperature, tw);
    if (error) return nullptr;
    Sbe911plus::Temperature &t = conv->temp_[s];
    std::copy(v.begin(), v.begin() + 4, t.g);
    t.f0 = v[4];
    t.slope = v[5];
    t.offset = v[6];
    // A secondary temperature may stand alone. Its conductivity's entry then keeps present =
    // false.
    if (s == 1 && !second_c) continue;
    const Sensor &cs = *on[3 * s + 1];
    if (refuse(require_value(cs, "UseG_J", "1",
                             "only the G, H, I, J conductivity equation is converted", cal.file)) ||
        refuse(require_value(cs, "ConductivityType", "0",
                             "only the SBE 4 cell (ConductivityType 0) is converted", cal.file)))
      return nullptr;
    const auto c = k.get(cs, conductivity, cw);
    if (error) return nullptr;
    conv->cond_[s] = Sbe911plus::Conductivity{
        true, sbe::ConductivityCell{c[0], c[1], c[2], c[3], c[4], c[5]}, c[6], c[7]};
  }
  {
    auto v = k.get(*on[2], pressure, pw);
    const auto so = k.get(*on[2], pressure, {{"Slope", "", "", 1.0}, {"Offset", "", "", 0.0}});
    if (error) return nullptr;
    // Slope and offset go between T5 and the two AD590 values, so the indices do not run straight
    // through. They are fetched apart from the others because they have defaults, where the twelve
    // in pw must be in the file.
    conv->quartz_ = sbe::Digiquartz{v[0], v[1], v[2], v[3],  v[4],  v[5],  v[6],
                                    v[7], v[8], v[9], so[0], so[1], v[10], v[11]};
  }

  // The columns.
  using What = Sbe911plus::What;
  std::vector<Column> &columns = conv->columns;
  // The one way a column is added: it keeps columns and outputs_ the same length and in the same
  // order. Convert writes out[k] from outputs_[k], so a column added by itself would shift the
  // values after it under the wrong names.
  const auto add = [&](Column c, What what, std::size_t at = 0) {
    columns.push_back(std::move(c));
    conv->outputs_.push_back({what, at});
  };
  add(column("t090C", "ITS-90, deg C", "Temperature", Print::fixed, 4), What::t0);
  if (second_t) add(column("t190C", "ITS-90, deg C", "Temperature, 2", Print::fixed, 4), What::t1);
  add(column("c0S/m", "S/m", "Conductivity", Print::fixed, 6), What::c0);
  if (second_c) add(column("c1S/m", "S/m", "Conductivity, 2", Print::fixed, 6), What::c1);
  add(column("prDM", "db", "Pressure, Digiquartz", Print::fixed, 3), What::pressure);
  // The volts of the channels in use, numbered as the vendor numbers them.
  std::vector<std::string> unknown, seconds;
  std::vector<const AuxType *> used;
  // All the voltages come before the first converted sensor, hence two passes over the same
  // channels. This pass also covers sensors with no equation, whose voltage is then the only
  // record of them.
  for (std::size_t v = 0; v < volts; ++v) {
    const Sensor &s = *on[kFrequencies + v];
    if (not_in_use(s)) continue;
    const std::string n = std::to_string(v);
    add(column(("v" + n).c_str(), "", ("Voltage " + n).c_str(), Print::fixed, 4), What::volt, v);
  }
  for (std::size_t v = 0; v < volts; ++v) {
    const Sensor &s = *on[kFrequencies + v];
    if (not_in_use(s)) continue;
    const std::string where = "v" + std::to_string(v) + " (" + printable(s.type) +
                              ", A/D voltage " + std::to_string(v) + ")";
    const AuxType *const type = std::find_if(std::begin(kAuxTypes), std::end(kAuxTypes),
                                             [&](const AuxType &a) { return s.type == a.type; });
    if (type == std::end(kAuxTypes)) {
      unknown.push_back(where);
      continue;
    }
    // The vendor's name for a second sensor of a kind is not known here.
    if (std::find(used.begin(), used.end(), type) != used.end()) {
      seconds.push_back(where);
      continue;
    }
    used.push_back(type);
    const auto c =
        k.get(s, SensorKind{type->what, type->type, nullptr}, needed(type->coefficients));
    if (error) return nullptr;
    Sbe911plus::Aux a{type->kind, v, {}};
    std::copy(c.begin(), c.end(), a.c);
    conv->aux_.push_back(a);
    Column col = column(type->name, type->unit, type->description, type->print, type->decimals);
    if (type->print == Print::exponent) col.span_decimals = type->decimals;
    add(std::move(col), What::aux, conv->aux_.size() - 1);
  }
  if (set[kPositionAdded] == 1) {
    add(column("latitude", "deg", "Latitude", Print::fixed, 5), What::latitude);
    add(column("longitude", "deg", "Longitude", Print::fixed, 5), What::longitude);
  }
  add(column("scan", "", "Scan Count", Print::integer, 0), What::scan);
  add(column("timeS", "seconds", "Time, Elapsed", Print::fixed, 3), What::time);
  add(column("pumps", "", "Pump Status", Print::integer, 0), What::pumps);
  add(flag_column(), What::flag);

  const auto list = [](const std::vector<std::string> &items) {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i)
      out += (i == 0 ? "" : i + 1 == items.size() ? " and " : ", ") + items[i];
    return out;
  };
  if (!unknown.empty())
    notes.push_back("no equation for " + list(unknown) + ": written as " +
                    (unknown.size() == 1 ? "its voltage" : "their voltages"));
  if (!seconds.empty())
    notes.push_back("a second sensor of a kind, " + list(seconds) +
                    ", is written as its voltage only (the vendor's name for its column is not "
                    "known here)");
  // The role is null unless SurfaceParVoltageAdded is 1, even if a full sensor array describes the
  // sensor, so the note appears only when the scans carry the word.
  if (on[kSpar] != nullptr && !not_in_use(*on[kSpar]))
    notes.push_back("the surface PAR word (" + printable(on[kSpar]->type) +
                    ") is not converted: no column");

  // The deck unit averages ScansToAverage scans into one; the pressure's
  // mean keeps its 30 s.
  const auto average = static_cast<double>(set[kScansToAverage]);
  conv->rate_ = kScanRate / average;
  // With 24 scans averaged the ring holds 720 / 24 = 30 words at one row a second, still 30 s. The
  // division is exact because read_settings accepts only divisors of 720. The zeros are there for
  // the length alone: restart puts in the first scan's word.
  conv->ring_.assign(kMeanScans / static_cast<std::uint32_t>(set[kScansToAverage]), 0);
  char interval[32];
  std::snprintf(interval, sizeof interval, "%g", average / kScanRate);
  conv->header.interval = std::string("seconds: ") + interval;
  // Kept as a number at full precision, where the text above is rounded to six digits: 1/24 s is
  // written 0.0416667.
  conv->header.seconds = average / kScanRate;
  nmea_start(h, conv->header);

  // The sensor list, in the vendor's comments: a second sensor of a kind
  // is ", 2".
  std::vector<Listed> listed;
  std::vector<std::string> seen;
  for (std::size_t j = 0; j < array.size(); ++j) {
    const Sensor &s = array[j];
    std::string what = sensor_comment(s);
    if (!not_in_use(s)) {
      const auto n = std::count(seen.begin(), seen.end(), what);
      // The comment is remembered before its number is added, so that a third sensor still matches
      // the first two and gets ", 3". A second temperature on F3 is listed as "Frequency 3,
      // Temperature, 2". Unused channels are left out of the count and are listed with no XML.
      seen.push_back(what);
      if (n > 0) what += ", " + std::to_string(n + 1);
    }
    listed.push_back(Listed{channel_role(role[j]) + ", " + what,
                            not_in_use(s) ? std::vector<std::string>{} : s.xml});
  }
  set_sensor_list(cal, listed);
  return conv;
}

}  // namespace seawater::cast::parts
