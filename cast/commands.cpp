/*
 * Builds the help and refusal texts of the subcommands and checks the input names against the
 * output settings. command_help asks the units for their columns, steps, instruments and functions
 * at each call, so the help follows what they declare. command_options hands the catalogue the
 * --list switch of eval, whose setter fills EvalSettings. The refusals are returned as text, and
 * reporting them is left to the caller.
 */
#include "commands.hpp"

#include <algorithm>

#include "catalog.hpp"
#include "read/instruments.hpp"
#include "reduce.hpp"
#include "steps/derived.hpp"
#include "steps/registry.hpp"
#include "write/writer.hpp"

namespace seawater::cast {

namespace {

// Text in lines of at most 80 characters, broken at spaces.
std::string wrapped(const std::string &text) {
  // Fills each line with as many words as fit. Newlines in the text are not looked for, so only
  // running text belongs here; lines laid out by hand are added after the call.
  std::string out, line;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t space = text.find(' ', at);
    const std::string word = text.substr(at, space == std::string::npos ? space : space - at);
    // The 1 is the space before the word: a line of 70 takes a word of 9, which makes 80, but not
    // one of 10. A word longer than 80 is not split and gets a line of its own.
    if (!line.empty() && line.size() + 1 + word.size() > 80) {
      out += line + "\n";
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
    at = space == std::string::npos ? text.size() : space + 1;
  }
  // The last line has no newline, so a caller that adds more text starts it with one.
  return out + line;
}

}  // namespace

CommandHelp command_help(Command command) {
  switch (command) {
    case kProfile:
      return {"profile",
              "reduce casts (CSV, Sea-Bird .cnv or raw .hex) to derived properties",
              {{"files",
                "casts to read (CSV, .cnv or .hex, told apart by their content); - or none for "
                "standard input",
                true, false}},
              "CSV input: a header row, then one row a sample. Columns, by name in any order, any "
              "case:\n"
              "  pressure (dbar), temperature (degC), and conductivity or salinity; latitude\n"
              "  (degrees) optional. Other columns are carried through.\n"
              ".cnv input: pressure, temperature and conductivity (or salinity) are found by "
              "their\n"
              "  Sea-Bird short names, with the units in brackets; the latitude from the header.\n"
              ".hex input: converted as seawater convert converts it (see its help).\n"
              "Temperatures go into the formulas on IPTS-68 (T68 = 1.00024 T90); temperatures\n"
              "  derived come out on the input's scale. Missing samples (nan, the bad value) give\n"
              "  nan in the columns derived from them.\n"
              "Pictures of the output (profiles, T-S, a cruise's section): eos80-plot, with the\n"
              "  eos80 Python package.\n"
              "Output columns, after the input's (with --bin: bin_pressure first, nbin before the\n"
              "flag or last):\n" +
                  describe_columns()};
    // Only the first part is wrapped, because the length of chain_order depends on the registered
    // steps.
    case kProcess:
      return {
          "process",
          "run the vendor's processing steps over casts (.cnv out by default)",
          {{"files", "casts to read (.cnv, .hex or CSV); - or none for standard input", true,
            false}},
          wrapped("The steps asked for run in the vendor's order: " + chain_order(Face::command) +
                  ". The file's columns are kept and nothing is derived unless --derive. "
                  "Output: the vendor's .cnv on standard output or --output (CSV for a name "
                  "ending in .csv, NetCDF for .nc).") +
              "\nPictures: eos80-plot draws the output, eos80.plot.steps(before, after) what "
              "a step\n  did (both with the eos80 Python package)."};
    case kConvert:
      return {"convert",
              "convert a raw Sea-Bird .hex file to the .cnv of the vendor's Data Conversion",
              {{"file", "the .hex file; - for standard input", false, true}},
              "Instruments: " + instrument_names() +
                  ".\nThe calibration is the .hex header's unless --xmlcon names the vendor's "
                  ".xmlcon or a\n.cnv converted from the same instrument (its # <Sensors> list; "
                  "then also its columns)."};
    // Answers for eval and for any value other than the three above, so every path returns a help.
    default:
      return {"eval",
              "evaluate one function: seawater eval density 35 25 10000",
              {{"function", "function name", false, false},
               {"args", "arguments, in the function's order", true, false}},
              "Functions:\n" + function_list()};
  }
}

namespace {

// A switch has no choice to look up, so the number is ignored. A refusal from read_switch goes
// back through set_option, which then does not mark the option as given.
Refusal list(Settings &s, std::string_view text, int /*choice*/) {
  return read_switch(text, s.get<EvalSettings>().list);
}

}  // namespace

const std::vector<Option> &command_options() {
  // Built once, at the first call; the catalogue copies it into its own table. The kEval mask
  // keeps --list out of the options shown for the other subcommands.
  static const std::vector<Option> options{{"list",
                                            "",
                                            "list the functions with their arguments and units",
                                            Kind::flag,
                                            kEval,
                                            {},
                                            list}};
  return options;
}

// Plain text without markup, since reference_markdown escapes it before printing.
std::string overall_help() {
  return "'seawater profile --help' lists the output columns with their units and "
         "definitions;\n'seawater eval --list' lists the functions.";
}

std::string function_list() {
  std::string out;
  auto row = [&](const std::string &call, const std::string &what, const std::string &args) {
    std::string c = call;
    // Pads the call to 46 characters so that the descriptions line up: "polynome x c0 c1 ..." has
    // 20 and gets 26 spaces. resize would also cut a longer call, so the width must stay above the
    // longest name with its arguments.
    c.resize(46, ' ');
    out += "  " + c + what + "\n" + (args.empty() ? "" : "      " + args + "\n");
  };
  // The two kernels take a list of coefficients of any length, which the fixed arity of a catalog
  // entry cannot express, so their rows are written out here.
  row("polynome x c0 c1 ...", "c0 + c1 x + c2 x^2 + ...", "");
  row("polynome_neg x c0 c1 ...", "c0 + c1/x + c2/x^2 + ...", "");
  for (const auto &f : seawater::catalog::functions) {
    std::string call = f.name;
    std::string units;
    // One pass builds both texts: the argument names after the function's name, and the line below
    // with each one's meaning and unit, separated by commas.
    for (std::size_t i = 0; i < f.arity; ++i) {
      call += std::string(" ") + f.args[i].name;
      units += std::string(i ? ", " : "") + f.args[i].name + ": " + f.args[i].meaning + " (" +
               f.args[i].unit + ")";
    }
    row(call, std::string(f.summary) + ", " + f.result_unit, units);
  }
  return out;
}

// An empty name stands for no function given, which has a message of its own.
std::string eval_refusal(std::string_view unknown_function) {
  if (unknown_function.empty())
    return "eval needs a function name; 'seawater eval --list' lists them";
  return "eval: unknown function \"" + std::string(unknown_function) +
         "\"; 'seawater eval --list' lists them";
}

// Looks at the names and settings only and opens no file. The result is the reason for a refusal,
// or nothing when the inputs can go ahead; a single input or none passes unless --output-dir meets
// a "-".
std::optional<std::string> check_inputs(const Settings &settings,
                                        const std::vector<std::string> &inputs) {
  const bool from_stdin = std::find(inputs.begin(), inputs.end(), "-") != inputs.end();
  const auto &o = settings.get<OutputSettings>();
  // --output-dir is settled first and returns either way, so the rules for several files below
  // apply only without it.
  if (!o.output_dir.empty()) {
    if (from_stdin)
      return "--output-dir needs named files; standard input goes to --output or standard "
             "output";
    return std::nullopt;
  }
  if (inputs.size() > 1) {
    // Several casts fit in one output only when a file is named and its format has a cruise form.
    // "-" may be one of them, but not twice, because the first reading uses standard input up.
    if (!o.output.empty() && output_format_of(settings).cruise != nullptr) {
      if (std::count(inputs.begin(), inputs.end(), "-") > 1)
        return "standard input can be read once: name it (-) once";
      return std::nullopt;
    }
    return "several input files need --output-dir, or --output FILE.nc for one NetCDF file";
  }
  return std::nullopt;
}

// Only words the refusal; the caller has already found that the two files are the same. For input
// a.hex and output cal.cnv with that file as calibration, it reads "a.hex: --output cal.cnv would
// replace the calibration, --xmlcon cal.cnv".
std::string output_refusal(std::string_view input, std::string_view output, bool into_dir,
                           std::string_view calibration) {
  std::string out = std::string(input) + (into_dir ? ": its output " : ": --output ") +
                    std::string(output) + " would replace ";
  // A calibration that is not empty says which file is at risk, so it takes precedence over the
  // input.
  if (!calibration.empty()) return out + "the calibration, --xmlcon " + std::string(calibration);
  return out + (into_dir ? "it" : "the input");
}

// The hint about --output-dir is left off for convert, whose help asks for a single file.
std::string output_is_directory(std::string_view output, const Settings &settings) {
  return std::string(output) + ": --output is a directory; it names the file to write" +
         (settings.command == kConvert ? ""
                                       : " (--output-dir writes each cast's file into a "
                                         "directory)");
}

}  // namespace seawater::cast
