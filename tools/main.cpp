// seawater: reduce CTD casts (CSV or Sea-Bird .cnv) to derived properties,
// or evaluate one function of the library.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "catalog.hpp"
#include "derived.hpp"
#include "numbers.hpp"
#include "profile.hpp"
#include "seawater.h"
#include "text.hpp"

namespace {

using seawater::cast::parse_number;
using seawater::cast::printable;

constexpr int kUsage = 2;    // usage and input errors
constexpr int kFailure = 1;  // output errors

void message(const std::string &text) { std::fprintf(stderr, "seawater: %s\n", text.c_str()); }

std::string error_text(int error) { return std::strerror(error != 0 ? error : EIO); }

// Where --output really writes: the file a symbolic link points to, followed
// to its end.
std::string resolve_links(std::string path) {
  for (int links = 0; links < 40; ++links) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::vector<char> target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1);
    const ssize_t n = ::readlink(path.c_str(), target.data(), target.size() - 1);
    if (n < 0) return path;
    std::string next(target.data(), static_cast<std::size_t>(n));
    const std::size_t slash = path.rfind('/');
    if (next.front() != '/' && slash != std::string::npos) next.insert(0, path, 0, slash + 1);
    path = next;
  }
  return path;
}

// An output file. A regular file (or a new one) is written under a temporary
// name beside it and renamed into place only on success, so a failed run
// leaves no partial file and the old one intact; it keeps an existing file's
// permissions. A device, FIFO or socket is written directly.
class Output {
 public:
  explicit Output(const std::string &path) : name_(path), path_(resolve_links(path)) {}
  ~Output() {
    if (file_ != nullptr) {
      std::fclose(file_);
      if (atomic_) ::unlink(temp_.c_str());
    }
  }
  Output(const Output &) = delete;
  Output &operator=(const Output &) = delete;

  const std::string &name() const { return name_; }
  bool atomic() const { return atomic_; }

  std::FILE *open() {
    struct stat st {};
    const bool exists = ::stat(path_.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) {
      errno = EISDIR;
      return nullptr;
    }
    atomic_ = !exists || S_ISREG(st.st_mode);
    if (!atomic_) return file_ = std::fopen(path_.c_str(), "w");
    temp_ = path_ + ".XXXXXX";
    const int fd = ::mkstemp(temp_.data());
    if (fd < 0) return nullptr;
    // mkstemp creates 0600: the existing file's permissions, or those a
    // plain create would give.
    mode_t mode = 0;
    if (exists) {
      mode = st.st_mode & 07777;
    } else {
      const mode_t mask = ::umask(0);
      ::umask(mask);
      mode = 0666 & ~mask;
    }
    ::fchmod(fd, mode);
    file_ = ::fdopen(fd, "w");
    if (file_ == nullptr) {
      ::close(fd);
      ::unlink(temp_.c_str());
    }
    return file_;
  }

  // 0, or the errno of the failure.
  int commit() {
    errno = 0;
    const bool closed = std::fclose(file_) == 0;
    const int close_error = errno;
    file_ = nullptr;
    if (!atomic_) return closed ? 0 : close_error;
    if (!closed || std::rename(temp_.c_str(), path_.c_str()) != 0) {
      const int e = closed ? errno : close_error;
      ::unlink(temp_.c_str());
      return e != 0 ? e : EIO;
    }
    return 0;
  }

 private:
  std::string name_;
  std::string path_;
  std::string temp_;
  bool atomic_ = true;
  std::FILE *file_ = nullptr;
};

// One cast: its messages (each a line for standard error) and exit status.
struct CastRun {
  std::vector<std::string> messages;
  int status = 0;
};

CastRun reduce_cast(const std::string &input, const std::string &output,
                    const seawater::tool::ProfileOptions &options) {
  CastRun run;
  auto say = [&](const std::string &text) { run.messages.push_back(text); };
  const bool from_stdin = input == "-";
  const std::string name = from_stdin ? "<stdin>" : input;
  std::FILE *in = from_stdin ? stdin : std::fopen(input.c_str(), "rb");
  if (in == nullptr) {
    say(name + ": cannot open: " + std::strerror(errno));
    run.status = kUsage;
    return run;
  }
  struct stat st {};
  if (!from_stdin && ::fstat(::fileno(in), &st) == 0 && S_ISDIR(st.st_mode)) {
    say(name + ": cannot read: is a directory");
    std::fclose(in);
    run.status = kUsage;
    return run;
  }

  std::optional<Output> file;
  std::FILE *out = stdout;
  const std::string out_name = output.empty() ? "<stdout>" : output;
  if (!output.empty()) {
    file.emplace(output);
    out = file->open();
    if (out == nullptr) {
      say(output + ": cannot create: " + std::strerror(errno));
      if (!from_stdin) std::fclose(in);
      run.status = kFailure;
      return run;
    }
  }

  const auto result = seawater::tool::run_profile(in, out, options);
  if (!from_stdin) std::fclose(in);
  const bool lost = file && file->atomic();
  if (result.write_errno != 0) {
    say(out_name + ": cannot write: " + error_text(result.write_errno) +
        (lost ? "; " + output + " not written" : std::string("; the output is incomplete")));
    run.status = kFailure;
    return run;
  }
  if (result.error) {
    std::string text = seawater::cast::format_error(name, *result.error);
    if (lost)
      text += "; " + output + " not written";
    else if (result.rows > 0)
      text += "; " + std::to_string(result.rows) + (result.rows == 1 ? " row" : " rows") +
              " written before it";
    say(text);
    run.status = kUsage;
    return run;
  }
  if (file) {
    if (const int e = file->commit()) {
      say(out_name + ": cannot write: " + error_text(e) +
          (lost ? "; " + output + " not written" : std::string("; the output is incomplete")));
      run.status = kFailure;
      return run;
    }
  }
  for (const std::string &note : result.notes) {
    std::string line = name;
    say(line.append(": ").append(note));
  }
  return run;
}

// DIR/NAME.csv for an input DIR/.../NAME.EXT.
std::string output_in(const std::string &dir, const std::string &input) {
  std::string base = input.substr(input.rfind('/') + 1);
  const std::size_t dot = base.rfind('.');
  if (dot != std::string::npos && dot > 0) base.resize(dot);
  return (dir.back() == '/' ? dir : dir + "/") + base + ".csv";
}

// Many casts, each to its own file, `jobs` at a time. Their messages come out
// in the order of the inputs, each cast's as soon as it and those before it
// are done.
int reduce_cruise(const std::vector<std::string> &inputs, const std::string &dir, unsigned jobs,
                  const seawater::tool::ProfileOptions &options) {
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0 && ::mkdir(dir.c_str(), 0777) != 0) {
    message(dir + ": cannot create: " + std::strerror(errno));
    return kFailure;
  }
  if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    message(dir + ": not a directory");
    return kUsage;
  }
  const std::size_t n = inputs.size();
  std::vector<std::string> outputs(n);
  std::vector<std::optional<CastRun>> done(n);
  for (std::size_t i = 0; i < n; ++i) {
    outputs[i] = output_in(dir, inputs[i]);
    struct stat a {
    }, b{};
    for (std::size_t j = 0; j < i && !done[i]; ++j)
      if (outputs[j] == outputs[i])
        done[i] = CastRun{{inputs[i] + ": " + inputs[j] + " is written to " + outputs[i] +
                           " already; rename one of them"},
                          kUsage};
    if (!done[i] && ::stat(inputs[i].c_str(), &a) == 0 && ::stat(outputs[i].c_str(), &b) == 0 &&
        a.st_dev == b.st_dev && a.st_ino == b.st_ino)
      done[i] = CastRun{{inputs[i] + ": its output " + outputs[i] + " would replace it"}, kUsage};
  }

  std::mutex lock;
  std::size_t printed = 0;
  int status = 0;
  auto report = [&](std::size_t i, CastRun run) {
    const std::lock_guard<std::mutex> guard(lock);
    done[i] = std::move(run);
    for (; printed < n && done[printed]; ++printed) {
      for (const std::string &m : done[printed]->messages) message(m);
      status = std::max(status, done[printed]->status);
    }
  };
  std::vector<bool> skip(n);
  for (std::size_t i = 0; i < n; ++i) skip[i] = done[i].has_value();
  std::atomic<std::size_t> next{0};
  auto worker = [&] {
    for (std::size_t i; (i = next++) < n;) {
      if (skip[i]) {
        report(i, *done[i]);
        continue;
      }
      report(i, reduce_cast(inputs[i], outputs[i], options));
    }
  };
  std::vector<std::thread> pool;
  const unsigned count = std::max(1u, std::min<unsigned>(jobs, static_cast<unsigned>(n)));
  for (unsigned k = 1; k < count; ++k) pool.emplace_back(worker);
  worker();
  for (std::thread &t : pool) t.join();
  return status;
}

struct ProfileArgs {
  std::vector<std::string> inputs;
  std::string output;
  std::string output_dir;
  unsigned jobs = 0;
  std::string latitude, bad_value, reference_pressure, bin;
  std::string format, conductivity_unit, temperature_scale, cast;
  int sensor = 1;
  long min_samples = 1;
  int precision = 0;
};

// A number option, read by the same rules as the numbers of a file.
bool number_option(const char *flag, const std::string &text, std::optional<double> &value) {
  if (text.empty()) return true;
  double v = 0.0;
  if (auto bad = parse_number(text, v)) {
    message(std::string(flag) + ": " + *bad);
    return false;
  }
  value = v;
  return true;
}

int run_profile(const ProfileArgs &args) {
  namespace cast = seawater::cast;
  seawater::tool::ProfileOptions options;
  options.precision = args.precision;
  options.min_samples = args.min_samples;
  options.inputs.sensor = args.sensor;
  std::optional<double> reference, bin;
  if (!number_option("--latitude", args.latitude, options.latitude) ||
      !number_option("--bad-value", args.bad_value, options.bad_value) ||
      !number_option("--reference-pressure", args.reference_pressure, reference) ||
      !number_option("--bin", args.bin, bin))
    return kUsage;
  if (options.latitude && !seawater::tool::valid_latitude(*options.latitude)) {
    message("--latitude: " + args.latitude + " is outside [-90, 90]");
    return kUsage;
  }
  if (reference && !std::isfinite(*reference)) {
    message("--reference-pressure: " + args.reference_pressure + " is not a finite pressure");
    return kUsage;
  }
  options.reference_pressure = reference.value_or(0.0);
  if (bin && !(*bin > 0.0 && std::isfinite(*bin))) {
    message("--bin: " + args.bin + " is not a positive width in dbar");
    return kUsage;
  }
  options.bin_width = bin.value_or(0.0);
  if (!args.format.empty())
    options.format = args.format == "cnv" ? cast::Format::cnv : cast::Format::csv;
  if (args.conductivity_unit == "S/m")
    options.inputs.conductivity_unit = cast::ConductivityUnit::S_m;
  if (args.conductivity_unit == "uS/cm")
    options.inputs.conductivity_unit = cast::ConductivityUnit::uS_cm;
  if (args.temperature_scale == "its90") options.inputs.temperature_scale = cast::Scale::its90;
  options.csv_units_given = !args.conductivity_unit.empty() || !args.temperature_scale.empty();
  if (!args.cast.empty())
    options.part = args.cast == "down" ? cast::Part::down
                   : args.cast == "up" ? cast::Part::up
                                       : cast::Part::all;

  std::vector<std::string> inputs = args.inputs;
  if (inputs.empty()) inputs.emplace_back("-");
  if (!args.output_dir.empty()) {
    if (!args.output.empty()) {
      message("--output and --output-dir: use one");
      return kUsage;
    }
    if (std::find(inputs.begin(), inputs.end(), "-") != inputs.end()) {
      message("--output-dir needs named files; standard input goes to --output or standard output");
      return kUsage;
    }
    const unsigned jobs =
        args.jobs > 0 ? args.jobs : std::max(1u, std::thread::hardware_concurrency());
    return reduce_cruise(inputs, args.output_dir, jobs, options);
  }
  if (inputs.size() > 1) {
    message("several input files need --output-dir");
    return kUsage;
  }
  const CastRun run = reduce_cast(inputs[0], args.output, options);
  for (const std::string &m : run.messages) message(m);
  return run.status;
}

std::string list_functions() {
  std::string out;
  auto row = [&](const std::string &call, const std::string &what, const std::string &args) {
    std::string c = call;
    c.resize(46, ' ');
    out += "  " + c + what + "\n" + (args.empty() ? "" : "      " + args + "\n");
  };
  row("polynome x c0 c1 ...", "c0 + c1 x + c2 x^2 + ...", "");
  row("polynome_neg x c0 c1 ...", "c0 + c1/x + c2/x^2 + ...", "");
  for (const auto &f : seawater::catalog::functions) {
    std::string call = f.name;
    std::string units;
    for (std::size_t i = 0; i < f.arity; ++i) {
      call += std::string(" ") + f.args[i].name;
      units += std::string(i ? ", " : "") + f.args[i].name + ": " + f.args[i].meaning + " (" +
               f.args[i].unit + ")";
    }
    row(call, std::string(f.summary) + ", " + f.result_unit, units);
  }
  return out;
}

// Writes text to standard output; on failure says so and returns kFailure.
int print(const std::string &text) {
  errno = 0;
  if (std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0) return 0;
  message("<stdout>: cannot write: " + error_text(errno));
  return kFailure;
}

int run_eval(const std::string &name, const std::vector<std::string> &args, int precision) {
  std::vector<double> values;
  for (std::size_t i = 0; i < args.size(); ++i) {
    double v = 0.0;
    if (auto bad = parse_number(args[i], v)) {
      message("eval " + name + ": argument " + std::to_string(i + 1) + ": " + *bad);
      return kUsage;
    }
    values.push_back(v);
  }
  double result = 0.0;
  if (name == "polynome" || name == "polynome_neg") {
    if (values.empty()) {
      message("eval " + name + " takes x and the coefficients, lowest power first");
      return kUsage;
    }
    const std::size_t n = values.size() - 1;
    if (n > INT_MAX / 8) {
      message("eval " + name + ": too many coefficients");
      return kUsage;
    }
    const int size = static_cast<int>(n * 8);
    const double *table = values.data() + 1;
    result = name == "polynome" ? polynome(values[0], table, size)
                                : polynome_neg(values[0], table, size);
  } else {
    const auto &all = seawater::catalog::functions;
    const auto *fn =
        std::find_if(all.begin(), all.end(),
                     [&](const seawater::catalog::Function &f) { return name == f.name; });
    if (fn == all.end()) {
      message("eval: unknown function \"" + printable(name) +
              "\"; 'seawater eval --list' lists them");
      return kUsage;
    }
    if (values.size() != fn->arity) {
      std::string names;
      for (std::size_t i = 0; i < fn->arity; ++i)
        names += std::string(i ? " " : "") + fn->args[i].name;
      message("eval " + name + " takes " + std::to_string(fn->arity) + " arguments (" + names +
              "), got " + std::to_string(values.size()));
      return kUsage;
    }
    result = fn->call(values.data());
  }
  std::string text;
  seawater::cast::append_number(text, result, precision);
  return print(text + "\n");
}

int parse_and_run(int argc, char **argv) {
  CLI::App app{"seawater " SEAWATER_VERSION_STRING
               ": seawater properties (EOS-80, PSS-78, UNESCO 1983) for CTD casts"};
  app.require_subcommand(1);
  app.footer(
      "'seawater profile --help' lists the output columns with their units and definitions;\n"
      "'seawater eval --list' lists the functions.");

  ProfileArgs profile;
  auto *prof =
      app.add_subcommand("profile", "reduce casts (CSV or Sea-Bird .cnv) to derived properties");
  prof->add_option("files", profile.inputs,
                   "casts to read (CSV or .cnv, told apart by their content); - or none for "
                   "standard input");
  prof->add_option(
      "-o,--output", profile.output,
      "write here instead of standard output (a file only when the whole run succeeds)");
  prof->add_option("--output-dir", profile.output_dir,
                   "write each cast to DIR/NAME.csv (several files at once)");
  prof->add_option("--jobs", profile.jobs,
                   "casts reduced at once with --output-dir (default: all cores)")
      ->check(CLI::Range(1u, 4096u));
  prof->add_option("--format", profile.format,
                   "csv or cnv, instead of telling them apart by content")
      ->check(CLI::IsMember({"csv", "cnv"}));
  prof->add_option("--latitude", profile.latitude,
                   "latitude in degrees for every row (for depth and n2); overrides a .cnv header");
  prof->add_option("--sensor", profile.sensor,
                   ".cnv: 1 for the primary sensor pair, 2 for the secondary")
      ->check(CLI::Range(1, 2));
  prof->add_option("--conductivity-unit", profile.conductivity_unit,
                   "CSV: unit of the conductivity column, mS/cm (default), S/m or uS/cm")
      ->check(CLI::IsMember({"mS/cm", "S/m", "uS/cm"}));
  prof->add_option("--temperature-scale", profile.temperature_scale,
                   "CSV: scale of the temperature column, ipts68 (default) or its90")
      ->check(CLI::IsMember({"ipts68", "its90"}));
  prof->add_option("--bad-value", profile.bad_value,
                   "the value that marks a missing sample (beside nan; .cnv: # bad_flag)");
  prof->add_option("--reference-pressure", profile.reference_pressure,
                   "dbar, for the potential temperature and density (default 0; the columns are "
                   "then named potential_temperature_P, sigma_P)");
  prof->add_option("--bin", profile.bin, "average into pressure bins this wide (dbar)");
  prof->add_option("--cast", profile.cast,
                   "down, up or all samples (default: down with --bin, all without)")
      ->check(CLI::IsMember({"down", "up", "all"}));
  prof->add_option("--min-samples", profile.min_samples,
                   "with --bin: leave out bins with fewer samples")
      ->check(CLI::Range(1L, LONG_MAX));
  prof->add_option("--precision", profile.precision,
                   "significant digits (default: the shortest form that reads back exactly)")
      ->check(CLI::Range(1, 17));
  prof->footer(
      "CSV input: a header row, then one row a sample. Columns, by name in any order, any case:\n"
      "  pressure (dbar), temperature (degC), and conductivity or salinity; latitude\n"
      "  (degrees) optional. Other columns are carried through.\n"
      ".cnv input: pressure, temperature and conductivity (or salinity) are found by their\n"
      "  Sea-Bird short names, with the units in brackets; the latitude from the header.\n"
      "Temperatures go into the formulas on IPTS-68 (T68 = 1.00024 T90); temperatures\n"
      "  derived come out on the input's scale. Missing samples (nan, the bad value) give\n"
      "  nan in the columns derived from them.\n"
      "Output columns, after the input's (with --bin: bin_pressure first, nbin last):\n" +
      seawater::tool::describe_columns());

  std::string fn_name;
  std::vector<std::string> fn_args;
  int eval_precision = 10;
  bool list = false;
  auto *eval =
      app.add_subcommand("eval", "evaluate one function: seawater eval density 35 25 10000");
  eval->add_flag("--list", list, "list the functions with their arguments and units");
  eval->add_option("function", fn_name, "function name");
  eval->add_option("args", fn_args, "arguments, in the function's order");
  eval->add_option("--precision", eval_precision, "significant digits (default 10)")
      ->check(CLI::Range(1, 17));
  eval->footer("Functions:\n" + list_functions());

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp &e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp &e) {
    return app.exit(e);
  } catch (const CLI::ParseError &e) {
    std::string what = e.what();
    std::replace(what.begin(), what.end(), '\n', ' ');
    message(what + " (see seawater --help)");
    return kUsage;
  }

  if (prof->parsed()) return run_profile(profile);
  if (list) return print(list_functions());
  if (fn_name.empty()) {
    message("eval needs a function name; 'seawater eval --list' lists them");
    return kUsage;
  }
  return run_eval(fn_name, fn_args, eval_precision);
}

}  // namespace

int main(int argc, char **argv) {
  try {
    return parse_and_run(argc, argv);
  } catch (const std::exception &e) {
    message(std::string("internal error: ") + e.what());
    return kFailure;
  }
}
