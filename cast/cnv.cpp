/*
 * Reads a .cnv file in two stages: the header up to its *END* line, then the data rows, one a
 * call. cnv_reader() creates the reader and runs read_header(), which passes each line on by its
 * leading mark and collects columns, latitude candidates and settings. finish_header() checks
 * these against each other and fixes the column list. Only then can next() work, since it splits
 * each row into as many fields as there are columns. Header errors go back to the caller of
 * cnv_reader(), row errors are left in error_.
 */
#include "cnv.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "numbers.hpp"
#include "text.hpp"

namespace seawater::cast {

namespace {

// Stands for "no # nquan line seen"; it cannot clash with a real count, which is at most 100000.
constexpr std::size_t kNone = static_cast<std::size_t>(-1);
constexpr std::size_t kFieldWidth = 11;

// A carriage return counts as blank, so that one left by a CRLF line end is trimmed away.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The result is a view into the same characters, not a copy, and lasts no longer than they do.
std::string_view trim(std::string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char &c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// substr shortens its count to what is there, so a text shorter than the prefix simply compares
// unequal.
bool starts_with(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

// Whitespace-separated tokens of a line.
void split_blank(std::string_view line, std::vector<std::string_view> &out) {
  // Clearing keeps the vector's capacity, so that splitting row after row seldom allocates. The
  // tokens are views into the line.
  out.clear();
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && is_space(line[i])) ++i;
    const std::size_t start = i;
    while (i < line.size() && !is_space(line[i])) ++i;
    // Trailing blanks end the line with an empty token, which is dropped here.
    if (i > start) out.push_back(line.substr(start, i - start));
  }
}

// True when parse_number has no complaint. It does not ask for an integer: parse_coordinate tests
// for fractions itself.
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
  // Only this exact shape is rewritten: "Aug 28 2008 12:33:46" matches at k = 7 and gives
  // 2008-08-28T12:33:46, the clock copied as it stands. A day or year out of range matches no
  // month, and the text is returned unconverted.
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
      std::snprintf(buf, sizeof buf, "%04d-%02zu-%02dT", year, k + 1, day);
      return buf + std::string(t[3]);
    }
  }
  return to_utf8(text);
}

// Where a latitude can come from, the most trusted first.
enum Source { kNmea, kOperatorKey, kOperatorBare, kDepthColumn, kSources };

// read_header() must succeed once before next() is called. The fields of a row are views into the
// line just read.
class CnvReader final : public Reader {
 public:
  explicit CnvReader(std::unique_ptr<LineReader> lines) : lines_(std::move(lines)) {
    header_.format = Format::cnv;
  }

  // `first` is a line already taken from the reader, so it is handled before lines_->next() is
  // called. Returns an error, or nothing once *END* is reached and the header holds together.
  std::optional<Error> read_header(std::string_view first) {
    std::string_view line = first;
    for (;;) {
      const long at = lines_->line_number();
      const std::string_view t = trim(line);
      // Must come before the general handling of '*' lines, which would take *END* for an ordinary
      // one.
      if (starts_with(t, "*END*")) {
        end_line_ = at;
        return finish_header();
      }
      if (!t.empty() && t[0] != '*' && t[0] != '#')
        return Error{at, "",
                     "\"" + printable(t) + "\" is not a header line, and no *END* came before it"};
      if (!t.empty())
        if (auto bad = header_line(t, at)) return bad;
      // A false result means either the end of the input or a failed read; lines_->error() tells
      // them apart.
      if (!lines_->next(line)) {
        if (lines_->error()) return Error{lines_->line_number(), "", *lines_->error()};
        return Error{at, "", "the header has no *END* line"};
      }
    }
  }

  // Returns false both at the end of the data and on an error; error_ is set only in the second
  // case.
  bool next() override {
    std::string_view line;
    while (lines_->next(line)) {
      line_ = lines_->line_number();
      const std::string_view t = trim(line);
      if (t.empty()) continue;
      // True for the first line that is not blank, so that at most one line of titles is skipped;
      // a later one is an error.
      const bool first = !data_seen_;
      data_seen_ = true;
      // Split before the title test, because is_title() looks at fields_. Titles may contain
      // blanks, so their count is not judged.
      const bool split = split_row(line, t);
      // A line of column titles sometimes follows *END*.
      if (first && is_title(t)) continue;
      if (split) return true;
      // fields_ still holds the blank-separated tokens here, as split_row() regroups them only
      // when it succeeds.
      error_ = Error{line_, "",
                     std::to_string(fields_.size()) + (fields_.size() == 1 ? " value" : " values") +
                         ", the header has " + std::to_string(header_.columns.size()) +
                         " columns (# nquan = " + std::to_string(header_.columns.size()) + ")"};
      return false;
    }
    if (lines_->error()) error_ = Error{lines_->line_number(), "", *lines_->error()};
    return false;
  }

 private:
  // Splits a data line into one field per column: at whitespace, or where
  // values that fill their 11 characters touch, at every 11th character.
  bool split_row(std::string_view line, std::string_view trimmed) {
    split_blank(trimmed, fields_);
    const std::size_t n = header_.columns.size();
    if (fields_.size() == n) return true;
    // Only the right end is trimmed: leading blanks belong to the first column's 11 characters,
    // and removing them would shift every cut.
    std::string_view right = line;
    while (!right.empty() && is_space(right.back())) right.remove_suffix(1);
    // Touching values can only make too few tokens, never too many. The length must fit exactly:
    // three columns need 33 characters, cut at 0, 11 and 22.
    if (fields_.size() > n || right.size() != n * kFieldWidth) return false;
    fields_.resize(n);
    for (std::size_t k = 0; k < n; ++k)
      fields_[k] = trim(right.substr(k * kFieldWidth, kFieldWidth));
    return true;
  }

  // Column titles, not values: letters other than an exponent's, and no
  // field a number.
  bool is_title(std::string_view t) const {
    bool letters = false;
    for (const char c : t)
      letters = letters || (std::isalpha(static_cast<unsigned char>(c)) && c != 'e' && c != 'E');
    double v = 0.0;
    // One field that parses is enough to make the line data, so a row with a stray word beside its
    // numbers is not dropped as titles.
    return letters && std::none_of(fields_.begin(), fields_.end(),
                                   [&](std::string_view f) { return whole_number(f, v); });
  }

  // Needs a line that is not empty, which read_header() ensures. Only '#' lines can fail; '*'
  // lines are free text, and what cannot be understood there is passed over.
  std::optional<Error> header_line(std::string_view t, long at) {
    if (t[0] == '#') return processing_line(trim(t.substr(1)), t, at);
    const bool operator_line = starts_with(t, "**");
    const std::string_view body = trim(t.substr(operator_line ? 2 : 1));
    // Either separator will do, and the first one found splits key from value.
    const std::size_t sep = body.find_first_of(":=");
    if (sep != std::string_view::npos) {
      const std::string key = lower(trim(body.substr(0, sep)));
      const std::string_view value = body.substr(sep + 1);
      const bool nmea = starts_with(key, "nmea ");
      const std::string name = nmea ? key.substr(5) : key;
      if (name == "latitude" || name == "lat")
        offer_latitude(nmea ? kNmea : kOperatorKey, value, t, at);
      if (name == "longitude" || name == "lon" || name == "long") {
        const auto v = parse_coordinate(value, 'E', 'W', 180.0);
        // The first longitude stays unless an NMEA line follows, which replaces it.
        if (v && (!header_.longitude || nmea)) header_.longitude = HeaderValue{*v, at, to_utf8(t)};
      }
    } else if (operator_line) {
      // An operator's bare position: "04 06.34 N".
      const char h = body.empty() ? '\0' : static_cast<char>(std::toupper(body.back()));
      if (h == 'N' || h == 'S') offer_latitude(kOperatorBare, body, t, at);
    }
    return std::nullopt;
  }

  std::optional<Error> processing_line(std::string_view body, std::string_view line, long at) {
    // Tested before the search for '=', since a name line has one too and its key would come out
    // as "name 3".
    if (starts_with(body, "name ")) return name_line(trim(body.substr(5)), line, at);
    const std::size_t eq = body.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    const std::string key = lower(trim(body.substr(0, eq)));
    const std::string_view value = trim(body.substr(eq + 1));
    if (key == "nquan") {
      long n = 0;
      const auto r = std::from_chars(value.data(), value.data() + value.size(), n);
      // The test of r.ptr refuses trailing characters, such as "12x", which from_chars alone would
      // read as 12.
      if (r.ec != std::errc{} || r.ptr != value.data() + value.size() || n < 1 || n > 100000)
        return Error{at, "", "\"" + printable(value) + "\" is not a number of columns (# nquan)"};
      nquan_ = static_cast<std::size_t>(n);
    } else if (key == "bad_flag") {
      double v = 0.0;
      if (auto bad = parse_number(value, v)) return Error{at, "", "# bad_flag: " + *bad};
      header_.bad_flag = v;
    } else if (key == "file_type") {
      // Only noted here; finish_header() judges it and reports this line's number.
      file_type_ = lower(value);
      file_type_line_ = at;
    } else if (key == "start_time") {
      header_.start_time = iso_time(value);
    } else if (key == "interval") {
      header_.interval = to_utf8(value);
    }
    return std::nullopt;
  }

  // "3 = c0S/m: Conductivity [S/m]", with anything after the brackets.
  std::optional<Error> name_line(std::string_view body, std::string_view line, long at) {
    std::size_t index = 0;
    const auto r = std::from_chars(body.data(), body.data() + body.size(), index);
    // If no digits were found, r.ptr is still at the start of the body, so this is well defined
    // before r.ec is tested below.
    const std::string_view rest = trim(std::string_view(r.ptr, body.data() + body.size() - r.ptr));
    // The bound on the index also limits how far names_ can be made to grow.
    if (r.ec != std::errc{} || rest.empty() || rest[0] != '=' || index >= 100000)
      return Error{at, "", "\"# name " + printable(body) + "\" is not a column name line"};
    const std::string_view def = trim(rest.substr(1));
    const std::size_t colon = def.find(':');
    Column c;
    c.name = to_utf8(trim(def.substr(0, colon)));
    if (c.name.empty()) return Error{at, "", "column " + std::to_string(index) + " has no name"};
    std::string_view extra;
    if (colon != std::string_view::npos) {
      std::string_view d = trim(def.substr(colon + 1));
      const std::size_t open = d.find('[');
      // Without a complete pair of brackets the unit stays empty and the whole text becomes the
      // description.
      const std::size_t close = open == std::string_view::npos ? open : d.find(']', open);
      if (close != std::string_view::npos) {
        c.unit = to_utf8(trim(d.substr(open + 1, close - open - 1)));
        extra = d.substr(close + 1);
        d = d.substr(0, open);
      }
      c.description = to_utf8(trim(d));
    }
    // Names may come in any order. A gap stays as an entry with an empty name, which
    // finish_header() counts as missing; this is why an empty name is refused above.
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

  // The first value that parses is kept for each source. One that does not parse is no error and
  // leaves the place open for a later line.
  void offer_latitude(Source source, std::string_view value, std::string_view line, long at) {
    if (latitude_[source]) return;
    if (const auto v = parse_coordinate(value, 'N', 'S', 90.0))
      latitude_[source] = HeaderValue{*v, at, to_utf8(line)};
  }

  std::optional<Error> finish_header() {
    if (!file_type_.empty() && file_type_ != "ascii") {
      return Error{file_type_line_, "",
                   "\"" + printable(file_type_) +
                       "\" data (# file_type) cannot be read: only ascii .cnv files are"};
    }
    if (names_.empty()) return Error{end_line_, "", "the header names no columns (# name lines)"};
    // Without # nquan the names themselves set the count, and only a gap among them can still be
    // an error.
    const std::size_t n = nquan_ == kNone ? names_.size() : nquan_;
    std::size_t named = 0;
    // With nquan = 3 and names for columns 0 and 2 only, names_ has three entries but named is 2,
    // and the header is refused.
    for (std::size_t i = 0; i < names_.size() && i < n; ++i) named += !names_[i].name.empty();
    if (names_.size() > n)
      return Error{end_line_, "",
                   "the header names column " + std::to_string(names_.size() - 1) +
                       " but has only " + std::to_string(n) + " (# nquan = " + std::to_string(n) +
                       ")"};
    if (named < n)
      return Error{end_line_, "",
                   "the header names " + std::to_string(named) + " of its " + std::to_string(n) +
                       " columns (# nquan = " + std::to_string(n) + ")"};
    header_.columns = std::move(names_);
    // The slots lie in the order of Source, so the first one filled is the most trusted, wherever
    // its line stood in the header.
    auto *const best = std::find_if(latitude_.begin(), latitude_.end(),
                                    [](const auto &l) { return l.has_value(); });
    if (best != latitude_.end()) header_.latitude = std::move(*best);
    line_ = end_line_;
    header_.line = end_line_;
    return std::nullopt;
  }

  std::unique_ptr<LineReader> lines_;
  // Indexed by column number; an empty name marks a column not named yet.
  std::vector<Column> names_;
  std::size_t nquan_ = kNone;
  std::string file_type_;
  long file_type_line_ = 0;
  long end_line_ = 0;
  std::array<std::optional<HeaderValue>, kSources> latitude_;
  bool data_seen_ = false;
};

}  // namespace

// `positive` and `negative` must be capitals, as the text's last letter is raised before the
// comparison. "04 06.34 N" gives 4 + 6.34 / 60, about 4.1057; with S it is negative. Returns
// nothing for text it cannot read or a value beyond the limit.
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
    // With minutes, degrees must be whole and not negative: adding 30 minutes to -4 would give
    // -3.5, not -4.5.
    if (!whole_number(t[1], minutes) || !(minutes >= 0.0 && minutes < 60.0) || degrees < 0.0 ||
        degrees != std::floor(degrees))
      return std::nullopt;
    degrees += minutes / 60.0;
  }
  // A minus sign and a hemisphere letter together are ambiguous, so "-4.1 S" is refused.
  if (hemisphere && degrees < 0.0) return std::nullopt;
  const double v = sign * degrees;
  // The limit itself is allowed: 90 N passes, 90.1 N does not.
  if (!(std::fabs(v) <= limit)) return std::nullopt;
  return v;
}

// Takes ownership of `lines`. On failure it returns null with `error` set, and the line reader is
// destroyed with the unfinished reader; on success `error` is emptied.
std::unique_ptr<Reader> cnv_reader(std::unique_ptr<LineReader> lines, std::string_view first,
                                   std::optional<Error> &error) {
  auto reader = std::make_unique<CnvReader>(std::move(lines));
  error = reader->read_header(first);
  if (error) return nullptr;
  return reader;
}

}  // namespace seawater::cast
