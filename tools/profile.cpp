/*
 * Turns a table of instrument samples read from a stream into CSV, adding derived columns either
 * to each row or to pressure bins. Control runs from opening the reader, through choosing latitude
 * and setting up the reduction, to a loop that pushes one sample per row. The reduction hands
 * results back through a sink, which writes rows at once but stores bins until the input ends.
 * Selecting one part of an unbinned cast needs an extra pass first, to find the deepest row.
 * Errors in the input and errors in writing are reported separately in the result, along with
 * notes for the user.
 */
#include "profile.hpp"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <set>
#include <string_view>
#include <vector>

#include "derived.hpp"
#include "numbers.hpp"
#include "reduce.hpp"
#include "text.hpp"

namespace seawater::tool {

namespace {

using cast::append_number;
using cast::Error;
using cast::format_number;
using cast::no_column;
using cast::parse_number;
using cast::printable;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Buffered output in fixed memory: rows are formatted straight into the
// buffer, and a line longer than the buffer goes out on its own. The first
// failure is kept, with its errno.
class Writer {
 public:
  // used_ never exceeds kSize, so the subtraction kSize - used_ in the methods below cannot wrap
  // around.
  explicit Writer(std::FILE *out) : out_(out), buf_(kSize) {}
  void append(std::string_view text) {
    if (text.size() > kSize - used_) {
      // Flushing first keeps the output in order, since an oversized text then goes straight to
      // the stream and must follow what is already buffered.
      flush();
      if (text.size() > kSize) {
        write(text.data(), text.size());
        return;
      }
    }
    std::memcpy(buf_.data() + used_, text.data(), text.size());
    used_ += text.size();
  }
  void append(char c) { append(std::string_view(&c, 1)); }
  void number(double v, int precision) {
    // The number is formatted in place, so kNumber bytes must be free beforehand. With 65500 of
    // the 65536 bytes used only 36 are left, and the buffer is flushed first.
    if (kSize - used_ < kNumber) flush();
    char *first = buf_.data() + used_;
    used_ =
        static_cast<std::size_t>(format_number(first, first + kNumber, v, precision) - buf_.data());
  }
  bool flush() {
    if (used_ > 0) write(buf_.data(), used_);
    // The buffer is emptied even when the write failed, so later appends still have room; their
    // text is then discarded by write().
    used_ = 0;
    return errno_ == 0;
  }
  // Flushes the stream too.
  bool close() {
    if (flush() && std::fflush(out_) != 0) errno_ = errno != 0 ? errno : EIO;
    return errno_ == 0;
  }
  int error() const { return errno_; }

 private:
  void write(const char *data, std::size_t n) {
    // After one failure nothing more is written, so the output has no gap followed by later rows,
    // and the errno kept is that of the first failure.
    if (errno_ != 0) return;
    // Cleared so that a stale errno is not taken for the cause of a short write; EIO stands in
    // when the library sets none.
    errno = 0;
    if (std::fwrite(data, 1, n, out_) != n) errno_ = errno != 0 ? errno : EIO;
  }

  static constexpr std::size_t kSize = std::size_t{1} << 16;
  static constexpr std::size_t kNumber = 64;
  std::FILE *out_;
  std::vector<char> buf_;
  std::size_t used_ = 0;
  int errno_ = 0;
};

// A CSV field for a header: quoted when it must be.
std::string csv_field(const std::string &text) {
  // Text without a comma, quote or line break is returned as it is. Otherwise it is wrapped in
  // quotes and inner quotes are doubled: a"b becomes "a""b".
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string out = "\"";
  for (const char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

std::string number_text(double v, int precision) {
  std::string s;
  append_number(s, v, precision);
  return s;
}

// Holds the state of a single run. The result is moved out when run() returns, and the counters
// and names are never reset, so each run needs a new object.
class Profile {
 public:
  Profile(std::FILE *out, const ProfileOptions &options) : options_(options), writer_(out) {}

  ProfileResult run(std::FILE *in) {
    // Remembered before anything is read, because the stream may not be at offset 0 when it is
    // handed over. A negative value means the position can't be told, and the input is then copied
    // if two passes are needed.
    const long start = std::ftell(in);
    long deepest = -1;
    // Only unbinned output of one part takes two passes; binned output and whole casts read the
    // input once, without seeking.
    const bool filter =
        options_.bin_width == 0.0 && options_.part.value_or(cast::Part::all) != cast::Part::all;
    // Closes the temporary copy on every way out of run().
    std::unique_ptr<std::FILE, int (*)(std::FILE *)> spool(nullptr, &std::fclose);
    if (filter) {
      // The part of a cast is known once its deepest sample is: a first pass
      // finds it, over a copy when the input cannot be read twice.
      if (start < 0 || std::fseek(in, start, SEEK_SET) != 0) {
        spool.reset(copy(in));
        if (!spool) return fail_output(errno);
        in = spool.get();
      }
      // A bad pressure found in this pass ends the run before any header is written, as
      // start_cast() has not been called yet.
      if (!open(in) || !find_deepest(deepest)) return finish_error();
      std::clearerr(in);
      // The copy begins where the input stood, so it is rewound to 0, while the input itself goes
      // back to its starting offset. The header is then read again by a second open().
      if (std::fseek(in, spool ? 0 : start, SEEK_SET) != 0) return fail_output(errno);
    }
    if (!open(in)) return finish_error();
    if (!start_cast(deepest)) return finish_error();
    while (reader_->next()) {
      if (!row()) return finish_error();
      // Checked on each row so that a long input is not read to its end once the output has
      // failed. The failure shows up only when the buffer is written, which can be many rows
      // later.
      if (writer_.error() != 0) return fail_output(writer_.error());
    }
    // next() returns false both at the end of the input and on a read error, so the two are told
    // apart here.
    if (reader_->error()) {
      result_.error = reader_->error();
      return finish_error();
    }
    // Must come before the bins are written and the notes made: it lets the reduction deliver what
    // it still holds, such as the last row, which has no following neighbour.
    reduction_->finish();
    if (binned()) write_bins_header_and_rows();
    notes_at_end();
    if (!writer_.close()) return fail_output(writer_.error());
    return std::move(result_);
  }

 private:
  bool binned() const { return options_.bin_width > 0.0; }

  // Copies the rest of the input to a temporary file and rewinds it. Returns null on failure, with
  // the file closed; on success the caller owns it.
  static std::FILE *copy(std::FILE *in) {
    std::FILE *t = std::tmpfile();
    if (t == nullptr) return nullptr;
    std::vector<char> buf(std::size_t{1} << 16);
    for (std::size_t n; (n = std::fread(buf.data(), 1, buf.size(), in)) > 0;)
      if (std::fwrite(buf.data(), 1, n, t) != n) {
        std::fclose(t);
        return nullptr;
      }
    if (std::fseek(t, 0, SEEK_SET) != 0) {
      std::fclose(t);
      return nullptr;
    }
    return t;
  }

  bool open(std::FILE *in) {
    std::optional<Error> bad;
    reader_ = cast::open_reader(in, options_.format, bad);
    if (!reader_) {
      result_.error = bad;
      return false;
    }
    const cast::Header &h = reader_->header();
    if (auto e = cast::find_inputs(h, options_.inputs, inputs_)) {
      // An error that carries no line of its own is placed at the header's line.
      if (e->line == 0) e->line = h.line;
      result_.error = e;
      return false;
    }
    // A bad value given in the options takes precedence over the header's flag; with neither, bad_
    // stays empty and no value is replaced.
    bad_ = options_.bad_value ? options_.bad_value : h.bad_flag;
    return true;
  }

  // A number field of the current row: NaN when it is the bad value.
  bool number(std::size_t column, double &value) {
    // The comparison is made on the parsed number, not the text, so with a bad value of -999 the
    // field "-999.0" is also treated as missing. A field that does not parse sets the result's
    // error and returns false.
    const std::string_view field = reader_->fields()[column];
    if (auto bad = parse_number(field, value)) {
      result_.error = Error{reader_->line(), name_of(column), *bad};
      return false;
    }
    if (bad_ && value == *bad_) value = kNaN;
    return true;
  }

  std::string name_of(std::size_t column) const {
    const auto &c = reader_->header().columns[column];
    return reader_->header().format == cast::Format::csv ? cast::lower_trimmed(c.name) : c.name;
  }

  // Counts rows from 0, including those without a pressure, exactly as seen_ does in row(), so
  // that the index means the same row in both passes. It stays -1 when no row has a pressure.
  bool find_deepest(long &deepest) {
    double max = kNaN;
    for (long i = 0; reader_->next(); ++i) {
      double P = 0.0;
      if (!number(inputs_.pressure, P)) return false;
      // Comparisons with NaN are false, so the second test is what lets the first real pressure
      // in. Equal pressures keep the earliest row: 5, 10, 10, 3 gives index 1.
      if (P > max || (std::isnan(max) && !std::isnan(P))) {
        max = P;
        deepest = i;
      }
    }
    if (reader_->error()) {
      result_.error = reader_->error();
      return false;
    }
    return true;
  }

  // Runs once the header is known and before the first row, as row() relies on the samples,
  // reduction and vectors made here.
  bool start_cast(long deepest) {
    const cast::Header &h = reader_->header();
    const cast::Latitude latitude = cast::choose_latitude(inputs_, options_.latitude, h.latitude);
    if (latitude.error) {
      result_.error = latitude.error;
      result_.error->line = h.line;
      return false;
    }
    latitude_ = latitude.value;
    const bool latitude_known = latitude.known;
    if (options_.csv_units_given && h.format == cast::Format::cnv)
      result_.notes.emplace_back(
          "--conductivity-unit and --temperature-scale are for CSV: the .cnv header gives "
          "the units");
    if (latitude.from_header)
      result_.notes.push_back("latitude " + number_text(latitude_, 8) + " from line " +
                              std::to_string(h.latitude->line) +
                              " of the header: " + printable(h.latitude->text, 200));
    if (!latitude_known)
      result_.notes.push_back(std::string(h.format == cast::Format::csv
                                              ? "no latitude column"
                                              : "no latitude column or header line") +
                              " and no --latitude: depth and n2 left out");

    plan_ = std::make_unique<cast::Plan>(inputs_, latitude_known, options_.reference_pressure);
    samples_ = std::make_unique<cast::Samples>(inputs_, options_.reference_pressure);
    cast::ReduceOptions ro;
    ro.bin_width = options_.bin_width;
    // Without a chosen part, bins use the downcast and plain rows use the whole cast.
    // notes_at_end() repeats this default, and the two must agree.
    ro.part = options_.part.value_or(binned() ? cast::Part::down : cast::Part::all);
    ro.min_samples = options_.min_samples;
    if (!binned() && ro.part != cast::Part::all)
      filter_ = std::make_unique<cast::CastFilter>(ro.part, deepest);
    const std::size_t ncols = h.columns.size();
    sink_ = std::make_unique<RowSink>(*this);
    // Carried columns go through the reduction only for bins. In row output their count is 0,
    // because the original text is kept in pending_ instead.
    reduction_ = std::make_unique<cast::Reduction>(*plan_, binned() ? ncols : 0, ro, *sink_);
    carried_.assign(ncols, kNaN);
    // Each column counts as numeric until row() meets a field that is not blank and does not
    // parse.
    numeric_.assign(ncols, true);
    // The bins' header has to wait until the last row, when it is known which columns are numeric.
    if (!binned()) write_header();
    return true;
  }

  // The output's names: the carried columns' first, then the derived ones.
  void write_header() {
    const cast::Header &h = reader_->header();
    cast::UniqueNames names;
    bool renamed = false;
    std::string line;
    for (std::size_t i = 0; i < h.columns.size(); ++i) {
      const std::string name = names.add(h.columns[i].name);
      renamed = renamed || name != h.columns[i].name;
      line += (i ? "," : "") + csv_field(name);
    }
    // A CSV header stands as it was written unless a name had to change.
    writer_.append(h.format == cast::Format::csv && !renamed ? std::string_view(h.text)
                                                             : std::string_view(line));
    // Derived names are added after the input's, so in a clash it is the derived column that gets
    // the new name, and a note says so.
    derived_names(names);
    for (const std::string &d : derived_) {
      writer_.append(',');
      writer_.append(d);
    }
    writer_.append('\n');
  }

  void derived_names(cast::UniqueNames &names) {
    for (const cast::Active &a : plan_->columns()) {
      derived_.push_back(names.add(a.name));
      if (derived_.back() != a.name)
        result_.notes.push_back("the input has a column " + a.name + "; the derived one is " +
                                derived_.back());
    }
  }

  bool row() {
    double P = 0.0, T = 0.0, X = 0.0, lat = latitude_;
    if (!number(inputs_.pressure, P) || !number(inputs_.temperature, T) ||
        !number(inputs_.has_conductivity() ? inputs_.conductivity : inputs_.salinity, X) ||
        (inputs_.latitude != no_column && !number(inputs_.latitude, lat)))
      return false;
    // A missing latitude is let through as NaN and counted below; only a real number out of range
    // stops the run.
    if (inputs_.latitude != no_column && !std::isnan(lat) && !valid_latitude(lat)) {
      result_.error = Error{reader_->line(), "latitude",
                            "latitude " + number_text(lat, 0) + " is outside [-90, 90]"};
      return false;
    }
    // Counted before the filter, so the index matches the one find_deepest() gave. pushed_ counts
    // only the rows kept: if row 1 of rows 0 to 2 is dropped, row 2 has index 2 here but is pushed
    // as 1.
    const long index = seen_++;
    if (filter_ && !filter_->keep(index, P)) return true;
    if (std::isnan(P) || std::isnan(T) || std::isnan(X) ||
        (inputs_.latitude != no_column && std::isnan(lat)))
      ++missing_;
    const cast::Sample s = (*samples_)(P, T, X, lat);
    if (binned()) {
      const auto &fields = reader_->fields();
      for (std::size_t i = 0; i < fields.size(); ++i) {
        double v = kNaN;
        const bool empty = fields[i].find_first_not_of(" \t") == std::string_view::npos;
        // Unlike the input columns, a carried field that does not parse is no error: it marks the
        // whole column as not numeric, and the column is left out of the bins. A blank field is
        // merely missing and leaves the column in.
        if (!empty && !parse_number(fields[i], v)) {
          if (bad_ && v == *bad_) v = kNaN;
        } else {
          numeric_[i] = numeric_[i] && empty;
          v = kNaN;
        }
        carried_[i] = v;
      }
    } else {
      // Kept until the row after it is read: N^2 needs both neighbours.
      std::string &text = pending_[pushed_ % 2];
      if (reader_->header().format == cast::Format::csv) {
        text.assign(reader_->text());
      } else {
        text.clear();
        for (std::size_t i = 0; i < reader_->fields().size(); ++i) {
          if (i) text += ',';
          text += reader_->fields()[i];
        }
      }
    }
    ++pushed_;
    // The row's text must already be in its slot, because the push may call back into RowSink and
    // write rows.
    reduction_->push(s, carried_.data());
    return true;
  }

  // Receives the reduction's results and passes them to the profile's writer or bin vectors. The
  // index given to sample() has to count pushed samples, as it selects the slot that row() filled.
  class RowSink final : public cast::Sink {
   public:
    explicit RowSink(Profile &p) : p_(p) {}
    void sample(long index, const double *derived) override {
      p_.writer_.append(p_.pending_[index % 2]);
      p_.write_derived(derived);
    }
    void bin(const cast::Bin &bin, const double *carried, const double *derived) override {
      p_.bins_.push_back(bin);
      // Only the pointer is stored, so the values it points to must stay in place until
      // write_bins_header_and_rows() has run. The derived values are copied instead.
      p_.bin_carried_.push_back(carried);
      p_.bin_derived_.insert(p_.bin_derived_.end(), derived, derived + p_.derived_count());
    }

   private:
    Profile &p_;
  };

  std::size_t derived_count() const { return plan_->columns().size(); }

  void write_derived(const double *derived) {
    for (std::size_t k = 0; k < derived_count(); ++k) {
      writer_.append(',');
      writer_.number(derived[k], options_.precision);
    }
    writer_.append('\n');
    ++result_.rows;
  }

  // Reached only when the whole input was read, so an input error in binned mode leaves no partial
  // table.
  void write_bins_header_and_rows() {
    const cast::Header &h = reader_->header();
    cast::UniqueNames names;
    // Taken first, so an input column also called bin_pressure is the one renamed.
    std::string line = names.add("bin_pressure");
    std::string dropped;
    for (std::size_t i = 0; i < h.columns.size(); ++i) {
      // The same test is repeated in the row loop below; both must skip the same columns, or the
      // values would shift under the wrong names.
      if (!numeric_[i]) {
        dropped += (dropped.empty() ? "" : ", ") + h.columns[i].name;
        continue;
      }
      line += "," + csv_field(names.add(h.columns[i].name));
    }
    if (!dropped.empty())
      result_.notes.push_back("left out of the bins, not numbers: " + printable(dropped));
    derived_names(names);
    for (const std::string &d : derived_) line += "," + d;
    line += "," + names.add("nbin") + "\n";
    writer_.append(line);
    for (std::size_t b = 0; b < bins_.size(); ++b) {
      writer_.number(bins_[b].centre, options_.precision);
      for (std::size_t i = 0; i < h.columns.size(); ++i) {
        if (!numeric_[i]) continue;
        writer_.append(',');
        writer_.number(bin_carried_[b][i], options_.precision);
      }
      for (std::size_t k = 0; k < derived_count(); ++k) {
        writer_.append(',');
        // The derived values of all bins lie end to end: with 3 derived columns, those of bin 2
        // start at position 6.
        writer_.number(bin_derived_[b * derived_count() + k], options_.precision);
      }
      writer_.append(',');
      writer_.append(std::to_string(bins_[b].samples));
      writer_.append('\n');
      ++result_.rows;
    }
  }

  void notes_at_end() {
    if (missing_ > 0) {
      std::string flag = "nan";
      if (bad_) flag = number_text(*bad_, 0) + " or nan";
      result_.notes.push_back(std::to_string(missing_) +
                              (missing_ == 1 ? " row has" : " rows have") + " a missing value (" +
                              flag + "): nan in the derived columns that need it");
    }
    // Row output drops loops in the filter, before the reduction sees them; binned output has no
    // filter and takes the reduction's count.
    const long loops = filter_ ? filter_->loops() : reduction_->loops();
    const cast::Part part = options_.part.value_or(binned() ? cast::Part::down : cast::Part::all);
    if (part != cast::Part::all)
      result_.notes.push_back(std::to_string(loops) + (loops == 1 ? " sample" : " samples") +
                              " dropped as loops of the instrument on the " +
                              (part == cast::Part::down ? "downcast" : "upcast"));
    if (reduction_->unplaced() > 0)
      result_.notes.push_back(std::to_string(reduction_->unplaced()) +
                              (reduction_->unplaced() == 1 ? " sample" : " samples") +
                              " without a pressure left out of the bins");
  }

  ProfileResult finish_error() {
    // The rows before a bad one go out, the last of them without its N^2.
    if (reduction_ && !binned()) reduction_->finish();
    if (!writer_.close()) result_.write_errno = writer_.error();
    return std::move(result_);
  }

  // Returns without flushing, so text still in the buffer is not written. A zero errno becomes
  // EIO, since zero would read as success.
  ProfileResult fail_output(int error) {
    result_.write_errno = error != 0 ? error : EIO;
    return std::move(result_);
  }

  // A reference, so the options must outlive the profile.
  const ProfileOptions &options_;
  Writer writer_;
  ProfileResult result_;
  std::unique_ptr<cast::Reader> reader_;
  cast::Inputs inputs_;
  std::optional<double> bad_;
  double latitude_ = kNaN;
  // The reduction is built on *plan_ and *sink_. Members are destroyed in reverse order, so
  // declaring reduction_ after both keeps them alive for as long as it exists.
  std::unique_ptr<cast::Plan> plan_;
  std::unique_ptr<cast::Samples> samples_;
  std::unique_ptr<cast::CastFilter> filter_;
  std::unique_ptr<RowSink> sink_;
  std::unique_ptr<cast::Reduction> reduction_;
  std::vector<std::string> derived_;
  std::vector<double> carried_;
  std::vector<bool> numeric_;
  std::string pending_[2];
  long seen_ = 0, pushed_ = 0, missing_ = 0;
  std::vector<cast::Bin> bins_;
  std::vector<const double *> bin_carried_;
  std::vector<double> bin_derived_;
};

}  // namespace

ProfileResult run_profile(std::FILE *in, std::FILE *out, const ProfileOptions &options) {
  Profile p(out, options);
  return p.run(in);
}

// Builds the help text, one line per derived column, with a remark on those that depend on
// conductivity input or a known latitude.
std::string describe_columns() {
  std::string out;
  for (const cast::DerivedColumn &c : cast::derived_columns) {
    std::string name = c.name;
    // Pads the name to a fixed width so the units line up: a 10-character name gets 14 spaces. A
    // name longer than 24 would be cut, and so would a unit longer than 13.
    name.resize(24, ' ');
    std::string unit = c.unit;
    unit.resize(13, ' ');
    std::string when;
    if (c.when == cast::When::conductivity_input) when = " (input has conductivity)";
    if (c.when == cast::When::latitude_known) when = " (latitude known)";
    out += "  " + name;
    out += unit;
    out += c.definition;
    out += when + "\n";
  }
  return out;
}

}  // namespace seawater::tool
