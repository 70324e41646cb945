// What the instruments' conversions share (instruments.cpp and an
// instrument of its own file, such as sbe911plus.cpp): their coefficients,
// from whichever calibration source the run has; the columns in the
// vendor's printed forms; the sensor list a converted .cnv repeats.
#ifndef SEAWATER_CAST_READ_INSTRUMENT_PARTS_HPP
#define SEAWATER_CAST_READ_INSTRUMENT_PARTS_HPP

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "calibration.hpp"
#include "instruments.hpp"
#include "numbers.hpp"
#include "text.hpp"

namespace seawater::cast::parts {

inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// ---- Coefficients, from whichever source the run has ----

// Where a coefficient is: under its sensor in an .xmlcon or a .cnv's list
// (the element name, in the <Coefficients equation="group"> when one is
// given), or in the .hex header (a "KEY = value" line, or an element of
// the header's XML). Absent ones take `absent` when it is a number; else
// they are an error.
struct Wanted {
  const char *xml;
  const char *group;
  const char *header;
  double absent;
};

// The sensor of a kind, as each source names it.
struct SensorKind {
  const char *what;         // "temperature", for messages
  const char *xml_type;     // in an .xmlcon or a .cnv list
  const char *header_type;  // an SBE 37 header's <Calibration format=...>; null: KEY = value lines
};

class Coefficients {
 public:
  Coefficients(const HexHeader &header, const Calibration &calibration, const char *instrument,
               std::optional<Error> &error)
      : header_(header), cal_(calibration), instrument_(instrument), error_(error) {}

  bool from_header() const {
    return cal_.origin == Calibration::Origin::none || cal_.origin == Calibration::Origin::header;
  }

  // The values of one sensor, in the order wanted, from the sensor of its
  // kind that comes `nth` (from 0) in channel order (an instrument with two
  // temperature sensors asks for the second); NaN after an error.
  std::vector<double> get(const SensorKind &kind, const std::vector<Wanted> &wanted,
                          std::size_t nth = 0) {
    std::vector<double> out(wanted.size(), kNaN);
    if (error_) return out;
    const Sensor *sensor = nullptr;
    const bool lines = from_header() && kind.header_type == nullptr;
    if (!lines) {
      const char *type = from_header() ? kind.header_type : kind.xml_type;
      std::size_t seen = 0;
      const auto s = std::find_if(cal_.sensors.begin(), cal_.sensors.end(), [&](const Sensor &x) {
        return lower(x.type) == lower(type) && seen++ == nth;
      });
      if (s != cal_.sensors.end()) sensor = &*s;
      if (sensor == nullptr) {
        error_ = Error{0, "",
                       std::string(from_header() ? "the header's calibration has no <Calibration "
                                                   "format='"
                                                 : "the sensor list has no <") +
                           type + (from_header() ? "'>" : ">") + ": the " + instrument_ +
                           " needs its " + kind.what,
                       from_header() ? "" : cal_.file};
        return out;
      }
    }
    return values(sensor, kind, wanted);
  }

  // The same from this sensor of the calibration (an .xmlcon's or a .cnv's
  // list): an instrument that knows its sensors by their channel.
  std::vector<double> get(const Sensor &sensor, const SensorKind &kind,
                          const std::vector<Wanted> &wanted) {
    if (error_) {
      std::vector<double> none(wanted.size(), kNaN);
      return none;
    }
    return values(&sensor, kind, wanted);
  }

  // The most significant digits of a coefficient taken from the header.
  int header_digits() const { return digits_; }

  // The coefficients used since the last call, as (name, text).
  std::vector<std::pair<std::string, std::string>> take_used() { return std::move(used_); }

 private:
  // The wanted values from `sensor` (null: the header's KEY = value lines).
  std::vector<double> values(const Sensor *sensor, const SensorKind &kind,
                             const std::vector<Wanted> &wanted) {
    std::vector<double> out(wanted.size(), kNaN);
    const bool lines = sensor == nullptr;
    for (std::size_t k = 0; k < wanted.size() && !error_; ++k) {
      const Wanted &w = wanted[k];
      std::string text;
      long line = 0;
      std::string name;
      if (lines) {
        name = w.header;
        const HexHeader::Entry *e = header_.find(lower(name));
        if (e != nullptr) text = e->value, line = e->line;
      } else {
        name = from_header() ? w.header : w.xml;
        const Coefficient *c = sensor->find(name, from_header() ? "" : w.group);
        if (c != nullptr) text = c->text, line = c->line;
        if (c == nullptr) line = sensor->line;
      }
      const bool found = !text.empty();
      if (!found && !std::isnan(w.absent)) {
        out[k] = w.absent;
        continue;
      }
      if (!found) {
        const std::string where =
            lines ? "the header gives no " + name + " (" + kind.what + ")"
                  : "the " + sensor->type + " (" + kind.what + ") has no <" + name + ">";
        error_ =
            Error{line, "", where + (from_header() ? ": give the calibration with --xmlcon" : ""),
                  from_header() ? "" : cal_.file};
        return out;
      }
      double v = 0.0;
      if (parse_number(text, v) || !std::isfinite(v)) {
        error_ = Error{line, "", name + " is \"" + printable(text) + "\", not a number",
                       from_header() ? "" : cal_.file};
        return out;
      }
      out[k] = v;
      if (from_header()) digits_ = std::max(digits_, significant_digits(text));
      used_.emplace_back(name, text);
    }
    return out;
  }

  static int significant_digits(std::string_view t) {
    int n = 0;
    bool leading = true;
    for (const char c : t) {
      if (c == 'e' || c == 'E') break;
      if (c < '0' || c > '9') continue;
      if (c != '0') leading = false;
      if (!leading) ++n;
    }
    return n;
  }

  const HexHeader &header_;
  const Calibration &cal_;
  const char *instrument_;
  std::optional<Error> &error_;
  int digits_ = 0;
  std::vector<std::pair<std::string, std::string>> used_;
};

// A column of a conversion, in the vendor's printed form.
Column column(const char *name, const char *unit, const char *description, Print print,
              int decimals);
// Data Conversion's flag column.
Column flag_column();

// One sensor of the list: what its comment says, and its element.
struct Listed {
  std::string comment;
  std::vector<std::string> element;
};

// Sets the sensor list a .cnv header repeats from these sensors, in
// channel order (a converted .cnv's own list is kept as it stands).
void set_sensor_list(Calibration &cal, const std::vector<Listed> &sensors);

// "Dec 10 2016 06:16:51" of seconds since 1970 (UTC), and `iso` the same in
// ISO 8601.
std::string vendor_time(long long seconds, std::string &iso);

// The SBE 911plus (sbe911plus.cpp): its header, and its conversion from
// its .xmlcon.
bool is_911plus(const HexHeader &header);
std::unique_ptr<HexConversion> make_911plus(const HexHeader &header, Calibration &calibration,
                                            std::vector<std::string> &notes,
                                            std::optional<Error> &error);

}  // namespace seawater::cast::parts

#endif
