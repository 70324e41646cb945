// seawater: reduce a CTD cast (CSV) to derived properties, or evaluate one
// function of the library.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "catalog.hpp"
#include "formulas.hpp"
#include "numbers.hpp"
#include "profile.hpp"
#include "seawater.h"

namespace {

using seawater::tool::parse_number;

constexpr int kUsage = 2;  // usage and input errors
constexpr int kFailure = 1;

void message(const std::string &text) { std::fprintf(stderr, "seawater: %s\n", text.c_str()); }

// Writes to a temporary file beside the target and renames it into place only
// on success, so a failed run leaves no partial file and the old one intact.
class AtomicOutput {
 public:
  explicit AtomicOutput(std::string path) : path_(std::move(path)), temp_(path_ + ".XXXXXX") {}
  ~AtomicOutput() {
    if (file_ != nullptr) {
      std::fclose(file_);
      ::unlink(temp_.c_str());
    }
  }
  AtomicOutput(const AtomicOutput &) = delete;
  AtomicOutput &operator=(const AtomicOutput &) = delete;

  std::FILE *open() {
    const int fd = ::mkstemp(temp_.data());
    if (fd < 0) return nullptr;
    // mkstemp creates 0600; give the file the permissions a plain create would.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    file_ = ::fdopen(fd, "w");
    if (file_ == nullptr) {
      ::close(fd);
      ::unlink(temp_.c_str());
    }
    return file_;
  }
  bool commit() {
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    if (!closed || std::rename(temp_.c_str(), path_.c_str()) != 0) {
      ::unlink(temp_.c_str());
      return false;
    }
    return true;
  }

 private:
  std::string path_;
  std::string temp_;
  std::FILE *file_ = nullptr;
};

struct ProfileArgs {
  std::string input = "-";
  std::string output;
  std::string latitude;
  int precision = 0;
};

int run_profile(const ProfileArgs &args) {
  seawater::tool::ProfileOptions options;
  options.precision = args.precision;
  if (!args.latitude.empty()) {
    double lat = 0.0;
    if (auto bad = parse_number(args.latitude, lat)) {
      message("--latitude: " + *bad);
      return kUsage;
    }
    if (!seawater::tool::valid_latitude(lat)) {
      message("--latitude: " + args.latitude + " is outside [-90, 90]");
      return kUsage;
    }
    options.latitude = lat;
  }

  const bool from_stdin = args.input == "-";
  const std::string name = from_stdin ? "<stdin>" : args.input;
  std::FILE *in = from_stdin ? stdin : std::fopen(args.input.c_str(), "rb");
  if (in == nullptr) {
    message(name + ": cannot open: " + std::strerror(errno));
    return kUsage;
  }
  struct stat st {};
  if (!from_stdin && ::fstat(::fileno(in), &st) == 0 && S_ISDIR(st.st_mode)) {
    message(name + ": cannot read: is a directory");
    std::fclose(in);
    return kUsage;
  }

  std::optional<AtomicOutput> file;
  std::FILE *out = stdout;
  if (!args.output.empty()) {
    file.emplace(args.output);
    out = file->open();
    if (out == nullptr) {
      message(args.output + ": cannot create: " + std::strerror(errno));
      if (!from_stdin) std::fclose(in);
      return kFailure;
    }
  }

  const auto result = seawater::tool::run_profile(in, out, options);
  if (!from_stdin) std::fclose(in);
  if (result.error) {
    std::string text = seawater::tool::format_error(name, *result.error);
    if (file)
      text += "; " + args.output + " not written";
    else if (result.rows > 0)
      text += "; " + std::to_string(result.rows) + (result.rows == 1 ? " row" : " rows") +
              " written before it";
    message(text);
    return result.error->output ? kFailure : kUsage;
  }
  if (!result.has_depth) message("no latitude column and no --latitude: depth left out");
  if (file && !file->commit()) {
    message(args.output + ": cannot write: " + std::strerror(errno));
    return kFailure;
  }
  return 0;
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
      message("eval: unknown function \"" + seawater::tool::printable(name) +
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
  seawater::tool::append_number(text, result, precision);
  std::printf("%s\n", text.c_str());
  return std::fflush(stdout) == 0 ? 0 : kFailure;
}

int run(int argc, char **argv) {
  CLI::App app{"seawater " SEAWATER_VERSION_STRING
               ": seawater properties (EOS-80, PSS-78, UNESCO 1983) for CTD casts"};
  app.require_subcommand(1);
  app.footer(
      "'seawater profile --help' lists the output columns with their units and sources;\n"
      "'seawater eval --list' lists the functions.");

  ProfileArgs profile;
  auto *prof = app.add_subcommand("profile", "reduce a CSV cast to derived properties");
  prof->add_option("file", profile.input, "CSV cast to read; - or absent for standard input");
  prof->add_option("-o,--output", profile.output,
                   "write here instead of standard output (only when the whole run succeeds)");
  prof->add_option("--latitude", profile.latitude, "latitude in degrees for every row (for depth)");
  prof->add_option("--precision", profile.precision,
                   "significant digits (default: the shortest form that reads back exactly)")
      ->check(CLI::Range(1, 17));
  prof->footer(
      "Input: a header row, then one row a sample. Columns, by name in any order, any case:\n"
      "  pressure (dbar), temperature (degC), and conductivity (mS/cm) or salinity;\n"
      "  latitude (degrees) optional. Other columns are carried through.\n"
      "Output columns, appended after the input's:\n" +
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
  if (list) {
    std::fputs(list_functions().c_str(), stdout);
    return 0;
  }
  if (fn_name.empty()) {
    message("eval needs a function name; 'seawater eval --list' lists them");
    return kUsage;
  }
  return run_eval(fn_name, fn_args, eval_precision);
}

}  // namespace

int main(int argc, char **argv) {
  try {
    return run(argc, argv);
  } catch (const std::exception &e) {
    message(std::string("internal error: ") + e.what());
    return kFailure;
  }
}
