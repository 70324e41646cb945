// seawater: reduce CTD casts (CSV, Sea-Bird .cnv or raw .hex) to derived
// properties, convert a raw .hex, or evaluate one function of the library.
// The command as a function (command.hpp), for main.cpp and for a test's
// program that adds units of its own first.
#include "command.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "catalog.hpp"
#include "catalogue.hpp"
#include "clock.hpp"
#include "commands.hpp"
#include "numbers.hpp"
#include "options.hpp"
#include "read/hex.hpp"
#include "reduce.hpp"
#include "seawater.h"
#include "text.hpp"
#include "write/cf.hpp"
#include "write/cruise.hpp"
#include "write/csv.hpp"
#include "write/output.hpp"

namespace {

namespace cast = seawater::cast;
using cast::error_text;
using cast::parse_number;
using cast::printable;

constexpr int kUsage = 2;    // usage and input errors
constexpr int kFailure = 1;  // output errors

void message(const std::string &text) { std::fprintf(stderr, "seawater: %s\n", text.c_str()); }

// One cast: its messages (each a line for standard error) and exit status.
struct CastRun {
  std::vector<std::string> messages;
  int status = 0;
};

// The same file, by device and inode, links followed.
// Whether two paths name one file, "-" naming whatever standard input is
// (a shell's `< cast.cnv`).
bool same_file(const std::string &a, const std::string &b) {
  struct stat sa {
  }, sb{};
  const bool a_ok = a == "-" ? ::fstat(STDIN_FILENO, &sa) == 0 : ::stat(a.c_str(), &sa) == 0;
  return a_ok && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Why `output` may not be written: it is the cast this run reads (`name`
// as messages say it) or the calibration it reads; `into_dir`: the output
// is the cast's file in --output-dir.
std::optional<std::string> replaces_what_is_read(const std::string &input, const std::string &name,
                                                 const std::string &output,
                                                 const cast::Settings &settings, bool into_dir) {
  if (output.empty()) return std::nullopt;
  if (same_file(input, output)) return cast::output_refusal(name, output, into_dir);
  const std::string &xmlcon = settings.get<cast::HexSettings>().xmlcon;
  if (!xmlcon.empty() && same_file(xmlcon, output))
    return cast::output_refusal(name, output, into_dir, xmlcon);
  return std::nullopt;
}

// A copy of standard input that can be read again, or the message of why
// there is none.
std::FILE *spool(std::FILE *in, std::string &why) {
  std::FILE *t = std::tmpfile();
  if (t == nullptr) {
    why = "cannot make a temporary copy of standard input: " + error_text(errno);
    return nullptr;
  }
  std::vector<char> buf(std::size_t{1} << 16);
  for (std::size_t n; (n = std::fread(buf.data(), 1, buf.size(), in)) > 0;)
    if (std::fwrite(buf.data(), 1, n, t) != n) {
      why = "cannot make a temporary copy of standard input: " + error_text(errno);
      std::fclose(t);
      return nullptr;
    }
  if (std::ferror(in)) {
    why = "<stdin>: read error: " + error_text(errno);
    std::fclose(t);
    return nullptr;
  }
  if (std::fflush(t) != 0 || std::fseek(t, 0, SEEK_SET) != 0) {
    why = "cannot make a temporary copy of standard input: " + error_text(errno);
    std::fclose(t);
    return nullptr;
  }
  return t;
}

// One cast into `output`, or into `into`, the writer of this cast in a
// cruise file named `output` (which the cruise writes at the end).
CastRun reduce_cast(const std::string &input, const std::string &output,
                    const cast::Settings &settings, cast::Sink *into = nullptr) {
  CastRun run;
  auto say = [&](const std::string &text) { run.messages.push_back(text); };
  const bool from_stdin = input == "-";
  const std::string name = from_stdin ? "<stdin>" : input;
  if (const auto refused = replaces_what_is_read(input, name, output, settings, false)) {
    say(*refused);
    run.status = kUsage;
    return run;
  }
  using File = std::unique_ptr<std::FILE, int (*)(std::FILE *)>;
  File opened(from_stdin ? nullptr : std::fopen(input.c_str(), "rb"), &std::fclose);
  std::FILE *in = from_stdin ? stdin : opened.get();
  if (in == nullptr) {
    say(name + ": cannot open: " + error_text(errno));
    run.status = kUsage;
    return run;
  }
  struct stat st {};
  if (!from_stdin && ::fstat(::fileno(in), &st) == 0 && S_ISDIR(st.st_mode)) {
    say(name + ": cannot read: is a directory");
    run.status = kUsage;
    return run;
  }
  // Standard input read more than once goes through a copy.
  File copy(nullptr, &std::fclose);
  if (from_stdin && cast::Reduction(settings).passes() > 1 &&
      (std::ftell(in) < 0 || std::fseek(in, 0, SEEK_CUR) != 0)) {
    std::string why;
    copy.reset(spool(in, why));
    if (!copy) {
      say(why);
      run.status = why.rfind("<stdin>", 0) == 0 ? kUsage : kFailure;
      return run;
    }
    in = copy.get();
  }

  std::optional<cast::OutputFile> file;
  cast::Target target{stdout, ""};
  const std::string out_name = output.empty() ? "<stdout>" : output;
  if (into != nullptr) {
    const cast::RunResult result = cast::reduce_stream(in, *into, settings, name);
    if (result.write_errno != 0) {
      say(out_name + ": cannot write: " + error_text(result.write_errno) + "; " + output +
          " not written");
      run.status = kFailure;
    } else if (result.error) {
      say(cast::format_error(name, *result.error) + "; " + output + " not written");
      run.status = kUsage;
    } else {
      for (const std::string &note : result.notes) say(std::string(name).append(": ").append(note));
    }
    return run;
  }
  if (!output.empty()) {
    file.emplace(output);
    target.file = file->open();
    target.path = file->path();
    if (target.file == nullptr) {
      const int e = errno;
      say(e == EISDIR ? cast::output_is_directory(output, settings)
                      : output + ": cannot create: " + error_text(e));
      run.status = e == EISDIR ? kUsage : kFailure;
      return run;
    }
  }

  const cast::RunResult result = cast::reduce_stream(in, target, settings, name);
  const bool lost = file && file->atomic();
  const std::string lost_text =
      lost ? "; " + output + " not written" : std::string("; the output is incomplete");
  if (result.write_errno != 0) {
    say(out_name + ": cannot write: " + error_text(result.write_errno) + lost_text);
    run.status = kFailure;
    return run;
  }
  if (result.error) {
    // Standard output or a device holds what was written before the error,
    // which may look whole (a .cnv's header counts its rows): say it is not.
    std::string text = cast::format_error(name, *result.error);
    if (lost)
      text += "; " + output + " not written";
    else if (result.rows > 0 && result.wrote)
      text += "; the output is incomplete: " + std::to_string(result.rows) +
              (result.rows == 1 ? " row" : " rows") + " written before it";
    else if (result.wrote)
      text += "; the output is incomplete: its header written, no row";
    say(text);
    run.status = kUsage;
    return run;
  }
  if (file) {
    if (const int e = file->commit()) {
      say(out_name + ": cannot write: " + error_text(e) + lost_text);
      run.status = kFailure;
      return run;
    }
  }
  for (const std::string &note : result.notes) say(std::string(name).append(": ").append(note));
  return run;
}

// DIR/NAME.EXT for an input DIR/.../NAME.IN, EXT the output format's.
std::string output_in(const std::string &dir, const std::string &input, const char *extension) {
  std::string base = input.substr(input.rfind('/') + 1);
  const std::size_t dot = base.rfind('.');
  if (dot != std::string::npos && dot > 0) base.resize(dot);
  return (dir.back() == '/' ? dir : dir + "/") + base + extension;
}

// Many casts, each to its own file, `jobs` at a time, the largest first.
// Their messages come out in the order of the inputs, each cast's as soon as
// it and those before it are done.
int reduce_cruise(const std::vector<std::string> &inputs, const cast::Settings &settings) {
  const std::string &dir = settings.get<cast::OutputSettings>().output_dir;
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0 && ::mkdir(dir.c_str(), 0777) != 0) {
    message(dir + ": cannot create: " + error_text(errno));
    return kFailure;
  }
  if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    message(dir + ": not a directory");
    return kUsage;
  }
  const char *extension = cast::output_format(settings).extension;
  const std::size_t n = inputs.size();
  std::vector<std::string> outputs(n);
  std::vector<std::optional<CastRun>> done(n);
  for (std::size_t i = 0; i < n; ++i) {
    outputs[i] = output_in(dir, inputs[i], extension);
    for (std::size_t j = 0; j < i && !done[i]; ++j)
      if (outputs[j] == outputs[i])
        done[i] = CastRun{{inputs[i] + ": " + inputs[j] + " is written to " + outputs[i] +
                           " already; rename one of them"},
                          kUsage};
    if (!done[i])
      if (auto refused = replaces_what_is_read(inputs[i], inputs[i], outputs[i], settings, true))
        done[i] = CastRun{{std::move(*refused)}, kUsage};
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
  // The largest casts first, so that the last to finish is a small one
  // (each worker takes the next of this order as it is free); standard
  // input, of no size known, last.
  std::vector<std::size_t> order(n);
  std::vector<long long> size(n, -1);
  for (std::size_t i = 0; i < n; ++i) {
    order[i] = i;
    struct stat file {};
    if (!skip[i] && inputs[i] != "-" && ::stat(inputs[i].c_str(), &file) == 0)
      size[i] = static_cast<long long>(file.st_size);
  }
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return size[a] > size[b]; });
  std::atomic<std::size_t> next{0};
  auto worker = [&] {
    for (std::size_t k; (k = next++) < n;) {
      const std::size_t i = order[k];
      if (skip[i]) {
        report(i, *done[i]);
        continue;
      }
      report(i, reduce_cast(inputs[i], outputs[i], settings));
    }
  };
  const unsigned jobs = settings.get<cast::OutputSettings>().jobs > 0
                            ? settings.get<cast::OutputSettings>().jobs
                            : std::max(1u, std::thread::hardware_concurrency());
  std::vector<std::thread> pool;
  const unsigned count = std::max(1u, std::min<unsigned>(jobs, static_cast<unsigned>(n)));
  for (unsigned k = 1; k < count; ++k) pool.emplace_back(worker);
  worker();
  for (std::thread &t : pool) t.join();
  return status;
}

// Many casts into one file of a format that holds a cruise (NetCDF), one
// after the other; the file is written only when every cast was.
int reduce_into_one(const std::vector<std::string> &inputs, const cast::Settings &settings) {
  const std::string &output = settings.get<cast::OutputSettings>().output;
  const auto replaced = std::find_if(inputs.begin(), inputs.end(), [&](const std::string &input) {
    return input != "-" && same_file(input, output);
  });
  if (replaced != inputs.end()) {
    message(cast::output_refusal(*replaced, output, false));
    return kUsage;
  }
  cast::OutputFile file(output);
  cast::Target target{file.open(), file.path()};
  if (target.file == nullptr) {
    const int e = errno;
    message(e == EISDIR ? cast::output_is_directory(output, settings)
                        : output + ": cannot create: " + error_text(e));
    return e == EISDIR ? kUsage : kFailure;
  }
  const std::unique_ptr<cast::CruiseWriter> cruise =
      cast::output_format(settings).cruise(target, settings, inputs);
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const CastRun run = reduce_cast(inputs[i], output, settings, &cruise->cast(i));
    for (const std::string &m : run.messages) message(m);
    if (run.status != 0) return run.status;
  }
  int e = cruise->finish();
  if (e == 0) e = file.commit();
  if (e != 0) {
    message(output + ": cannot write: " + error_text(e) + "; " + output + " not written");
    return kFailure;
  }
  return 0;
}

int run_profile(const std::vector<std::string> &files, const cast::Settings &settings) {
  std::vector<std::string> inputs = files;
  if (inputs.empty()) inputs.emplace_back("-");
  if (const auto refused = cast::check_inputs(settings, inputs)) {
    message(*refused);
    return kUsage;
  }
  const auto &out = settings.get<cast::OutputSettings>();
  if (!out.output_dir.empty()) return reduce_cruise(inputs, settings);
  if (inputs.size() > 1) return reduce_into_one(inputs, settings);
  const CastRun run = reduce_cast(inputs[0], out.output, settings);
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
      message(cast::eval_refusal(printable(name)));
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
    // A latitude beyond the poles is refused here as --latitude refuses it;
    // NaN stays a missing value.
    for (std::size_t i = 0; i < fn->arity; ++i)
      if (std::strcmp(fn->args[i].name, seawater::catalog::arg::latitude.name) == 0 &&
          !std::isnan(values[i]) && !cast::valid_latitude(values[i])) {
        message("eval " + name + ": argument " + std::to_string(i + 1) + " (" + fn->args[i].name +
                "): " + printable(args[i]) + " is outside [-90, 90]");
        return kUsage;
      }
    result = fn->call(values.data());
  }
  std::string text;
  seawater::cast::append_number(text, result, precision);
  return print(text + "\n");
}

// The table's options of a command on a subcommand, their texts kept in
// `values` until they are applied.
struct TableOptions {
  std::vector<std::vector<std::string>> values =
      std::vector<std::vector<std::string>>(cast::options().size());
  std::vector<CLI::Option *> given = std::vector<CLI::Option *>(cast::options().size());

  void add(CLI::App &app, unsigned command) {
    const auto &table = cast::options();
    for (std::size_t i = 0; i < table.size(); ++i) {
      const cast::Option &o = table[i];
      if ((o.commands & command) == 0) continue;
      std::string names = "--" + std::string(o.name);
      if (o.short_name != 0) names.insert(0, std::string("-") + o.short_name + ",");
      if (o.kind == cast::Kind::flag) {
        given[i] = app.add_flag(names, o.help);
        continue;
      }
      // Alone, or with its list after '=' only: --derive cast.cnv reads
      // the file.
      if (o.kind == cast::Kind::flag_or_list) {
        given[i] = app.add_flag(names, values[i], o.help);
        continue;
      }
      // One value an occurrence, every one kept: the table says what an
      // option given twice means.
      given[i] = app.add_option(names, values[i], o.help)
                     ->type_name(o.value_name)
                     ->expected(1)
                     ->allow_extra_args(false)
                     ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    }
  }

  // Applies what was given; false, with a message, on a refused value.
  bool apply(cast::Settings &settings) const {
    const auto &table = cast::options();
    for (std::size_t i = 0; i < table.size(); ++i) {
      if (given[i] == nullptr || given[i]->count() == 0) continue;
      std::vector<std::string> texts =
          table[i].kind == cast::Kind::flag ? std::vector<std::string>{""} : values[i];
      // CLI11 gives a flag given alone (or with "=" and nothing) the text
      // "true".
      if (table[i].kind == cast::Kind::flag_or_list)
        for (std::string &t : texts)
          if (t == "true") t.clear();
      // Each value in turn, as given; the first refused one is the message.
      if (auto bad = cast::set_option(settings, table[i].name, texts)) {
        message(cast::option_message(cast::Face::command, *bad));
        return false;
      }
    }
    if (auto bad = cast::check_settings(settings)) {
      message(cast::option_message(cast::Face::command, *bad));
      return false;
    }
    return true;
  }
};

int parse_and_run(int argc, char **argv) {
  CLI::App app{"seawater " SEAWATER_VERSION_STRING
               ": seawater properties (EOS-80, PSS-78, UNESCO 1983) for CTD casts"};
  app.require_subcommand(1);
  app.set_version_flag("--version", "seawater " SEAWATER_VERSION_STRING,
                       "print the version and exit");
  app.footer(cast::overall_help());

  // One subcommand and its options from the cast layer's help.
  auto subcommand = [&](cast::Command c, auto &files, TableOptions &options) {
    const cast::CommandHelp help = cast::command_help(c);
    CLI::App *sub = app.add_subcommand(help.name, help.summary);
    // One file (convert) or any number.
    if constexpr (std::is_same_v<std::decay_t<decltype(files)>, std::string>)
      sub->add_option("file", files, help.files)->required();
    else
      sub->add_option("files", files, help.files);
    options.add(*sub, c);
    sub->footer(help.footer);
    return sub;
  };
  std::vector<std::string> files;
  TableOptions profile_options;
  auto *prof = subcommand(cast::kProfile, files, profile_options);
  std::vector<std::string> process_files;
  TableOptions process_options;
  auto *proc = subcommand(cast::kProcess, process_files, process_options);
  std::string convert_file;
  TableOptions convert_options;
  auto *conv = subcommand(cast::kConvert, convert_file, convert_options);

  std::string fn_name;
  std::vector<std::string> fn_args;
  TableOptions eval_options;
  const cast::CommandHelp eval_help = cast::command_help(cast::kEval);
  auto *eval = app.add_subcommand(eval_help.name, eval_help.summary);
  eval->add_option("function", fn_name, "function name");
  eval->add_option("args", fn_args, "arguments, in the function's order");
  eval_options.add(*eval, cast::kEval);
  eval->footer("Functions:\n" + list_functions());

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp &e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp &e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion &e) {
    return app.exit(e);
  } catch (const CLI::ParseError &e) {
    std::string what = e.what();
    std::replace(what.begin(), what.end(), '\n', ' ');
    message(what + " (see seawater --help)");
    return kUsage;
  }

  cast::Settings settings;
  settings.command_line = cast::command_line(std::vector<std::string>(argv, argv + argc));
  // One clock for the run: every date it writes is this instant's.
  if (prof->parsed() || proc->parsed() || conv->parsed()) {
    std::time_t now = 0;
    if (auto bad = cast::read_clock(now)) {
      message(*bad);
      return kUsage;
    }
    settings.clock = now;
  }
  if (prof->parsed()) {
    if (!profile_options.apply(settings)) return kUsage;
    return run_profile(files, settings);
  }
  if (proc->parsed()) {
    settings.command = cast::kProcess;
    if (!process_options.apply(settings)) return kUsage;
    return run_profile(process_files, settings);
  }
  if (conv->parsed()) {
    settings.command = cast::kConvert;
    if (!convert_options.apply(settings)) return kUsage;
    return run_profile({convert_file}, settings);
  }
  if (!eval_options.apply(settings)) return kUsage;
  if (settings.get<cast::EvalSettings>().list) return print(list_functions());
  if (fn_name.empty()) {
    message(cast::eval_refusal(""));
    return kUsage;
  }
  return run_eval(fn_name, fn_args, settings.get<cast::CsvSettings>().precision.value_or(10));
}
}  // namespace

int seawater::tool::run(int argc, char **argv) {
  // An interrupted run leaves no temporary file; a file too large fails a
  // write, reported as any other.
  cast::remove_temporaries_on_signals();
  try {
    return parse_and_run(argc, argv);
  } catch (const std::exception &e) {
    message(std::string("internal error: ") + e.what());
    return kFailure;
  }
}
