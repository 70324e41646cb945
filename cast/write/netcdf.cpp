#include "netcdf.hpp"

#include <H5Epublic.h>
#include <H5public.h>
#include <netcdf.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <functional>
#include <map>
#include <mutex>
#include <numeric>
#include <set>

#include "cf.hpp"
#include "clock.hpp"
#include "steps/bins.hpp"

namespace seawater::cast {

namespace {

// Rows held before they are written, and the chunk of a variable along the
// profile (128 KiB of doubles): a write per variable and block, not per row.
constexpr std::size_t kBlock = 16384;

// The errno of a failed netCDF call: netCDF hands a system error on as a
// positive status; an HDF5 failure is negative, and its cause is the errno
// the failing write left, when that is one a write makes.
int errno_of(int status) {
  if (status > 0) return status;
  switch (const int e = errno) {
    case ENOSPC:
    case EFBIG:
    case EDQUOT:
    case EIO:
    case EROFS:
    case EACCES:
    case EPERM:
      return e;
    default:
      return EIO;
  }
}

// A netCDF file being written; the first failure is kept as an errno and
// every call after it is skipped.
class NcFile {
 public:
  NcFile() = default;
  ~NcFile() { close(); }
  NcFile(const NcFile &) = delete;
  NcFile &operator=(const NcFile &) = delete;

  int error() const { return error_; }
  bool is_open() const { return open_; }

  template <class Call>
  bool call(Call c) {
    if (error_ != 0) return false;
    const std::lock_guard<std::mutex> hold(library_lock());
    errno = 0;
    const int status = c();
    if (status != NC_NOERR) error_ = errno_of(status);
    return status == NC_NOERR;
  }

  bool create(const std::string &path) {
    open_ = call([&] {
      // HDF5 closes the files left open when the process exits; one whose
      // write failed (a full disk) it cannot close, and crashes there.
      static const bool no_exit_hook = H5dont_atexit() >= 0;
      (void)no_exit_hook;
      // netCDF-C silences HDF5's printed error stacks in the thread that
      // first opens a file; Debian's thread-safe HDF5 keeps that setting per
      // thread, so each writing thread (--jobs) silences its own. The
      // failure is reported as ours.
      thread_local const bool quiet = H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr) >= 0;
      (void)quiet;
      return nc_create(path.c_str(), NC_CLOBBER | NC_NETCDF4 | NC_CLASSIC_MODEL, &id_);
    });
    return open_;
  }

  int dimension(const std::string &name, std::size_t length) {
    int d = -1;
    call([&] { return nc_def_dim(id_, name.c_str(), length, &d); });
    return d;
  }

  void text(int var, const std::string &name, const std::string &value) {
    call([&] { return nc_put_att_text(id_, var, name.c_str(), value.size(), value.data()); });
  }

  void attribute(int var, const Attribute &a) {
    if (a.is_number)
      call([&] { return nc_put_att_double(id_, var, a.name.c_str(), NC_DOUBLE, 1, &a.number); });
    else
      text(var, a.name, a.text);
  }

  // A variable over `dims`, chunked as `chunks` (empty: stored whole), with
  // its attributes, its fill value and its scalar coordinates.
  int variable(const CfVariable &v, const std::vector<int> &dims,
               const std::vector<std::size_t> &chunks, const std::string &coordinates) {
    const nc_type type = v.type == CfVariable::Type::integer ? NC_INT
                         : v.type == CfVariable::Type::text  ? NC_CHAR
                                                             : NC_DOUBLE;
    int var = -1;
    call([&] {
      return nc_def_var(id_, v.name.c_str(), type, static_cast<int>(dims.size()), dims.data(),
                        &var);
    });
    if (!chunks.empty()) {
      call([&] { return nc_def_var_chunking(id_, var, NC_CHUNKED, chunks.data()); });
      // Each chunk is written once, whole: a cache of two is enough, and
      // memory stays flat however long the cast (the library's default
      // holds megabytes for every variable).
      const std::size_t bytes =
          std::accumulate(chunks.begin(), chunks.end(), 2 * sizeof(double), std::multiplies<>());
      call([&] { return nc_set_var_chunk_cache(id_, var, bytes, 7, 1.0f); });
    }
    if (v.fill)
      call([&] { return nc_put_att_double(id_, var, "_FillValue", NC_DOUBLE, 1, &cf_fill); });
    for (const Attribute &a : v.attributes) attribute(var, a);
    if (!coordinates.empty()) text(var, "coordinates", coordinates);
    if (v.type == CfVariable::Type::text) text(var, "_Encoding", "utf-8");
    return var;
  }

  void put(int var, std::size_t start, std::size_t count, const double *values) {
    call([&] { return nc_put_vara_double(id_, var, &start, &count, values); });
  }
  void put(int var, const double *values) {
    call([&] { return nc_put_var_double(id_, var, values); });
  }
  void put_text(int var, const std::vector<std::size_t> &start,
                const std::vector<std::size_t> &count, const char *text) {
    call([&] { return nc_put_vara_text(id_, var, start.data(), count.data(), text); });
  }
  void redef() {
    call([&] { return nc_redef(id_); });
  }
  void enddef() {
    call([&] { return nc_enddef(id_); });
  }

  // Closes; the first error. Everything is flushed first. A file whose
  // write failed (a full disk, a file size limit) is let go, not closed:
  // netCDF-C's nc_abort and nc_close flush HDF5's metadata again, and when
  // that fails too, netCDF 4.9 lists the file's open objects through HDF5
  // and crashes there. The temporary is removed by the caller; what is left
  // is one descriptor and the library's memory of the file.
  int close() {
    if (open_) {
      const std::lock_guard<std::mutex> hold(library_lock());
      open_ = false;
      errno = 0;
      int status = error_ == 0 ? nc_sync(id_) : NC_NOERR;
      if (status != NC_NOERR && error_ == 0) error_ = errno_of(status);
      if (error_ == 0) {
        errno = 0;
        status = nc_close(id_);
        if (status != NC_NOERR) error_ = errno_of(status);
      }
    }
    return error_;
  }

  int id() const { return id_; }

 private:
  // netCDF-C and Debian's serial HDF5 keep state of their own for every
  // file, unguarded: casts written at once (--output-dir --jobs) take
  // turns in the library, each call whole.
  static std::mutex &library_lock() {
    static std::mutex m;
    return m;
  }

  int id_ = -1;
  bool open_ = false;
  int error_ = 0;
};

bool regular_file(const std::string &path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

const char *kNotAFile =
    "NetCDF is written to a regular file (the library seeks in it), not to standard output, a "
    "device or a FIFO";

// The written columns of a cast, a block of rows at a time (or all of
// them, held): column by column, NaN as the fill value where the variable
// has one; the fields that were text (not numbers, so missing in the file)
// counted per column.
class Rows {
 public:
  // `hold`: every row is kept until the end (bins, which are few).
  void plan(const CfPlan &plan, bool hold = false) {
    columns_.clear();
    fill_.clear();
    for (const CfVariable &v : plan.variables) {
      if (v.column == no_column) continue;
      columns_.push_back(v.column);
      fill_.push_back(v.fill);
    }
    limit_ = hold ? static_cast<std::size_t>(-1) : kBlock;
    values_.assign(columns_.size(), {});
    for (std::vector<double> &c : values_) c.reserve(hold ? 64 : kBlock);
    text_.assign(columns_.size(), 0);
    used_ = 0;
  }
  // False once the block is full.
  bool add(const Scan &scan) {
    for (std::size_t k = 0; k < columns_.size(); ++k) {
      const std::size_t c = columns_[k];
      const double v = scan.v[c];
      values_[k].push_back(fill_[k] && std::isnan(v) ? cf_fill : v);
      if (c < scan.cell.size() && scan.cell[c] == Cell::text) ++text_[k];
    }
    return ++used_ < limit_;
  }
  std::size_t size() const { return columns_.size(); }
  std::size_t used() const { return used_; }
  const double *column(std::size_t k) const { return values_[k].data(); }
  void clear() {
    for (std::vector<double> &c : values_) c.clear();
    used_ = 0;
  }
  // The chunk of a variable defined now: the block, or the rows held when
  // they are fewer (a short cast stays small on disk).
  std::size_t chunk() const { return std::max<std::size_t>(1, std::min(used_, kBlock)); }

  // "column c: 3 fields are not numbers: missing in the NetCDF file".
  void notes(const Schema &schema, std::vector<std::string> &out) const {
    for (std::size_t k = 0; k < columns_.size(); ++k)
      if (text_[k] > 0) out.push_back(text_fields_note(schema[columns_[k]].name, text_[k]));
  }

 private:
  std::vector<std::size_t> columns_;
  std::vector<bool> fill_;
  std::vector<std::vector<double>> values_;
  std::vector<long> text_;
  std::size_t used_ = 0, limit_ = kBlock;
};

// The place among a plan's column variables of the bin centre; no_column
// for none.
std::size_t centre_of(const CfPlan &plan, const Schema &schema) {
  std::size_t k = 0;
  for (const CfVariable &v : plan.variables) {
    if (v.column == no_column) continue;
    if (schema[v.column].role == Role::bin_centre) return k;
    ++k;
  }
  return no_column;
}

// One cast, one file: the rows along obs, a block at a time, the pressure
// their vertical coordinate; bins, held to the end, along their centres
// where those run one way (CF's coordinate variable), else along obs too.
// The dimension is unlimited.
class NetcdfWriter final : public Sink {
 public:
  NetcdfWriter(const Target &target, const Settings &settings)
      : path_(target.path), settings_(settings) {}

  void begin(const Context & /*ctx*/) override {
    planned_ = defined_ = false;
    done_ = 0;
    rows_ = 0;
    if (!regular_file(path_)) {
      refusal_ = Error{0, "", kNotAFile};
      errno_ = EINVAL;
    }
  }

  void row(const Scan &scan, const Context &ctx) override {
    if (errno_ != 0) return;
    if (!planned_) plan(ctx, true);
    ++rows_;
    if (!rows_buffer_.add(scan)) flush();
  }

  void end(const Context &ctx) override {
    if (ctx.aborted || errno_ != 0) {
      file_.close();
      return;
    }
    if (!planned_) plan(ctx, true);
    // The bins are all held: whether their centres can be the coordinate
    // variable is known now.
    if (centre_ != no_column && !defined_)
      plan(ctx, strictly_monotonic(rows_buffer_.column(centre_), rows_buffer_.used()));
    flush();
    rows_buffer_.notes(ctx.schema, notes_);
    notes_.insert(notes_.end(), plan_.notes.begin(), plan_.notes.end());
    if (!plan_.missing.empty()) notes_.push_back(feature_note(plan_.missing, false));
    if (const int e = file_.close()) errno_ = e;
  }

 private:
  void plan(const Context &ctx, bool centres_one_way) {
    const bool again = planned_;
    planned_ = true;
    plan_ = cf_plan(ctx.schema, written_columns(ctx.schema), ctx.header,
                    cast_info(ctx.header, ctx.input_name, ctx.clock), settings_,
                    history_line(settings_, ctx.clock), centres_one_way);
    if (again) return;  // the same columns: the rows held stand
    centre_ = centre_of(plan_, ctx.schema);
    rows_buffer_.plan(plan_, centre_ != no_column);
  }

  void define() {
    defined_ = true;
    file_.create(path_);
    const int along = file_.dimension(plan_.dimension, NC_UNLIMITED);
    int strlen = -1;
    ids_.clear();
    for (const CfVariable &v : plan_.variables) {
      std::vector<int> dims;
      std::vector<std::size_t> chunks;
      if (v.column != no_column) {
        dims = {along};
        chunks = {rows_buffer_.chunk()};
      } else if (v.type == CfVariable::Type::text) {
        if (strlen < 0)
          strlen = file_.dimension("name_strlen", std::max<std::size_t>(1, v.text.size()));
        dims = {strlen};
      }
      ids_.push_back(file_.variable(v, dims, chunks, v.coordinates));
    }
    for (const Attribute &a : plan_.globals) file_.attribute(NC_GLOBAL, a);
    file_.enddef();
    for (std::size_t i = 0; i < plan_.variables.size(); ++i) {
      const CfVariable &v = plan_.variables[i];
      if (v.column != no_column) continue;
      if (v.type == CfVariable::Type::text)
        file_.put_text(ids_[i], {0}, {v.text.size()}, v.text.data());
      else
        file_.put(ids_[i], &v.value);
    }
  }

  void flush() {
    if (!defined_) define();
    for (std::size_t k = 0; k < rows_buffer_.size() && rows_buffer_.used() > 0; ++k)
      file_.put(ids_[k], done_, rows_buffer_.used(), rows_buffer_.column(k));
    done_ += rows_buffer_.used();
    rows_buffer_.clear();
    if (file_.error() != 0) errno_ = file_.error();
  }

  std::string path_;
  const Settings &settings_;
  CfPlan plan_;
  Rows rows_buffer_;
  NcFile file_;
  std::vector<int> ids_;  // of plan_.variables; the columns' first
  bool planned_ = false, defined_ = false;
  std::size_t centre_ = no_column;  // the bin centre among the column variables
  std::size_t done_ = 0;            // rows in the file
};

// A cruise in one file, laid out by CruiseLayout (cruise.hpp). Held casts
// are kept and written at the end; the others as they come, each after the
// one before along obs, a variable that a later cast brings defined then
// (the casts before it read as missing).
class NetcdfCruise final : public CruiseWriter {
 public:
  NetcdfCruise(const Target &target, const Settings &settings, std::vector<std::string> casts)
      : path_(target.path),
        settings_(settings),
        layout_(settings, std::move(casts)),
        rows_(layout_.casts().size()) {}

  Sink &cast(std::size_t i) override {
    current_ = std::make_unique<CastWriter>(*this, i);
    return *current_;
  }

  int finish() override {
    current_.reset();
    if (!regular_file(path_)) return EINVAL;
    layout_.finish();
    if (layout_.binned())
      write_bins();
    else if (layout_.held())
      write_held();
    else
      finish_scans();
    return file_.close();
  }

 private:
  class CastWriter final : public CruiseMember {
   public:
    CastWriter(NetcdfCruise &cruise, std::size_t i)
        : CruiseMember(cruise.settings_, cruise.layout_.casts()[i]), cruise_(cruise), i_(i) {}
    void begin(const Context & /*ctx*/) override {
      if (!regular_file(cruise_.path_)) {
        refusal_ = Error{0, "", kNotAFile};
        errno_ = EINVAL;
      }
    }

   private:
    std::optional<std::string> join(const Context &ctx, const CastInfo &info,
                                    const CfPlan &plan) override {
      if (i_ == 0) cruise_.layout_.set_clock(ctx.clock);
      if (auto why = cruise_.layout_.join(i_, info, plan)) return why;
      rows_buffer_.plan(plan);
      return std::nullopt;
    }
    void take(const Scan &scan) override {
      CruiseProfile &p = cruise_.layout_.profile(i_);
      ++p.count;
      if (cruise_.layout_.held()) {
        for (const std::size_t c : columns()) cruise_.rows_[i_].push_back(scan.v[c]);
        if (p.centre != no_column) p.centres.push_back(scan.v[columns()[p.centre]]);
      } else if (!rows_buffer_.add(scan)) {
        flush();
      }
    }
    void done() override {
      if (!cruise_.layout_.held()) flush();
    }
    void flush() {
      if (rows_buffer_.used() > 0 || !cruise_.file_.is_open())
        cruise_.write_scans(i_, rows_buffer_);
      rows_buffer_.clear();
      if (cruise_.file_.error() != 0) errno_ = cruise_.file_.error();
    }

    NetcdfCruise &cruise_;
    std::size_t i_;
    Rows rows_buffer_;
  };

  // The dimensions of the file, by name.
  void create() {
    file_.create(path_);
    dims_.clear();
    for (const CruiseDimension &d : layout_.dimensions())
      dims_[d.name] = file_.dimension(d.name, d.unlimited ? NC_UNLIMITED : d.length);
  }

  std::vector<int> dims_of(const CruiseVariable &v) {
    std::vector<int> out;
    // cppcheck-suppress useStlAlgorithm
    for (const std::string &d : v.dims) out.push_back(dims_[d]);
    return out;
  }

  // The profile variables and rowSize: their ids, in the layout's order.
  void define_profiles(const std::vector<CruiseVariable> &variables) {
    for (const CruiseVariable &v : variables)
      if (v.kind == CruiseVariable::Kind::profile || v.kind == CruiseVariable::Kind::row_size)
        profile_ids_.push_back(file_.variable(v.v, dims_of(v), {}, v.coordinates));
  }

  void put_profiles(const std::vector<CruiseVariable> &variables) {
    const std::vector<CruiseProfile> &profiles = layout_.profiles();
    const std::size_t n = profiles.size();
    const std::size_t len = layout_.name_length();
    std::size_t k = 0;
    for (const CruiseVariable &v : variables) {
      if (v.kind == CruiseVariable::Kind::row_size) {
        std::vector<double> counts(n);
        std::transform(profiles.begin(), profiles.end(), counts.begin(),
                       [](const CruiseProfile &p) { return static_cast<double>(p.count); });
        file_.put(profile_ids_[k++], counts.data());
      } else if (v.kind == CruiseVariable::Kind::profile && v.v.name == "profile_name") {
        std::vector<char> names(n * len, '\0');
        for (std::size_t i = 0; i < n; ++i)
          std::copy(profiles[i].name.begin(), profiles[i].name.end(),
                    names.begin() + static_cast<long>(i * len));
        file_.put_text(profile_ids_[k++], {0, 0}, {n, len}, names.data());
      } else if (v.kind == CruiseVariable::Kind::profile) {
        file_.put(profile_ids_[k++], layout_.profile_values(v.v.name).data());
      }
    }
  }

  void globals() {
    for (const Attribute &a : layout_.globals()) file_.attribute(NC_GLOBAL, a);
  }

  // Casts along obs: the file is made with the first block; each block goes
  // after the rows before it.
  void write_scans(std::size_t i, const Rows &rows) {
    if (!file_.is_open()) {
      // The dimensions as they stand: obs is unlimited, the others known.
      create();
    } else {
      file_.redef();
    }
    const CruiseProfile &p = layout_.profile(i);
    // The coordinates attribute is set at the end, once the profile
    // variables are known.
    ids_.resize(layout_.variables().size(), -1);
    for (const std::size_t u : p.vars)
      if (ids_[u] < 0)
        ids_[u] = file_.variable(layout_.variables()[u], {dims_["obs"]}, {rows.chunk()}, "");
    file_.enddef();
    for (std::size_t k = 0; k < rows.size() && rows.used() > 0; ++k)
      file_.put(ids_[p.vars[k]], obs_, rows.used(), rows.column(k));
    obs_ += rows.used();
  }

  // Held casts whose bins do not all run one way (both legs): along obs,
  // each cast's rows after the one before.
  void write_held() {
    const std::vector<CruiseProfile> &profiles = layout_.profiles();
    const std::size_t total = layout_.dimensions().back().length;
    create();
    const std::size_t chunk = std::max<std::size_t>(1, std::min(total, kBlock));
    ids_.clear();
    for (const CfVariable &v : layout_.variables())
      // cppcheck-suppress useStlAlgorithm
      ids_.push_back(file_.variable(v, {dims_["obs"]}, {chunk}, ""));
    file_.enddef();
    std::vector<double> column;
    for (std::size_t i = 0; i < profiles.size(); ++i) {
      const CruiseProfile &p = profiles[i];
      const std::vector<double> &rows = rows_[i];
      const std::size_t w = p.vars.size();
      column.resize(p.count);
      for (std::size_t k = 0; k < w && p.count > 0; ++k) {
        const CfVariable &var = layout_.variables()[p.vars[k]];
        for (std::size_t r = 0; r < p.count; ++r) {
          const double v = rows[r * w + k];
          column[r] = var.fill && std::isnan(v) ? cf_fill : v;
        }
        file_.put(ids_[p.vars[k]], obs_, p.count, column.data());
      }
      obs_ += p.count;
    }
    finish_scans();
  }

  void finish_scans() {
    if (!file_.is_open()) {
      // No cast had a row, or a cast at all.
      Rows none;
      if (layout_.profiles().empty()) return;
      write_scans(0, none);
    }
    file_.redef();
    const std::vector<CruiseVariable> variables = layout_.file();
    define_profiles(variables);
    for (const CruiseVariable &v : variables)
      if (v.kind == CruiseVariable::Kind::column && !v.coordinates.empty() && ids_[v.index] >= 0)
        file_.text(ids_[v.index], "coordinates", v.coordinates);
    globals();
    file_.enddef();
    put_profiles(variables);
  }

  // Binned casts: every variable over (profile, bin_pressure), missing
  // where a cast has no bin (its count 0).
  void write_bins() {
    const std::vector<double> &centres = layout_.centres();
    create();
    const std::vector<CruiseVariable> variables = layout_.file();
    define_profiles(variables);
    ids_.assign(layout_.variables().size(), -1);
    for (const CruiseVariable &v : variables)
      if (v.kind == CruiseVariable::Kind::column || v.kind == CruiseVariable::Kind::centres)
        ids_[v.index] = file_.variable(v.v, dims_of(v), {}, v.coordinates);
    globals();
    file_.enddef();
    put_profiles(variables);
    const std::vector<CruiseProfile> &profiles = layout_.profiles();
    const std::size_t n = profiles.size(), m = centres.size();
    for (const CruiseVariable &var : variables) {
      if (var.kind == CruiseVariable::Kind::centres) {
        file_.put(ids_[var.index], centres.data());
        continue;
      }
      if (var.kind != CruiseVariable::Kind::column) continue;
      const double none = layout_.missing(var.v);
      std::vector<double> values(n * m, var.v.fill ? cf_fill : none);
      for (std::size_t i = 0; i < n; ++i) {
        const CruiseProfile &p = profiles[i];
        const auto k = std::find(p.vars.begin(), p.vars.end(), var.index);
        if (k == p.vars.end()) continue;
        const std::size_t w = p.vars.size(), col = static_cast<std::size_t>(k - p.vars.begin());
        for (std::size_t r = 0; r < p.count; ++r) {
          const double v = rows_[i][r * w + col];
          values[i * m + layout_.bin_of(p.centres[r])] = var.v.fill && std::isnan(v) ? cf_fill : v;
        }
      }
      if (n * m > 0) file_.put(ids_[var.index], values.data());
    }
  }

  std::string path_;
  const Settings &settings_;
  CruiseLayout layout_;
  std::vector<std::vector<double>> rows_;  // held: each cast's rows, one value per written column
  std::unique_ptr<CastWriter> current_;
  NcFile file_;
  std::map<std::string, int> dims_;
  std::vector<int> ids_;          // of each data variable; -1 until defined
  std::vector<int> profile_ids_;  // of the profile variables and rowSize, in the file's order
  std::size_t obs_ = 0;
};

}  // namespace

std::unique_ptr<Sink> netcdf_writer(Target &target, const Settings &settings) {
  return std::make_unique<NetcdfWriter>(target, settings);
}

std::unique_ptr<CruiseWriter> netcdf_cruise(Target &target, const Settings &settings,
                                            const std::vector<std::string> &casts) {
  return std::make_unique<NetcdfCruise>(target, settings, casts);
}

const OutputFormat &netcdf_output() {
  static const OutputFormat format{"netcdf",      ".nc", netcdf_writer,
                                   netcdf_cruise, true,  netcdf_options()};
  return format;
}

}  // namespace seawater::cast
