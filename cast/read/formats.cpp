// The input formats (readers.def), and the options of reading.
#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "hex.hpp"
#include "options.hpp"
#include "source.hpp"
#include "text.hpp"

#define SEAWATER_READER(name)    \
  namespace seawater::cast {     \
  const Format &name##_format(); \
  }
#include "readers.def"
#undef SEAWATER_READER

namespace seawater::cast {

const std::vector<const Format *> &formats() {
  static const std::vector<const Format *> table{
#define SEAWATER_READER(name) &name##_format(),
#include "readers.def"
#undef SEAWATER_READER
  };
  return table;
}

const Format *find_format(std::string_view name) {
  const auto &all = formats();
  const auto f =
      std::find_if(all.begin(), all.end(), [&](const Format *x) { return name == x->name; });
  return f == all.end() ? nullptr : *f;
}

std::string format_names() {
  const auto &all = formats();
  std::vector<std::string_view> names(all.size());
  std::transform(all.begin(), all.end(), names.begin(), [](const Format *f) { return f->name; });
  return or_list(names);
}

namespace {

Refusal format(Settings &s, std::string_view text, int /*choice*/) {
  const std::string name = lower_trimmed(text);
  if (find_format(name) == nullptr)
    return "\"" + printable(text) + "\" is not a format; the formats are " + format_names();
  s.get<ReadSettings>().format = name;
  return std::nullopt;
}

Refusal sensor(Settings &s, std::string_view text, int /*choice*/) {
  long v = 0;
  if (auto bad = read_integer(text, 1, 2, v)) return bad;
  s.get<ReadSettings>().sensor = static_cast<int>(v);
  return std::nullopt;
}

Refusal bad_value(Settings &s, std::string_view text, int /*choice*/) {
  double v = 0.0;
  if (auto bad = read_number(text, v)) return bad;
  s.get<ReadSettings>().bad_value = v;
  return std::nullopt;
}

}  // namespace

std::vector<Option> reader_options() {
  const auto &all = formats();
  static const std::string help = format_names() + ", instead of telling them apart by content";
  std::vector<Option> out{{"format", "NAME", help.c_str(), Kind::text, kCasts, {}, format},
                          {"sensor",
                           "N",
                           ".cnv: 1 for the primary sensor pair, 2 for the secondary",
                           Kind::integer,
                           kCasts,
                           {},
                           sensor},
                          {"bad-value",
                           "V",
                           "the value that marks a missing sample (beside nan; .cnv: # bad_flag)",
                           Kind::number,
                           kCasts,
                           {},
                           bad_value}};
  for (const Format *f : all) out.insert(out.end(), f->options.begin(), f->options.end());
  return out;
}

std::optional<OptionError> check_readers(const Settings &settings) {
  for (const Format *f : formats())
    if (f->check != nullptr)
      if (auto bad = f->check(settings)) return bad;
  return std::nullopt;
}

std::string Header::label(std::size_t column) const {
  const std::string &name = columns[column].name;
  return traits.short_names ? name : lower_trimmed(name);
}

namespace {

// UTF-16 text (Windows' "Unicode" export): a byte-order mark, or ASCII with
// a NUL byte before or after each character.
bool utf16(std::string_view start) {
  if (starts_with(start, "\xFF\xFE") || starts_with(start, "\xFE\xFF")) return true;
  if (start.size() < 4) return false;
  const auto nul = [&](std::size_t i) { return start[i] == '\0'; };
  return (!nul(0) && nul(1) && !nul(2) && nul(3)) || (nul(0) && !nul(1) && nul(2) && !nul(3));
}

// What each format's file is, for a file that is none of them: "a raw .hex
// is ...; a .cnv, ...; CSV, ...".
std::string formats_need() {
  std::string out;
  for (const Format *f : formats())
    out +=
        std::string(out.empty() ? "" : "; ") + f->called + (out.empty() ? " is " : ", ") + f->shape;
  return out;
}

// The shape of a raw file, the one format Data Conversion reads.
std::string raw_shape() {
  const auto &all = formats();
  const auto raw =
      std::find_if(all.begin(), all.end(), [](const Format *f) { return f->traits.raw; });
  return raw != all.end() ? (*raw)->shape : "";
}

// Why the start of a file, which no Sea-Bird reader takes, is no text for
// the CSV reader either: "gzip" for gzip-compressed data, else what makes
// it binary (a control character, NUL included, in its first line, where a
// CSV header names columns; a text field of a row may hold any byte);
// empty when it is text.
std::string not_text(std::string_view start) {
  if (starts_with(start, "\x1F\x8B")) return "gzip";
  std::size_t i = starts_with(start, "\xEF\xBB\xBF") ? 3 : 0;
  while (i < start.size() &&
         (start[i] == '\n' || start[i] == '\r' || start[i] == ' ' || start[i] == '\t'))
    ++i;
  for (; i < start.size() && start[i] != '\n'; ++i) {
    const auto c = static_cast<unsigned char>(start[i]);
    if ((c < 0x20 && c != '\t' && c != '\r') || c == 0x7F) {
      char what[64];
      std::snprintf(what, sizeof what, "binary data (byte %zu is 0x%02X)", i + 1, c);
      return what;
    }
  }
  return "";
}

// The first line of a text, as a message shows it.
std::string first_line(std::string_view start) {
  if (starts_with(start, "\xEF\xBB\xBF")) start.remove_prefix(3);
  const std::size_t first = start.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return "";
  start.remove_prefix(first);
  return std::string(trim(start.substr(0, start.find('\n'))));
}

}  // namespace

std::unique_ptr<Source> open_source(std::FILE *in, const Settings &settings,
                                    std::optional<Error> &error) {
  // The start of the file tells its format; it is handed to the reader,
  // since a pipe cannot be read again.
  std::string start(std::size_t{1} << 16, '\0');
  start.resize(std::fread(start.data(), 1, start.size(), in));
  if (start.empty() && std::ferror(in)) {
    error = Error{1, "", "read error: " + error_text(errno)};
    return nullptr;
  }
  if (utf16(start)) {
    error = Error{1, "", "the file is UTF-16 text: save it as UTF-8"};
    return nullptr;
  }
  const std::string &named = settings.get<ReadSettings>().format;
  const Format *format = named.empty() ? nullptr : find_format(named);
  for (const Format *f : formats())
    if (format == nullptr && f->recognise(start)) format = f;
  if (format == nullptr) format = formats().back();
  // No Sea-Bird form: the last format, CSV, takes any text, and nothing else.
  const bool unrecognised = named.empty() && format == formats().back();
  const std::string binary = unrecognised ? not_text(start) : "";
  if (binary == "gzip") {
    error =
        Error{0, "", "gzip-compressed data: decompress it first (gzip -dc FILE | seawater ...)"};
    return nullptr;
  }
  // Data Conversion takes raw files; a calibration is for them alone.
  const bool calibration = !settings.get<HexSettings>().xmlcon.empty();
  if (!format->traits.raw && (settings.command == kConvert || calibration)) {
    std::string why =
        (settings.command == kConvert ? std::string("convert reads")
                                      : subject(settings.face, "xmlcon") + " is for") +
        " raw Sea-Bird .hex files";
    const std::string line = unrecognised ? first_line(start) : "";
    if (!unrecognised)
      why += "; this is " + std::string(format->description);
    else if (!binary.empty())
      why += " (" + raw_shape() + "); this is " + binary;
    else if (line.empty())
      why = "empty input, expected a raw Sea-Bird .hex file";
    else
      why += " (" + raw_shape() + "); this is neither a .hex nor a .cnv: its first line is \"" +
             printable(line, 60) + "\"";
    error = Error{0, "", why};
    return nullptr;
  }
  if (!binary.empty()) {
    error = Error{
        0, "",
        "not a cast file: " + binary + ", which none of the formats is (" + formats_need() + ")"};
    return nullptr;
  }
  return format->open(in, start, settings, error);
}

}  // namespace seawater::cast
