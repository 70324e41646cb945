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

// The history's last line: when, and the command that wrote the file.
std::string history_line(const Settings &settings, std::time_t now) {
  return settings.command_line.empty() ? std::string()
                                       : utc_stamp(now) + " " + settings.command_line;
}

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
      if (text_[k] > 0)
        out.push_back("column " + schema[columns_[k]].name + ": " + std::to_string(text_[k]) +
                      (text_[k] == 1 ? " field is" : " fields are") +
                      " not a number: missing (_FillValue) in the NetCDF file");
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

// A cruise in one file. Each cast is planned as a file of its own would be
// (cf_plan); its column variables join the cruise's by name, the first
// cast's attributes standing, a unit or temperature scale that differs
// refused. Casts of bins that run one way (the downcast's or the
// upcast's, of pressure or depth) are kept (bins are few) and written at
// the end on the union of their bin centres; other casts (of scans, of
// time or scan bins, of both legs' bins) are written as they come, each
// after the one before along obs, a variable that a later cast brings
// defined then (the casts before it read as missing). The file is one of
// CF profiles (featureType) when every cast has its latitude, longitude
// and time.
class NetcdfCruise final : public CruiseWriter {
 public:
  NetcdfCruise(const Target &target, const Settings &settings, std::vector<std::string> casts)
      : path_(target.path),
        settings_(settings),
        casts_(std::move(casts)),
        held_(settings.get<BinSettings>().width > 0.0 &&
              (settings.get<BinSettings>().type == BinType::pressure ||
               settings.get<BinSettings>().type == BinType::depth)),
        profiles_(casts_.size()),
        used_{"profile_name", "obs", "rowsize"} {}

  Sink &cast(std::size_t i) override {
    current_ = std::make_unique<CastWriter>(*this, i);
    return *current_;
  }

  int finish() override {
    current_.reset();
    if (!regular_file(path_)) return EINVAL;
    feature_ = std::all_of(profiles_.begin(), profiles_.end(),
                           [](const Profile &p) { return p.complete; });
    // Every cast's bins one row a centre, each way: the union of the
    // centres is the coordinate variable.
    binned_ = held_ && std::all_of(profiles_.begin(), profiles_.end(), [](const Profile &p) {
                return p.centre != no_column &&
                       strictly_monotonic(p.rows.data() + p.centre, p.count, p.vars.size());
              });
    if (binned_)
      write_bins();
    else if (held_)
      write_held();
    else
      finish_scans();
    return file_.close();
  }

 private:
  // What the file says of each profile.
  struct Profile {
    std::string name;
    std::optional<double> latitude, longitude, time;
    bool complete = false;  // latitude, longitude and time: a CF profile
    std::vector<std::string> history;
    std::string instrument;
    std::vector<std::size_t> vars;   // the cruise variable of each written column
    std::vector<double> rows;        // held: its rows, one value per written column
    std::size_t centre = no_column;  // held: the place of the bin centre among them
    std::size_t count = 0;           // rows
  };
  struct Variable {
    CfVariable v;
    int id = -1;
  };

  class CastWriter final : public Sink {
   public:
    CastWriter(NetcdfCruise &cruise, std::size_t i) : cruise_(cruise), i_(i) {}
    void begin(const Context & /*ctx*/) override {
      if (!regular_file(cruise_.path_)) {
        refusal_ = Error{0, "", kNotAFile};
        errno_ = EINVAL;
      }
    }
    void row(const Scan &scan, const Context &ctx) override {
      if (errno_ != 0) return;
      if (!planned_) plan(ctx);
      if (errno_ != 0) return;
      ++rows_;
      Profile &p = cruise_.profiles_[i_];
      ++p.count;
      if (cruise_.held_) {
        for (const std::size_t c : columns_) p.rows.push_back(scan.v[c]);
      } else if (!rows_buffer_.add(scan)) {
        flush();
      }
    }
    void end(const Context &ctx) override {
      if (ctx.aborted || errno_ != 0) return;
      if (!planned_) plan(ctx);
      if (errno_ != 0) return;
      if (!cruise_.held_) flush();
      rows_buffer_.notes(ctx.schema, notes_);
    }

   private:
    void plan(const Context &ctx) {
      planned_ = true;
      if (i_ == 0) cruise_.clock_ = ctx.clock;
      const CastInfo info = cast_info(ctx.header, cruise_.casts_[i_], ctx.clock);
      const CfPlan plan = cf_plan(ctx.schema, written_columns(ctx.schema), ctx.header, info,
                                  cruise_.settings_, "", cruise_.held_);
      if (auto why = cruise_.join(i_, info, plan)) {
        refusal_ = Error{0, "", *why};
        errno_ = EINVAL;
        return;
      }
      notes_.insert(notes_.end(), plan.notes.begin(), plan.notes.end());
      if (!plan.missing.empty()) notes_.push_back(feature_note(plan.missing, true));
      rows_buffer_.plan(plan);
      for (const CfVariable &v : plan.variables)
        if (v.column != no_column) columns_.push_back(v.column);
    }
    void flush() {
      if (rows_buffer_.used() > 0 || !cruise_.file_.is_open())
        cruise_.write_scans(i_, rows_buffer_);
      rows_buffer_.clear();
      if (cruise_.file_.error() != 0) errno_ = cruise_.file_.error();
    }

    NetcdfCruise &cruise_;
    std::size_t i_;
    bool planned_ = false;
    Rows rows_buffer_;
    std::vector<std::size_t> columns_;
  };

  static std::string attribute(const CfVariable &v, const char *name) {
    const auto a = std::find_if(v.attributes.begin(), v.attributes.end(),
                                [&](const Attribute &u) { return u.name == name; });
    return a == v.attributes.end() ? std::string() : a->text;
  }

  // Joins cast i's variables to the cruise's; why they cannot join.
  std::optional<std::string> join(std::size_t i, const CastInfo &info, const CfPlan &plan) {
    Profile &p = profiles_[i];
    p.name = info.name;
    p.history = info.history;
    p.instrument = info.instrument;
    p.complete = plan.missing.empty();
    if (along_.empty()) along_ = plan.vertical;
    if (plan.vertical != along_)
      return "its profile runs along " + plan.vertical + ", the cruise's along " + along_ +
             (held_ ? ""
                    : ": one file of casts of scans needs one pressure variable; bin them "
                      "(--bin) or write a file each (--output-dir)");
    for (const CfVariable &v : plan.variables) {
      if (v.column == no_column) {
        if (v.name == "latitude") p.latitude = v.value;
        if (v.name == "longitude") p.longitude = v.value;
        if (v.name == "time") p.time = v.value;
        continue;
      }
      if (held_ && v.name == plan.vertical) p.centre = p.vars.size();
      auto [it, added] = by_name_.try_emplace(v.name, vars_.size());
      if (added) {
        // Another cast's variable of this name in another case (prDM and
        // prdM) is another variable: CF tells names apart ignoring case.
        Variable var{v, -1};
        var.v.name = free_name(v.name, used_);
        if (var.v.name != v.name && attribute(v, "original_name").empty())
          var.v.attributes.push_back({"original_name", v.name, 0.0, false});
        vars_.push_back(std::move(var));
      } else {
        const CfVariable &first = vars_[it->second].v;
        if (attribute(first, "units") != attribute(v, "units") || first.type != v.type)
          return "its " + v.name + " is in \"" + attribute(v, "units") + "\", the cruise's in \"" +
                 attribute(first, "units") + "\": they cannot share a variable";
        if (attribute(first, "temperature_scale") != attribute(v, "temperature_scale"))
          return "its " + v.name + " is on the " + attribute(v, "temperature_scale") +
                 " scale, the cruise's on " + attribute(first, "temperature_scale") +
                 ": they cannot share a variable; write a file each (--output-dir)";
      }
      p.vars.push_back(it->second);
    }
    return std::nullopt;
  }

  // The profile variables: names, positions and times, and how many rows
  // each profile has (ragged); which exist is known once every cast is in.
  struct ProfileIds {
    int name = -1, latitude = -1, longitude = -1, time = -1, count = -1;
  };

  std::string profile_coordinates() const {
    // Sorted, as xarray writes them.
    std::set<std::string> names{"profile_name"};
    for (const char *n : {"latitude", "longitude", "time"})
      if (has_profile_value(n)) names.insert(n);
    if (!binned_ && !along_.empty()) names.insert(along_name());
    std::string out;
    for (const std::string &n : names) out += (out.empty() ? "" : " ") + n;
    return out;
  }

  // The variable along_ names, as the file names it.
  std::string along_name() const {
    const auto it = by_name_.find(along_);
    return it == by_name_.end() ? along_ : vars_[it->second].v.name;
  }

  bool has_profile_value(const std::string &name) const {
    // A cast's column of that name, in any case, is the position.
    if (used_.count(name) > 0) return false;
    return std::any_of(profiles_.begin(), profiles_.end(), [&](const Profile &p) {
      return name == "latitude"    ? p.latitude.has_value()
             : name == "longitude" ? p.longitude.has_value()
                                   : p.time.has_value();
    });
  }

  std::size_t name_length() const {
    std::size_t n = 1;
    for (const std::string &c : casts_) n = std::max(n, cast_info(Header{}, c, 0).name.size());
    return n;
  }

  void create(int &profile, int &strlen) {
    file_.create(path_);
    profile = file_.dimension("profile", profiles_.size());
    strlen = file_.dimension("name_strlen", name_length());
  }

  ProfileIds define_profiles(int profile, int strlen) {
    ProfileIds ids;
    CfVariable name;
    name.name = "profile_name";
    name.type = CfVariable::Type::text;
    name.attributes = profile_attributes(name.name, feature_);
    ids.name = file_.variable(name, {profile, strlen}, {}, "");
    auto number = [&](const char *n) {
      if (!has_profile_value(n)) return -1;
      CfVariable v;
      v.name = n;
      v.fill = true;
      v.attributes = profile_attributes(n, feature_);
      return file_.variable(v, {profile}, {}, "");
    };
    ids.latitude = number("latitude");
    ids.longitude = number("longitude");
    ids.time = number("time");
    return ids;
  }

  void put_profiles(const ProfileIds &ids) {
    const std::size_t n = profiles_.size();
    const std::size_t len = name_length();
    std::vector<char> names(n * len, '\0');
    std::vector<double> lat(n, cf_fill), lon(n, cf_fill), time(n, cf_fill);
    for (std::size_t i = 0; i < n; ++i) {
      const Profile &p = profiles_[i];
      std::copy(p.name.begin(), p.name.end(), names.begin() + static_cast<long>(i * len));
      if (p.latitude) lat[i] = *p.latitude;
      if (p.longitude) lon[i] = *p.longitude;
      if (p.time) time[i] = *p.time;
    }
    file_.put_text(ids.name, {0, 0}, {n, len}, names.data());
    if (ids.latitude >= 0) file_.put(ids.latitude, lat.data());
    if (ids.longitude >= 0) file_.put(ids.longitude, lon.data());
    if (ids.time >= 0) file_.put(ids.time, time.data());
  }

  void globals() {
    std::vector<Attribute> out{{"Conventions", "CF-1.8", 0.0, false}};
    if (feature_) out.push_back({"featureType", "profile", 0.0, false});
    std::vector<std::string> instruments;
    std::string history;
    for (const Profile &p : profiles_) {
      if (!p.instrument.empty() &&
          std::find(instruments.begin(), instruments.end(), p.instrument) == instruments.end())
        instruments.push_back(p.instrument);
      for (const std::string &line : p.history) history += p.name + ": " + line + "\n";
    }
    std::string instrument;
    for (const std::string &s : instruments) instrument += (instrument.empty() ? "" : ", ") + s;
    if (!instrument.empty()) out.push_back({"instrument", instrument, 0.0, false});
    if (const double width = settings_.get<BinSettings>().width; width > 0.0)
      out.push_back({"bin_width", "", width, true});
    history += history_line(settings_, clock_);
    if (!history.empty() && history.back() == '\n') history.pop_back();
    if (!history.empty()) out.push_back({"history", history, 0.0, false});
    for (const Attribute &a : out) file_.attribute(NC_GLOBAL, a);
  }

  // Casts along obs: the file is made with the first block; each block goes
  // after the rows before it.
  void write_scans(std::size_t i, const Rows &rows) {
    if (!file_.is_open()) {
      int strlen = -1;
      create(profile_dim_, strlen);
      strlen_dim_ = strlen;
      obs_dim_ = file_.dimension("obs", NC_UNLIMITED);
    } else {
      file_.redef();
    }
    const Profile &p = profiles_[i];
    // The coordinates attribute is set at the end, once the profile
    // variables are known.
    for (const std::size_t u : p.vars) {
      Variable &var = vars_[u];
      if (var.id < 0) var.id = file_.variable(var.v, {obs_dim_}, {rows.chunk()}, std::string());
    }
    file_.enddef();
    for (std::size_t k = 0; k < rows.size() && rows.used() > 0; ++k)
      file_.put(vars_[p.vars[k]].id, obs_, rows.used(), rows.column(k));
    obs_ += rows.used();
  }

  // Held casts whose bins do not all run one way (both legs): along obs,
  // each cast's rows after the one before.
  void write_held() {
    const std::size_t total =
        std::accumulate(profiles_.begin(), profiles_.end(), std::size_t{0},
                        [](std::size_t n, const Profile &p) { return n + p.count; });
    int strlen = -1;
    create(profile_dim_, strlen);
    strlen_dim_ = strlen;
    obs_dim_ = file_.dimension("obs", NC_UNLIMITED);
    const std::size_t chunk = std::max<std::size_t>(1, std::min(total, kBlock));
    for (Variable &var : vars_) var.id = file_.variable(var.v, {obs_dim_}, {chunk}, "");
    file_.enddef();
    std::vector<double> column;
    for (const Profile &p : profiles_) {
      const std::size_t w = p.vars.size();
      column.resize(p.count);
      for (std::size_t k = 0; k < w && p.count > 0; ++k) {
        const Variable &var = vars_[p.vars[k]];
        for (std::size_t r = 0; r < p.count; ++r) {
          const double v = p.rows[r * w + k];
          column[r] = var.v.fill && std::isnan(v) ? cf_fill : v;
        }
        file_.put(var.id, obs_, p.count, column.data());
      }
      obs_ += p.count;
    }
    finish_scans();
  }

  void finish_scans() {
    if (!file_.is_open()) {
      // No cast had a row, or a cast at all.
      Rows none;
      if (profiles_.empty()) return;
      write_scans(0, none);
    }
    file_.redef();
    const ProfileIds ids = define_profiles(profile_dim_, strlen_dim_);
    // CF's contiguous ragged array where every cast is a CF profile; else
    // the same layout said in words, each row's coordinate its pressure.
    CfVariable count;
    count.name = "rowSize";
    count.type = CfVariable::Type::integer;
    count.attributes = {{"long_name", "number of rows of each profile", 0.0, false}};
    if (feature_)
      count.attributes.push_back({"sample_dimension", "obs", 0.0, false});
    else
      count.attributes.push_back(
          {"comment", "the rows of each profile in turn along obs, in the order of profile", 0.0,
           false});
    const int count_id = file_.variable(count, {profile_dim_}, {}, "");
    const std::string coordinates = feature_ ? profile_coordinates() : along_name();
    for (const Variable &v : vars_)
      if (!v.v.coordinate && !coordinates.empty()) file_.text(v.id, "coordinates", coordinates);
    globals();
    file_.enddef();
    put_profiles(ids);
    std::vector<double> counts(profiles_.size());
    std::transform(profiles_.begin(), profiles_.end(), counts.begin(),
                   [](const Profile &p) { return static_cast<double>(p.count); });
    file_.put(count_id, counts.data());
  }

  // Binned casts: every variable over (profile, bin_pressure), missing
  // where a cast has no bin (its count 0).
  void write_bins() {
    std::set<double> union_centres;
    for (const Profile &p : profiles_) {
      const std::size_t w = p.vars.size();
      for (std::size_t r = 0; p.centre != no_column && r < p.count; ++r)
        union_centres.insert(p.rows[r * w + p.centre]);
    }
    const std::vector<double> centres(union_centres.begin(), union_centres.end());
    int profile = -1, strlen = -1;
    create(profile, strlen);
    const std::string dimension = along_.empty() ? "bin_pressure" : along_name();
    const int bin = file_.dimension(dimension, centres.size());
    const ProfileIds ids = define_profiles(profile, strlen);
    const std::string coordinates = profile_coordinates();
    for (Variable &v : vars_) {
      if (v.v.name == dimension)
        v.id = file_.variable(v.v, {bin}, {}, "");
      else
        v.id = file_.variable(v.v, {profile, bin}, {}, coordinates);
    }
    globals();
    file_.enddef();
    put_profiles(ids);
    const std::size_t n = profiles_.size(), m = centres.size();
    for (std::size_t u = 0; u < vars_.size(); ++u) {
      const Variable &var = vars_[u];
      if (var.v.name == dimension) {
        file_.put(var.id, centres.data());
        continue;
      }
      const bool integer = var.v.type == CfVariable::Type::integer;
      std::vector<double> values(n * m, integer ? 0.0 : cf_fill);
      for (std::size_t i = 0; i < n; ++i) {
        const Profile &p = profiles_[i];
        const auto k = std::find(p.vars.begin(), p.vars.end(), u);
        if (k == p.vars.end() || p.centre == no_column) continue;
        const std::size_t w = p.vars.size(), col = static_cast<std::size_t>(k - p.vars.begin());
        for (std::size_t r = 0; r < p.count; ++r) {
          const double centre = p.rows[r * w + p.centre];
          const std::size_t j = static_cast<std::size_t>(
              std::lower_bound(centres.begin(), centres.end(), centre) - centres.begin());
          const double v = p.rows[r * w + col];
          values[i * m + j] = var.v.fill && std::isnan(v) ? cf_fill : v;
        }
      }
      if (n * m > 0) file_.put(var.id, values.data());
    }
  }

  std::string path_;
  const Settings &settings_;
  std::vector<std::string> casts_;
  bool held_;              // casts of pressure or depth bins: their rows kept to the end
  bool binned_ = false;    // held, each cast's bins one way: along the union of the centres
  bool feature_ = false;   // every profile has its latitude, longitude and time
  std::time_t clock_ = 0;  // the run's, from its first cast
  std::vector<Profile> profiles_;
  std::vector<Variable> vars_;
  std::map<std::string, std::size_t> by_name_;  // a cast's name of a variable: the cruise's
  // The cruise's names in lower case: the profile variables', obs, and
  // every variable's as it joins.
  std::set<std::string> used_;
  // The first cast's name of the bin centre (binned: the dimension), else
  // of the vertical coordinate.
  std::string along_;
  std::unique_ptr<CastWriter> current_;
  NcFile file_;
  int profile_dim_ = -1, strlen_dim_ = -1, obs_dim_ = -1;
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
