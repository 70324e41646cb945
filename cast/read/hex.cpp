/*
 * Turns a Sea-Bird raw .hex file into a Source of engineering values. is_hex tells the form from
 * the start of a file, and open_hex builds a HexReader, whose header pass picks the instrument,
 * makes its conversion, fixes the width of a scan and fills the Header that later stages see.
 * After that each scan goes from line to words to values to the selected columns. The header pass
 * already decodes the first scan, so a pending flag, shared by opening, rewinding and reading,
 * keeps that scan from being lost. The options at the end fill HexSettings, which must be complete
 * before a file is opened.
 */
#include "hex.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "calibration.hpp"
#include "instruments.hpp"
#include "lines.hpp"
#include "numbers.hpp"
#include "options.hpp"
#include "seabird.hpp"
#include "text.hpp"
#include "vocabulary.hpp"

namespace seawater::cast {

namespace {

// A hex digit's value; 0xFF for any other byte.
constexpr std::array<unsigned char, 256> hex_values() {
  std::array<unsigned char, 256> t{};
  // The marker has its high four bits set while a digit's value, 0 to 15, has none, so decode can
  // OR a whole line's values together and test them once.
  for (auto &v : t) v = 0xFF;
  for (int c = '0'; c <= '9'; ++c)
    t[static_cast<std::size_t>(c)] = static_cast<unsigned char>(c - '0');
  for (int c = 'A'; c <= 'F'; ++c) {
    t[static_cast<std::size_t>(c)] = static_cast<unsigned char>(c - 'A' + 10);
    const int small = c - 'A' + 'a';
    t[static_cast<std::size_t>(small)] = static_cast<unsigned char>(c - 'A' + 10);
  }
  return t;
}
constexpr std::array<unsigned char, 256> kHex = hex_values();

// An empty text is not hex: without that test all_of would accept it.
bool all_hex(std::string_view t) {
  return !t.empty() && std::all_of(t.begin(), t.end(), [](char c) {
    return kHex[static_cast<unsigned char>(c)] != 0xFF;
  });
}

// The conversion's own wording wins when it has one; otherwise the text is built as "name:
// description [unit]", the brackets left out for a column with no unit.
std::string definition(const Column &c) {
  if (!c.definition.empty()) return c.definition;
  std::string d = c.name + ": " + c.description;
  if (!c.unit.empty()) d += " [" + c.unit + "]";
  return d;
}

// Reads one file in a single pass, or again after rewind. The layout, the conversion and the
// selected columns are set once by open and stay as they are; only the line reader, the pending
// flag, the cut line and the conversion's running state start over.
class HexReader final : public Source {
 public:
  std::optional<Error> open(std::FILE *in, const std::string &start, const Settings &settings) {
    in_ = in;
    const long at = std::ftell(in);
    // The bytes in `start` were already taken from the stream, so the file begins that many before
    // the present position: at 65536 with 65536 bytes read, the offset is 0. ftell fails on a
    // pipe, which leaves -1 and makes rewind refuse.
    offset_ = at < 0 ? -1 : at - static_cast<long>(start.size());
    lines_ = std::make_unique<LineReader>(in, start);
    if (auto bad = read_header(settings)) return bad;
    return std::nullopt;
  }

  bool next(Scan &scan) override {
    // The first scan was decoded already, for the conversion to start from.
    if (pending_) {
      pending_ = false;
    } else if (std::string_view line; !next_scan(line)) {
      return false;
    }
    // Scans must be converted in file order, each once, since the conversion may carry state from
    // one to the next; restart is what sets that state back.
    conv_->convert(words_.data(), values_.data());
    const std::size_t n = selected_.size();
    scan.line = line_;
    scan.texted = false;
    scan.cell.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
      const double v = values_[selected_[i]];
      // The comparison is exact, so only the very value of the flag counts as missing. A NaN from
      // the conversion equals nothing and stays a number cell.
      const bool bad = bad_ && v == *bad_;
      scan.v[i] = bad ? std::numeric_limits<double>::quiet_NaN() : v;
      scan.cell[i] = bad ? Cell::missing : Cell::number;
    }
    return true;
  }

  bool rewind() override {
    if (offset_ < 0 || std::fseek(in_, offset_, SEEK_SET) != 0) {
      error_ = Error{0, "", "the input cannot be read a second time"};
      return false;
    }
    std::clearerr(in_);
    // No start text this time: after the seek the stream itself gives those bytes again, and
    // passing them too would read them twice.
    lines_ = std::make_unique<LineReader>(in_, std::string_view{});
    pending_ = false;
    // The second pass finds a cut last line anew; a value kept from the first would leave a note
    // even if this pass never reached it.
    cut_line_ = 0;
    std::string_view line;
    while (lines_->next(line))
      if (starts_with(trim(line), "*END*")) break;
    // *END* must fall on the same line as in the first pass, because the layout and columns worked
    // out then are used again without reading the header anew.
    if (lines_->line_number() != header_.line) {
      error_ = Error{header_.line, "", "the input changed while it was read"};
      return false;
    }
    // The conversion starts again from the first scan.
    if (next_scan(line)) {
      pending_ = true;
      conv_->restart(words_.data());
    }
    // A file with no scans rewinds well, and next then reports the end; only an error met while
    // seeking the first scan makes this fail.
    return !error_;
  }

  std::vector<std::string> end_notes() const override {
    std::vector<std::string> notes;
    conv_->end_notes(notes);
    if (cut_line_ > 0)
      notes.push_back("line " + std::to_string(cut_line_) + ", the last, is a scan cut short (" +
                      std::to_string(cut_digits_) + " of its " + std::to_string(digits_) +
                      " hex digits: the upload ended in it): left out, the scans before it "
                      "converted");
    return notes;
  }

 private:
  // The next line with a scan, blank lines passed over.
  bool next_line(std::string_view &line) {
    // Only trailing blanks are cut. A leading blank stays and counts towards the width, so decode
    // refuses the line.
    while (lines_->next(line)) {
      while (!line.empty() && is_blank(line.back())) line.remove_suffix(1);
      if (!line.empty()) return true;
    }
    // False means either the end or a failed read, so callers must look at error_ to tell them
    // apart.
    if (lines_->error()) error_ = Error{lines_->line_number(), "", *lines_->error()};
    return false;
  }

  // The next scan line, decoded: false at the end or on an error. A last
  // line shorter than a scan, of hex digits, is an upload cut short (the
  // instrument's link dropped): the end, with a note; one anywhere else is
  // a damaged scan.
  bool next_scan(std::string_view &line) {
    if (!next_line(line)) return false;
    // Taken before the look-ahead below, which moves the reader on to a later line.
    const long at = lines_->line_number();
    // Only a short line of pure hex digits can be a cut upload; too long a line, or one with a
    // foreign character, goes to decode, which names the fault.
    if (line.size() >= digits_ || !all_hex(line)) return decode(line, at);
    cut_.assign(line);
    // Another line follows, so the short one is damage inside the file: decode fails on its length
    // and reports it at its own line. With 22 digits to a scan, a line of 10 is an error here but
    // only a note at the end of the file.
    if (std::string_view after; next_line(after)) return decode(cut_, at);
    if (error_) return false;
    cut_line_ = at;
    cut_digits_ = cut_.size();
    return false;
  }

  // The words of a scan line, each checked.
  bool decode(std::string_view line, long at) {
    line_ = at;
    // The widths add up to digits_, so once the length matches, the loop below cannot run past the
    // line.
    if (line.size() != digits_) {
      error_ =
          Error{at, "", "a scan of " + std::to_string(line.size()) + " characters; " + expected_};
      return false;
    }
    // Read as unsigned, since a byte from 0x80 up would be a negative index into the table where
    // char is signed.
    const auto *p = reinterpret_cast<const unsigned char *>(line.data());
    unsigned char any = 0;
    for (std::size_t f = 0; f < widths_.size(); ++f) {
      std::uint32_t w = 0;
      for (int k = 0; k < widths_[f]; ++k, ++p) {
        const unsigned char v = kHex[*p];
        any |= v;
        // Each digit moves the earlier ones up four bits: "1A3" gives 0x1, 0x1A, then 0x1A3.
        w = (w << 4) | (v & 0x0F);
      }
      words_[f] = w;
    }
    // One foreign character is enough to set high bits here, as 0x0A | 0xFF is 0xFF. Only then is
    // the line searched again for its place, so good scans pay for no test on each digit.
    if (any & 0xF0) {
      const auto *const bad = std::find_if(line.begin(), line.end(), [](char c) {
        return kHex[static_cast<unsigned char>(c)] == 0xFF;
      });
      error_ = Error{at, "",
                     "character " + std::to_string(bad - line.begin() + 1) + " is \"" +
                         printable(std::string_view(bad, 1)) + "\", not a hex digit; " + expected_};
      return false;
    }
    return true;
  }

  // The order matters: the header lines identify the instrument, the calibration is read and its
  // serial numbers compared before the conversion is made, and the layout and columns come from
  // that conversion. The first scan can be decoded only once the layout is known.
  std::optional<Error> read_header(const Settings &settings) {
    header_.format = "hex";
    header_.traits = hex_traits;
    SeabirdHeader seabird;
    HexHeader hex;
    std::string_view line;
    long first = 0;
    for (;;) {
      if (!lines_->next(line)) {
        if (lines_->error()) return Error{lines_->line_number(), "", *lines_->error()};
        return Error{
            lines_->line_number(), "",
            first == 0 ? "empty input, expected a .hex header" : "the header has no *END* line"};
      }
      const long at = lines_->line_number();
      if (at == 1 && starts_with(line, "\xEF\xBB\xBF")) line.remove_prefix(3);
      const std::string_view t = trim(line);
      // Blank lines are dropped only before the first header line; later ones are kept with the
      // header.
      if (first == 0 && t.empty()) continue;
      if (first == 0) {
        first = at;
        header_.line_end = lines_->crlf() ? "\r\n" : "\n";
      }
      if (starts_with(t, "*END*")) break;
      if (!t.empty() && t[0] == '#')
        return Error{at, "",
                     "\"" + printable(t) +
                         "\" is a line of the vendor's processing: this is a converted .cnv "
                         "file, not a raw .hex"};
      if (!t.empty() && t[0] != '*')
        return Error{at, "",
                     "\"" + printable(t) + "\" is not a header line, and no *END* came before it"};
      if (auto bad = seabird.add(line, at)) return bad;
      hex.lines.emplace_back(line);
    }
    const long end = lines_->line_number();
    if (auto bad = seabird.finish(end, header_, false)) return bad;
    hex.first_line = first;
    hex.cast_time = seabird.cast_time();
    hex.face = settings.face;
    // Must follow the loop, when all the lines are in: the instruments' recognisers and the
    // coefficients look things up in this header.
    hex.index();

    const auto &known = instruments();
    // The first instrument in the table that recognises the header is taken, so order decides if
    // two would.
    const auto found = std::find_if(known.begin(), known.end(),
                                    [&](const Instrument &i) { return i.recognise(hex); });
    const Instrument *instrument = found == known.end() ? nullptr : &*found;
    if (instrument == nullptr) {
      const std::string which =
          hex.identity.empty()
              ? std::string(
                    "the header names no instrument (no \"* Sea-Bird ... "
                    "Data File:\" line)")
              : "the header's instrument \"" + printable(hex.identity) + "\" is not converted yet";
      return Error{first, "", which + ": the instruments recognised are " + instrument_names()};
    }
    Calibration calibration;
    const std::string &xmlcon = settings.get<HexSettings>().xmlcon;
    if (!xmlcon.empty())
      if (auto bad = read_calibration(xmlcon, calibration)) return bad;
    std::vector<std::string> notes;
    // Another instrument's calibration converts without a fault into wrong
    // numbers: the serial numbers the header states must be its sensors'.
    std::string forced;
    if (const std::vector<SerialMismatch> differ = serial_mismatches(hex, calibration);
        !differ.empty()) {
      std::string stated, theirs;
      for (std::size_t k = 0; k < differ.size(); ++k) {
        // Three mismatches read "a, b and c", two read "a and b"; `forced` uses commas alone, as
        // it becomes a parameter's value in the output's header.
        const char *sep = k == 0 ? "" : k + 1 == differ.size() ? " and " : ", ";
        stated += sep + differ[k].header_text;
        theirs += sep + differ[k].sensor + " sensor " + differ[k].calibration + " (its line " +
                  std::to_string(differ[k].calibration_line) + ")";
        forced += std::string(k == 0 ? "" : ", ") + differ[k].sensor + " sensor " +
                  differ[k].calibration + " for " + differ[k].header_text;
      }
      const std::string force = spelt(settings.face, "force-calibration");
      if (!settings.get<HexSettings>().force_calibration)
        return Error{differ[0].header_line, "",
                     "the header states " + stated + ", but " + calibration.file + " calibrates " +
                         theirs + ": another instrument's calibration; " + force +
                         " converts with it all the same (a sensor swapped at sea)"};
      notes.push_back(force + ": converted with " + calibration.file + "'s " + theirs +
                      " where the header states " + stated +
                      "; the output's header records it (datcnv_force_calibration)");
    }
    std::optional<Error> error;
    conv_ = instrument->make(hex, calibration, notes, error);
    if (!conv_) return error ? error : Error{end, "", "cannot convert this instrument"};
    // A conversion can come back along with an error, since coefficients that could not be read
    // are filled with NaN; it must not be used then.
    if (error) return error;

    // The layout, and what a message says of it.
    digits_ = 0;
    widths_.clear();
    expected_ = "the header's " + std::string(instrument->name) + " scans are ";
    std::string fields;
    for (const HexField &f : conv_->layout) {
      // A word is 32 bits, so a field takes at most 8 digits.
      widths_.push_back(std::min(f.digits, 8));
      digits_ += static_cast<std::size_t>(widths_.back());
      fields += (fields.empty() ? "" : ", ") + f.what + " " + std::to_string(f.digits);
    }
    expected_ += std::to_string(digits_) + " hex digits (" + fields + ")";
    if (!conv_->layout_description.empty()) expected_ = conv_->layout_description;
    words_.assign(widths_.size(), 0);
    values_.assign(conv_->columns.size(), 0.0);

    // The columns: all the conversion gives, or those a converted .cnv
    // given as the calibration wrote, in its order.
    selected_.clear();
    if (calibration.origin == Calibration::Origin::cnv) {
      std::vector<std::string> unknown;
      for (const std::string &name : calibration.names) {
        const auto c = std::find_if(conv_->columns.begin(), conv_->columns.end(),
                                    [&](const Column &x) { return x.name == name; });
        // With conversion columns A, B and the names B, X, A, B, selected_ becomes 1, 0: X goes to
        // the unknown list and the second B is dropped, so no column comes out twice.
        if (c == conv_->columns.end())
          unknown.push_back(name);
        else if (std::find(selected_.begin(), selected_.end(),
                           static_cast<std::size_t>(c - conv_->columns.begin())) == selected_.end())
          selected_.push_back(static_cast<std::size_t>(c - conv_->columns.begin()));
      }
      if (selected_.empty())
        return Error{0, "",
                     "its # name lines name none of the columns the " +
                         std::string(instrument->name) + " gives here",
                     calibration.file};
      if (!unknown.empty()) {
        std::string list;
        for (const std::string &u : unknown) list += (list.empty() ? "" : ", ") + printable(u);
        notes.push_back("the columns of " + calibration.file + " that Data Conversion of the " +
                        instrument->name + " does not give here are left out: " + list);
      }
    } else {
      for (std::size_t i = 0; i < conv_->columns.size(); ++i) selected_.push_back(i);
    }
    // Built in the order of selected_, which next follows too, so header column i describes value
    // i of each scan.
    for (const std::size_t i : selected_) header_.columns.push_back(conv_->columns[i]);
    header_.bad_flag = bad_flag;

    // The first scan, read now for a start time that only it gives.
    if (next_scan(line)) {
      pending_ = true;
      // The words are kept in words_ for next to convert; nothing may decode another scan before
      // that.
      conv_->restart(words_.data());
    } else if (error_) {
      return error_;
    }
    // Read after restart, since the first scan may have supplied part of this.
    if (!conv_->header.interval.empty()) header_.interval = conv_->header.interval;
    header_.interval_seconds = conv_->header.seconds;
    if (!conv_->header.start_iso.empty()) {
      header_.start_time = conv_->header.start_iso;
      header_.start_time_source = start_time_note(conv_->header.start_time);
    }

    // The header the vendor's Data Conversion writes; the writer makes the
    // counts, names and spans again.
    CnvHeader own;
    own.padding = data_conversion_padding;
    for (const Column &c : header_.columns) own.names.push_back(definition(c));
    for (std::size_t k = 0; k < header_.columns.size(); ++k)
      own.spans.push_back(span_line(k, "", "", 0, data_conversion_padding));
    if (!header_.interval.empty()) own.interval = interval_line(header_.interval, 0);
    own.start_time = conv_->header.start_time;
    own.bad_flag = bad_flag_text(bad_flag);
    // Taken after the conversion was made, as that is handed the calibration and may set its
    // sensor list.
    own.before_file_type = calibration.lines;
    const std::vector<std::string> lines = cnv_header_lines(own);
    header_.lines.insert(header_.lines.end(), lines.begin(), lines.end());
    const std::size_t n = header_.columns.size();

    Header::Module module;
    module.name = "datcnv";
    const bool flag = std::any_of(header_.columns.begin(), header_.columns.end(),
                                  [](const Column &c) { return c.name == flag_name; });
    // The flag column is not counted: 8 columns with a flag give datcnv_vars = 7.
    module.date_note = " [datcnv_vars = " + std::to_string(n - (flag ? 1 : 0)) + "]";
    module.also_read = xmlcon;
    module.parameters = {"datcnv_skipover = 0"};
    if (!forced.empty()) module.parameters.push_back("datcnv_force_calibration = " + forced);
    header_.module = std::move(module);
    header_.notes = std::move(notes);
    // The moves come last, since the steps above still read the notes and the calibration.
    header_.calibration = std::make_shared<const Calibration>(std::move(calibration));
    return std::nullopt;
  }

  std::FILE *in_ = nullptr;
  long offset_ = -1;  // where the file starts in `in`; -1: it cannot be read again
  std::unique_ptr<LineReader> lines_;
  std::unique_ptr<HexConversion> conv_;
  std::vector<int> widths_;
  std::size_t digits_ = 0;
  std::string expected_;
  // One word for each field of the layout, overwritten by each decode.
  std::vector<std::uint32_t> words_;
  // One value for each column the conversion gives, including those not selected.
  std::vector<double> values_;
  std::vector<std::size_t> selected_;  // the conversion's column of each of ours
  bool pending_ = false;               // the first scan's words are decoded, not yet converted
  // The line of the scan last decoded, which next reports with its values.
  long line_ = 0;
  std::string cut_;    // a short line, kept while the line after it is sought
  long cut_line_ = 0;  // the last line, cut short; 0: none
  std::size_t cut_digits_ = 0;
};

}  // namespace

// Every line up to *END* must start with '*' or be blank, and *END* must lie within the piece
// given; a header with no scans after it still counts.
bool is_hex(std::string_view start) {
  if (starts_with(start, "\xEF\xBB\xBF")) start.remove_prefix(3);
  bool header = false, ended = false;
  while (!start.empty()) {
    const std::size_t nl = start.find('\n');
    const std::string_view t = trim(start.substr(0, nl));
    start.remove_prefix(nl == std::string_view::npos ? start.size() : nl + 1);
    if (t.empty()) continue;
    // The first scan line says it, even cut short at the end of what was read.
    if (ended) return all_hex(t);
    if (t[0] != '*') return false;
    header = true;
    if (starts_with(t, "*END*")) ended = true;
  }
  return header && ended;
}

// On an error the reader is dropped and null returned, so a caller gets either a source or an
// error, not both.
std::unique_ptr<Source> open_hex(std::FILE *in, const std::string &start, const Settings &settings,
                                 std::optional<Error> &error) {
  auto reader = std::make_unique<HexReader>();
  error = reader->open(in, start, settings);
  if (error) return nullptr;
  return reader;
}

namespace {

Refusal xmlcon(Settings &s, std::string_view text, int /*choice*/) {
  // Refused because an empty name elsewhere means that no calibration file was given.
  if (text.empty()) return std::string("an empty file name");
  s.get<HexSettings>().xmlcon = text;
  return std::nullopt;
}

Refusal force_calibration(Settings &s, std::string_view text, int /*choice*/) {
  return read_switch(text, s.get<HexSettings>().force_calibration);
}

// The two options may come in either order, so their dependence is checked on the finished
// settings and not while each is parsed.
std::optional<OptionError> check_hex(const Settings &settings) {
  const auto &hex = settings.get<HexSettings>();
  if (hex.force_calibration && hex.xmlcon.empty())
    return OptionError{"force-calibration", "needs " + spelt(settings.face, "xmlcon") +
                                                ": the .hex header's own coefficients are its "
                                                "instrument's"};
  return std::nullopt;
}

}  // namespace

// Built once, on the first call, and the same object is returned from then on, so its address can
// be kept in the table of formats.
const Format &hex_format() {
  static const Format format{
      "hex",
      "Sea-Bird raw .hex",
      "a raw .hex",
      "'*' header lines to *END*, then a scan a line in hex digits",
      hex_traits,
      is_hex,
      open_hex,
      {{"xmlcon",
        "FILE",
        ".hex: the calibration, from the vendor's .xmlcon or a .cnv converted from the same "
        "instrument (its sensor list; an SBE 911plus needs its .xmlcon); default: the .hex "
        "header's coefficients",
        Kind::text,
        kCasts | kConvert,
        {},
        xmlcon},
       {"force-calibration",
        "",
        "with --xmlcon: convert even where its serial numbers differ from those the .hex header "
        "states (a sensor swapped at sea); the output's header records it",
        Kind::flag,
        kCasts | kConvert,
        {},
        force_calibration}},
      check_hex};
  return format;
}

}  // namespace seawater::cast
