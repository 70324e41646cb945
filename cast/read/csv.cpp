/*
 * Reads comma-separated text whose first line names the columns. Header and rows go through the
 * same split_fields, which gives each field as written and with its quoting undone. CsvReader
 * refills one field list and one string store for every line, so a row's values last only until
 * the next is read. The option handlers record unit and scale in CsvReadSettings, and csv_format
 * lists them beside the reader.
 */
#include "csv.hpp"

#include "text.hpp"
#include "text_source.hpp"

namespace seawater::cast {

// Plain fields are views into line; quoted ones have their value in storage. That is a deque
// because adding a string at its end leaves the earlier ones in place, so views already in fields
// stay good. Strings from an earlier call are overwritten, so the caller must be finished with
// them.
std::optional<std::string> split_fields(std::string_view line, std::vector<Field> &fields,
                                        std::deque<std::string> &storage) {
  fields.clear();
  std::size_t used = 0;
  std::size_t i = 0;
  for (;;) {
    const std::size_t start = i;
    if (i < line.size() && line[i] == '"') {
      // Quoted field.
      std::string *text = nullptr;
      if (used == storage.size()) storage.emplace_back();
      text = &storage[used++];
      text->clear();
      ++i;
      bool closed = false;
      while (i < line.size()) {
        if (line[i] == '"') {
          // A doubled quote stands for one: "a""b" has the value a"b, while its raw text keeps all
          // four quotes.
          if (i + 1 < line.size() && line[i + 1] == '"') {
            *text += '"';
            i += 2;
            continue;
          }
          closed = true;
          ++i;
          break;
        }
        *text += line[i++];
      }
      if (!closed) return std::string("unterminated quoted field");
      if (i < line.size() && line[i] != ',')
        return std::string("text after the closing quote of a field");
      fields.push_back({line.substr(start, i - start), *text});
    } else {
      const std::size_t comma = line.find(',', i);
      i = comma == std::string_view::npos ? line.size() : comma;
      const std::string_view f = line.substr(start, i - start);
      fields.push_back({f, f});
    }
    // Ends only after a field with no comma behind it: "a," goes round again and yields a second,
    // empty field, and an empty line yields one empty field.
    if (i >= line.size()) break;
    ++i;  // the comma
  }
  return std::nullopt;
}

}  // namespace seawater::cast

namespace seawater::cast {

namespace {

class CsvReader final : public TextSource {
 private:
  std::optional<Error> read_header(std::string_view first) override {
    header_.format = "csv";
    header_.traits = csv_traits;
    header_.line = lines_->line_number();
    if (auto bad = split_fields(first, split_, storage_)) return Error{header_.line, "", *bad};
    // Names are copied, since the first row reuses the storage they may point into.
    for (const Field &f : split_) header_.columns.push_back({std::string(f.value), "", "", ""});
    header_.text = first;
    return std::nullopt;
  }

  bool next_row(std::string_view &line, std::vector<std::string_view> &raw,
                std::vector<std::string_view> &value) override {
    while (lines_->next(line)) {
      if (is_blank(line)) continue;
      const long at = lines_->line_number();
      if (auto bad = split_fields(line, split_, storage_)) {
        error_ = Error{at, "", *bad};
        return false;
      }
      const std::size_t want = header_.columns.size();
      if (split_.size() != want) {
        error_ = Error{at, "",
                       std::to_string(split_.size()) + (split_.size() == 1 ? " field" : " fields") +
                           ", the header has " + std::to_string(want)};
        return false;
      }
      raw.resize(want);
      value.resize(want);
      for (std::size_t i = 0; i < want; ++i) {
        raw[i] = split_[i].raw;
        value[i] = split_[i].value;
      }
      return true;
    }
    if (lines_->error()) error_ = Error{lines_->line_number(), "", *lines_->error()};
    return false;
  }

  std::vector<Field> split_;
  std::deque<std::string> storage_;
};

}  // namespace

// Turns nothing away, not even empty text, so a first-match search would stop here.
bool is_csv(std::string_view /*start*/) { return true; }

std::unique_ptr<Source> open_csv(std::FILE *in, const std::string &start,
                                 const Settings & /*settings*/, std::optional<Error> &error) {
  auto reader = std::make_unique<CsvReader>();
  error = reader->open(in, start);
  if (error) return nullptr;
  return reader;
}

namespace {

Refusal conductivity_unit(Settings &s, std::string_view /*text*/, int choice) {
  auto &c = s.get<CsvReadSettings>();
  // The cast takes choice as the enumerator's own value, so the choices listed for this option
  // must keep to that numbering.
  c.conductivity_unit = static_cast<ConductivityUnit>(choice);
  // Set even when the default is named, so asking for mS/cm differs from giving no unit.
  c.units_given = true;
  return std::nullopt;
}

Refusal temperature_scale(Settings &s, std::string_view /*text*/, int choice) {
  auto &c = s.get<CsvReadSettings>();
  c.temperature_scale = static_cast<Scale>(choice);
  c.units_given = true;
  return std::nullopt;
}

}  // namespace

const Format &csv_format() {
  static const Format format{
      "csv",
      "CSV with a header row",
      "CSV",
      "text: a header row of column names, then rows",
      csv_traits,
      is_csv,
      open_csv,
      {{"conductivity-unit", "UNIT",
        "CSV: unit of the conductivity column, mS/cm (default), S/m or uS/cm", Kind::choice, kCasts,
        choices_of(conductivity_spellings()), conductivity_unit},
       {"temperature-scale", "SCALE",
        "CSV: scale of the temperature column, ipts68 (default) or its90", Kind::choice, kCasts,
        choices_of(scale_spellings()), temperature_scale}}};
  return format;
}

}  // namespace seawater::cast
