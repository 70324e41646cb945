// The input formats, in the order a file's content is tried against them.
#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "cnv.hpp"
#include "csv.hpp"
#include "hex.hpp"
#include "options.hpp"
#include "source.hpp"
#include "text.hpp"

namespace seawater::cast {

const std::vector<Format> &formats() {
  static const std::vector<Format> table{
      {"hex", "Sea-Bird raw .hex", is_hex, open_hex},
      {"cnv", "Sea-Bird .cnv (ASCII)", is_cnv, open_cnv},
      {"csv", "CSV with a header row", is_csv, open_csv},
  };
  return table;
}

const Format *find_format(std::string_view name) {
  const auto &all = formats();
  const auto f =
      std::find_if(all.begin(), all.end(), [&](const Format &x) { return name == x.name; });
  return f == all.end() ? nullptr : &*f;
}

std::string format_names() {
  std::string out;
  const auto &all = formats();
  for (std::size_t i = 0; i < all.size(); ++i)
    out += std::string(i == 0 ? "" : i + 1 == all.size() ? " or " : ", ") + all[i].name;
  return out;
}

std::string Header::label(std::size_t column) const {
  const std::string &name = columns[column].name;
  return format == "csv" ? lower_trimmed(name) : name;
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

// What each format's file is, for a file that is none of them.
constexpr const char *kFormatsNeed =
    "a raw .hex is '*' header lines to *END*, then a scan a line in hex digits; a .cnv, '*' and "
    "'#' header lines to *END*, then rows of numbers; CSV, text: a header row of column names, "
    "then rows";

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
  const Format *format = settings.format.empty() ? nullptr : find_format(settings.format);
  for (const Format &f : formats())
    if (format == nullptr && f.recognise(start)) format = &f;
  if (format == nullptr) format = &formats().back();
  // No Sea-Bird form: the last format, CSV, takes any text, and nothing else.
  const bool unrecognised = settings.format.empty() && format == &formats().back();
  const std::string binary = unrecognised ? not_text(start) : "";
  if (binary == "gzip") {
    error =
        Error{0, "", "gzip-compressed data: decompress it first (gzip -dc FILE | seawater ...)"};
    return nullptr;
  }
  // Data Conversion takes raw files; a calibration is for them alone.
  const bool hex = std::string_view(format->name) == "hex";
  if (!hex && (settings.command == kConvert || !settings.xmlcon.empty())) {
    std::string why =
        std::string(settings.command == kConvert ? "convert reads" : "--xmlcon is for") +
        " raw Sea-Bird .hex files";
    const std::string line = unrecognised ? first_line(start) : "";
    if (!unrecognised)
      why += "; this is " + std::string(format->description);
    else if (!binary.empty())
      why += " ('*' header lines to *END*, then a scan a line in hex digits); this is " + binary;
    else if (line.empty())
      why = "empty input, expected a raw Sea-Bird .hex file";
    else
      why +=
          " ('*' header lines to *END*, then a scan a line in hex digits); this is neither "
          "a .hex nor a .cnv: its first line is \"" +
          printable(line, 60) + "\"";
    error = Error{0, "", why};
    return nullptr;
  }
  if (!binary.empty()) {
    error = Error{
        0, "",
        "not a cast file: " + binary + ", which none of the formats is (" + kFormatsNeed + ")"};
    return nullptr;
  }
  return format->open(in, start, settings, error);
}

}  // namespace seawater::cast
