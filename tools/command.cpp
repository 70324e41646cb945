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
#include <utility>
#include <vector>

#include "catalog.hpp"
#include "catalogue.hpp"
#include "clock.hpp"
#include "commands.hpp"
#include "files.hpp"
#include "numbers.hpp"
#include "options.hpp"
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

constexpr int kUsage = cast::usage_status;
constexpr int kFailure = cast::failure_status;

void message(const std::string &text) { std::fprintf(stderr, "seawater: %s\n", text.c_str()); }

// A cast's messages, its notes then its error, as they are printed.
void print_run(const cast::FileRun &run) {
  for (const std::string &m : run.notes) message(m);
  if (!run.error.empty()) message(run.error);
}

// Many casts, each to its own file, `jobs` at a time, the largest first.
// Their messages come out in the order of the inputs, each cast's as soon as
// it and those before it are done.
int reduce_cruise(const std::vector<std::string> &inputs, const cast::Settings &settings) {
  const std::string &dir = settings.get<cast::OutputSettings>().output_dir;
  if (const auto refused = cast::make_output_dir(dir)) {
    print_run(*refused);
    return refused->status;
  }
  const char *extension = cast::output_format(settings).extension;
  const std::size_t n = inputs.size();
  std::vector<std::string> outputs(n);
  std::vector<std::optional<cast::FileRun>> done(n);
  for (std::size_t i = 0; i < n; ++i) {
    outputs[i] = cast::output_in(dir, inputs[i], extension);
    if (auto refused = cast::written_already(inputs, outputs, i)) {
      done[i].emplace();
      done[i]->error = std::move(*refused);
      done[i]->status = kUsage;
    }
  }

  std::mutex lock;
  std::size_t printed = 0;
  int status = 0;
  auto report = [&](std::size_t i, cast::FileRun run) {
    const std::lock_guard<std::mutex> guard(lock);
    done[i] = std::move(run);
    for (; printed < n && done[printed]; ++printed) {
      print_run(*done[printed]);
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
      report(i, cast::reduce_file(inputs[i], outputs[i], settings, nullptr, true));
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
    return input != "-" && cast::same_file(input, output);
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
    const cast::FileRun run = cast::reduce_file(inputs[i], output, settings, &cruise->cast(i));
    print_run(run);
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
  const cast::FileRun run = cast::reduce_file(inputs[0], out.output, settings);
  print_run(run);
  return run.status;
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

  // One subcommand, its arguments and options from the cast layer's help.
  // What a subcommand's arguments were: one value, or any number.
  struct Argument {
    std::string one;
    std::vector<std::string> many;
  };
  auto subcommand = [&](cast::Command c, std::vector<Argument> &arguments, TableOptions &options) {
    const cast::CommandHelp help = cast::command_help(c);
    CLI::App *sub = app.add_subcommand(help.name, help.summary);
    arguments.resize(help.positionals.size());
    for (std::size_t i = 0; i < help.positionals.size(); ++i) {
      const cast::Positional &p = help.positionals[i];
      CLI::Option *o = p.many ? sub->add_option(p.name, arguments[i].many, p.help)
                              : sub->add_option(p.name, arguments[i].one, p.help);
      if (p.required) o->required();
    }
    options.add(*sub, c);
    sub->footer(help.footer);
    return sub;
  };
  std::vector<Argument> profile_args, process_args, convert_args, eval_args;
  TableOptions profile_options;
  auto *prof = subcommand(cast::kProfile, profile_args, profile_options);
  TableOptions process_options;
  auto *proc = subcommand(cast::kProcess, process_args, process_options);
  TableOptions convert_options;
  auto *conv = subcommand(cast::kConvert, convert_args, convert_options);
  TableOptions eval_options;
  subcommand(cast::kEval, eval_args, eval_options);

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
    return run_profile(profile_args[0].many, settings);
  }
  if (proc->parsed()) {
    settings.command = cast::kProcess;
    if (!process_options.apply(settings)) return kUsage;
    return run_profile(process_args[0].many, settings);
  }
  if (conv->parsed()) {
    settings.command = cast::kConvert;
    if (!convert_options.apply(settings)) return kUsage;
    return run_profile({convert_args[0].one}, settings);
  }
  if (!eval_options.apply(settings)) return kUsage;
  if (settings.get<cast::EvalSettings>().list) return print(cast::function_list());
  if (eval_args[0].one.empty()) {
    message(cast::eval_refusal(""));
    return kUsage;
  }
  return run_eval(eval_args[0].one, eval_args[1].many,
                  settings.get<cast::CsvSettings>().precision.value_or(10));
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
