// The input formats, in the order a file's content is tried against them.
#include <algorithm>
#include <cerrno>

#include "cnv.hpp"
#include "csv.hpp"
#include "hex.hpp"
#include "options.hpp"
#include "source.hpp"
#include "text.hpp"

namespace seawater::cast {

const std::vector<Format> &formats() {
  static const std::vector<Format> table{
      {"hex", "Sea-Bird raw .hex", hex_traits, is_hex, open_hex},
      {"cnv", "Sea-Bird .cnv (ASCII)", cnv_traits, is_cnv, open_cnv},
      {"csv", "CSV with a header row", csv_traits, is_csv, open_csv},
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
  // Data Conversion takes raw files; a calibration is for them alone.
  if (!format->traits.raw && (settings.command == kConvert || !settings.xmlcon.empty())) {
    error = Error{0, "",
                  std::string(settings.command == kConvert ? "convert reads" : "--xmlcon is for") +
                      " raw Sea-Bird .hex files; this is " + format->description};
    return nullptr;
  }
  return format->open(in, start, settings, error);
}

}  // namespace seawater::cast
