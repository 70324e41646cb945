/*
 * Reads comma-separated text as records that must be as wide as the header. csv_reader gives the
 * first line to read_header, which makes column names of its fields; each later call to next skips
 * blank lines, splits one line and puts its values in fields_. Those values are views into the
 * line or into storage_, which the next split overwrites, so they hold only until next is called
 * again.
 */
#include "csv.hpp"

namespace seawater::cast {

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
      // A deque grows at its end without moving its strings, so views already pushed into fields
      // stay valid; a vector could move them. Strings left by earlier lines are reused first.
      if (used == storage.size()) storage.emplace_back();
      text = &storage[used++];
      text->clear();
      ++i;
      bool closed = false;
      while (i < line.size()) {
        if (line[i] == '"') {
          // A doubled quote stands for one: "a""b" in quotes reads as a"b.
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
    // Tested after the push, so a trailing comma still gives a last, empty field: a, is two
    // fields, and an empty line is one.
    if (i >= line.size()) break;
    ++i;  // the comma
  }
  return std::nullopt;
}

}  // namespace seawater::cast

namespace seawater::cast {

namespace {

bool is_blank(std::string_view line) {
  return line.find_first_not_of(" \t") == std::string_view::npos;
}

class CsvReader final : public Reader {
 public:
  explicit CsvReader(std::unique_ptr<LineReader> lines) : lines_(std::move(lines)) {}

  std::optional<Error> read_header(std::string_view first) {
    line_ = lines_->line_number();
    if (auto bad = split_fields(first, split_, storage_)) return Error{line_, "", *bad};
    for (const Field &f : split_) header_.columns.push_back({std::string(f.value), "", ""});
    header_.text = first;
    header_.line = line_;
    return std::nullopt;
  }

  bool next() override {
    std::string_view line;
    while (lines_->next(line)) {
      line_ = lines_->line_number();
      if (is_blank(line)) continue;
      if (auto bad = split_fields(line, split_, storage_)) {
        error_ = Error{line_, "", *bad};
        return false;
      }
      const std::size_t want = header_.columns.size();
      if (split_.size() != want) {
        error_ = Error{line_, "",
                       std::to_string(split_.size()) + (split_.size() == 1 ? " field" : " fields") +
                           ", the header has " + std::to_string(want)};
        return false;
      }
      fields_.resize(split_.size());
      for (std::size_t i = 0; i < split_.size(); ++i) fields_[i] = split_[i].value;
      text_ = line;
      return true;
    }
    // The end of the input and a read failure both return false; only error_ tells them apart.
    if (lines_->error()) error_ = Error{lines_->line_number(), "", *lines_->error()};
    return false;
  }

 private:
  std::unique_ptr<LineReader> lines_;
  std::vector<Field> split_;
  std::deque<std::string> storage_;
};

}  // namespace

std::unique_ptr<Reader> csv_reader(std::unique_ptr<LineReader> lines, std::string_view first,
                                   std::optional<Error> &error) {
  auto reader = std::make_unique<CsvReader>(std::move(lines));
  // A header that cannot be split leaves the reason in error and returns null; success clears
  // error.
  error = reader->read_header(first);
  if (error) return nullptr;
  return reader;
}

}  // namespace seawater::cast
