/*
 * Turns the header lines of a Sea-Bird file, handed over one at a time, into the fields of a
 * Header. Each line goes to add, which keeps it and sorts it by its leading mark: '#' lines to the
 * processing branch, others to the key, position and instrument checks. Values wait in members
 * until finish, since which one wins can depend on lines still to come. finish then settles
 * latitude, start time and interval, checks the columns and moves the results out, so it is called
 * once, after the last add. Only '#' lines can make add fail; an unreadable position is just
 * ignored.
 */
#include "seabird.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

#include "numbers.hpp"
#include "text.hpp"

namespace seawater::cast {

namespace {

// True when parse_number reports no error, whose wording is dropped. Fractions pass too (the
// minutes "06.34" come through here), and callers test for finite values themselves.
bool whole_number(std::string_view text, double &value) {
  return !parse_number(text, value).has_value();
}

// "Aug 28 2008 12:33:46" (and any bracketed note after it) as ISO 8601;
// other forms as written.
std::string iso_time(std::string_view text) {
  text = trim(text.substr(0, text.find('[')));
  static constexpr std::array<const char *, 12> months = {"jan", "feb", "mar", "apr", "may", "jun",
                                                          "jul", "aug", "sep", "oct", "nov", "dec"};
  std::vector<std::string_view> t;
  split_blank(text, t);
  if (t.size() == 4 && t[0].size() == 3 && t[3].size() == 8) {
    const std::string m = lower(t[0]);
    for (std::size_t k = 0; k < months.size(); ++k) {
      int day = 0, year = 0;
      const bool ok =
          m == months[k] &&
          std::from_chars(t[1].data(), t[1].data() + t[1].size(), day).ec == std::errc{} &&
          std::from_chars(t[2].data(), t[2].data() + t[2].size(), year).ec == std::errc{} &&
          day >= 1 && day <= 31 && year >= 1000 && year <= 9999;
      if (!ok) continue;
      char buf[32];
      // k counts from 0, hence k + 1: "Aug 28 2008 12:33:46" matches at k = 7 and gives
      // "2008-08-28T12:33:46". The time is copied as written.
      std::snprintf(buf, sizeof buf, "%04d-%02zu-%02dT", year, k + 1, day);
      return buf + std::string(t[3]);
    }
  }
  // Text that is not such a date comes back without its note but otherwise as written;
  // instrument_line relies on this to tell whether a date was read.
  return to_utf8(text);
}

}  // namespace

std::string start_time_note(std::string_view value) {
  const std::size_t open = value.find('[');
  if (open == std::string_view::npos) return "";
  const std::size_t close = value.find(']', open);
  // A bracket that is never closed gives everything after it.
  return to_utf8(
      trim(value.substr(open + 1, close == std::string_view::npos ? close : close - open - 1)));
}

// Strips the hemisphere letter, reads one or two numbers and applies the sign last: "25 27.85 S"
// is 25 + 27.85/60 = 25.464167, then -25.464167. A letter with no number before it gives nothing.
std::optional<double> parse_coordinate(std::string_view text, char positive, char negative,
                                       double limit) {
  text = trim(text);
  double sign = 1.0;
  bool hemisphere = false;
  if (!text.empty()) {
    const char h = static_cast<char>(std::toupper(static_cast<unsigned char>(text.back())));
    if (h == positive || h == negative) {
      sign = h == negative ? -1.0 : 1.0;
      hemisphere = true;
      text = trim(text.substr(0, text.size() - 1));
    }
  }
  std::vector<std::string_view> t;
  split_blank(text, t);
  double degrees = 0.0;
  if (t.empty() || t.size() > 2 || !whole_number(t[0], degrees) || !std::isfinite(degrees))
    return std::nullopt;
  if (t.size() == 2) {
    double minutes = 0.0;
    // Minutes are added to the degrees, so a negative degree would move the wrong way (-25 and 30
    // would make -24.5), and fractional degrees would state the fraction twice. Both are refused.
    if (!whole_number(t[1], minutes) || !(minutes >= 0.0 && minutes < 60.0) || degrees < 0.0 ||
        degrees != std::floor(degrees))
      return std::nullopt;
    degrees += minutes / 60.0;
  }
  // A minus sign and a letter together are refused: "-25.4 S" would otherwise turn positive.
  if (hemisphere && degrees < 0.0) return std::nullopt;
  const double v = sign * degrees;
  if (!(std::fabs(v) <= limit)) return std::nullopt;
  return v;
}

std::optional<Error> SeabirdHeader::add(std::string_view line, long at) {
  // Stored before any test, so that blank and malformed lines are kept as well.
  lines_.emplace_back(line);
  const std::string_view t = trim(line);
  if (t.empty()) return std::nullopt;
  if (t[0] == '#') return processing_line(trim(t.substr(1)), t, at);
  const bool operator_line = starts_with(t, "**");
  const std::string_view body = trim(t.substr(operator_line ? 2 : 1));
  // Whichever of ':' and '=' comes first ends the key; a later one belongs to the value.
  const std::size_t sep = body.find_first_of(":=");
  if (!operator_line) instrument_line(body);
  if (sep != std::string_view::npos) {
    const std::string key = lower(trim(body.substr(0, sep)));
    const std::string_view value = body.substr(sep + 1);
    const bool nmea = starts_with(key, "nmea ");
    const std::string name = nmea ? key.substr(5) : key;
    if (name == "latitude" || name == "lat")
      offer_latitude(nmea ? kNmea : kOperatorKey, value, t, at);
    if (name == "longitude" || name == "lon" || name == "long") {
      const auto v = parse_coordinate(value, 'E', 'W', 180.0);
      // An NMEA longitude replaces the one held; a plain one is taken only while none is held.
      if (v && (!longitude_ || nmea)) longitude_ = HeaderValue{*v, at, to_utf8(t)};
    }
  } else if (operator_line) {
    // An operator's bare position: "04 06.34 N".
    const char h = body.empty() ? '\0' : static_cast<char>(std::toupper(body.back()));
    // Any operator text ending in n or s gets this far, such as "Cruise notes"; parse_coordinate
    // turns it down because it holds no numbers.
    if (h == 'N' || h == 'S') offer_latitude(kOperatorBare, body, t, at);
  }
  return std::nullopt;
}

// What an instrument's own lines say of the cast's time: an SBE 19plus's
// "cast   1 10 Dec 2016 06:16:51 samples 1 to 3069, ..." and an SBE 37's
// "sample interval = 300 seconds". The first of each counts.
void SeabirdHeader::instrument_line(std::string_view body) {
  std::vector<std::string_view> t;
  if (cast_time_.empty() && starts_with(lower(body.substr(0, 5)), "cast ")) {
    split_blank(body, t);
    // cast, its number, day, month, year, time.
    if (t.size() >= 6 && t[3].size() == 3 && t[5].size() == 8) {
      // Reorders "10 Dec 2016 06:16:51" to "Dec 10 2016 06:16:51", the form iso_time reads. If
      // iso_time returns it unchanged the date was not understood, and a later cast line may still
      // supply one.
      const std::string month_first = std::string(t[3]) + " " + std::string(t[2]) + " " +
                                      std::string(t[4]) + " " + std::string(t[5]);
      if (iso_time(month_first) != month_first) cast_time_ = month_first;
    }
  }
  const std::size_t eq = body.find('=');
  if (sample_interval_.empty() && eq != std::string_view::npos &&
      lower_trimmed(body.substr(0, eq)) == "sample interval") {
    split_blank(body.substr(eq + 1), t);
    double v = 0.0;
    if (t.size() == 2 && lower(t[1]) == "seconds" && whole_number(t[0], v) && v > 0.0 &&
        std::isfinite(v))
      sample_interval_ = "seconds: " + std::string(t[0]);
  }
}

std::optional<Error> SeabirdHeader::processing_line(std::string_view body, std::string_view line,
                                                    long at) {
  // Must come before the split at '=': "name 3 = c0S/m: ..." would otherwise become the unknown
  // key "name 3" and be ignored.
  if (starts_with(body, "name ")) return name_line(trim(body.substr(5)), line, at);
  const std::size_t eq = body.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  const std::string key = lower(trim(body.substr(0, eq)));
  const std::string_view value = trim(body.substr(eq + 1));
  if (key == "nquan") {
    long n = 0;
    const auto r = std::from_chars(value.data(), value.data() + value.size(), n);
    // The whole value must be digits in range, so "12 columns" is an error rather than 12.
    if (r.ec != std::errc{} || r.ptr != value.data() + value.size() || n < 1 || n > 100000)
      return Error{at, "", "\"" + printable(value) + "\" is not a number of columns (# nquan)"};
    nquan_ = static_cast<std::size_t>(n);
  } else if (key == "bad_flag") {
    double v = 0.0;
    if (auto bad = parse_number(value, v)) return Error{at, "", "# bad_flag: " + *bad};
    bad_flag_ = v;
  } else if (key == "file_type") {
    file_type_ = lower(value);
    // Remembered because finish, not this method, rejects the type and must point at its line.
    file_type_line_ = at;
  } else if (key == "start_time") {
    start_time_ = iso_time(value);
    start_time_source_ = start_time_note(value);
  } else if (key == "interval") {
    interval_ = to_utf8(value);
  }
  return std::nullopt;
}

// "3 = c0S/m: Conductivity [S/m]", with anything after the brackets.
std::optional<Error> SeabirdHeader::name_line(std::string_view body, std::string_view line,
                                              long at) {
  std::size_t index = 0;
  const auto r = std::from_chars(body.data(), body.data() + body.size(), index);
  const std::string_view rest = trim(std::string_view(r.ptr, body.data() + body.size() - r.ptr));
  // The bound on the index also limits the resize below, and matches the largest # nquan: index
  // 99999 is the last of 100000 columns.
  if (r.ec != std::errc{} || rest.empty() || rest[0] != '=' || index >= 100000)
    return Error{at, "", "\"# name " + printable(body) + "\" is not a column name line"};
  const std::string_view def = trim(rest.substr(1));
  const std::size_t colon = def.find(':');
  Column c;
  c.definition = def;
  c.name = to_utf8(trim(def.substr(0, colon)));
  // An empty name marks a slot not yet filled, both in the duplicate test below and in finish, so
  // no column may have one.
  if (c.name.empty()) return Error{at, "", "column " + std::to_string(index) + " has no name"};
  std::string_view extra;
  if (colon != std::string_view::npos) {
    std::string_view d = trim(def.substr(colon + 1));
    const std::size_t open = d.find('[');
    const std::size_t close = open == std::string_view::npos ? open : d.find(']', open);
    if (close != std::string_view::npos) {
      c.unit = to_utf8(trim(d.substr(open + 1, close - open - 1)));
      extra = d.substr(close + 1);
      d = d.substr(0, open);
    }
    c.description = to_utf8(trim(d));
  }
  // Lines may come in any order; skipped indexes stay as unnamed slots, which finish counts as
  // missing.
  if (index >= names_.size()) names_.resize(index + 1);
  if (!names_[index].name.empty())
    return Error{at, "", "column " + std::to_string(index) + " is named twice"};
  names_[index] = std::move(c);
  // A depth column names the latitude it was computed for: ", lat = 48.38".
  const std::size_t lat = extra.find("lat =");
  if (lat != std::string_view::npos) {
    std::string_view v = trim(extra.substr(lat + 5));
    v = v.substr(0, v.find(','));
    offer_latitude(kDepthColumn, v, line, at);
  }
  return std::nullopt;
}

// Keeps the first readable latitude of each source in that source's own slot. One that does not
// parse leaves the slot free for a later line.
void SeabirdHeader::offer_latitude(Origin source, std::string_view value, std::string_view line,
                                   long at) {
  if (latitude_[source]) return;
  if (const auto v = parse_coordinate(value, 'N', 'S', 90.0))
    latitude_[source] = HeaderValue{*v, at, to_utf8(line)};
}

std::optional<Error> SeabirdHeader::finish(long end, Header &header, bool columns) {
  if (!file_type_.empty() && file_type_ != "ascii") {
    return Error{file_type_line_, "",
                 "\"" + printable(file_type_) +
                     "\" data (# file_type) cannot be read: only ascii .cnv files are"};
  }
  if (columns) {
    if (names_.empty()) return Error{end, "", "the header names no columns (# name lines)"};
    // Without a # nquan line the highest index sets the count, so gaps still show: names 0 and 2
    // alone give n = 3 but named = 2.
    const std::size_t n = nquan_ == static_cast<std::size_t>(-1) ? names_.size() : nquan_;
    std::size_t named = 0;
    for (std::size_t i = 0; i < names_.size() && i < n; ++i) named += !names_[i].name.empty();
    if (names_.size() > n)
      return Error{end, "",
                   "the header names column " + std::to_string(names_.size() - 1) +
                       " but has only " + std::to_string(n) + " (# nquan = " + std::to_string(n) +
                       ")"};
    if (named < n)
      return Error{end, "",
                   "the header names " + std::to_string(named) + " of its " + std::to_string(n) +
                       " columns (# nquan = " + std::to_string(n) + ")"};
    // Here names_ holds exactly n columns, each with a name.
    header.columns = std::move(names_);
  }
  // Slots stand in Origin order, so the first filled one is the preferred source, wherever its
  // line stood in the header.
  auto *const best =
      std::find_if(latitude_.begin(), latitude_.end(), [](const auto &l) { return l.has_value(); });
  if (best != latitude_.end()) header.latitude = std::move(*best);
  header.longitude = std::move(longitude_);
  header.bad_flag = bad_flag_;
  // The processing's own lines first; else what the instrument wrote.
  if (start_time_.empty() && !cast_time_.empty()) {
    header.start_time = iso_time(cast_time_);
    header.start_time_source = kInstrumentTime;
  } else {
    header.start_time = std::move(start_time_);
    header.start_time_source = std::move(start_time_source_);
  }
  // The instrument's sample interval serves only when the processing wrote none.
  header.interval = interval_.empty() ? sample_interval_ : std::move(interval_);
  header.lines = std::move(lines_);
  header.line = end;
  return std::nullopt;
}

}  // namespace seawater::cast
