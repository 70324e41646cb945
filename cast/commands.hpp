// What the command says of itself and of the files of a run: each
// subcommand's help, and the refusals of inputs and outputs that no single
// option's value decides. The words are the cast layer's, as the options
// are, so that the tool holds none of them.
#ifndef SEAWATER_CAST_COMMANDS_HPP
#define SEAWATER_CAST_COMMANDS_HPP

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "options.hpp"

namespace seawater::cast {

// An argument a subcommand takes by its place: the files, or eval's
// function and its arguments.
struct Positional {
  const char *name;  // "files", as help names it
  const char *help;
  bool many;      // any number of them
  bool required;  // one at least
};

struct CommandHelp {
  const char *name;                     // "profile"
  const char *summary;                  // a line, in the list of subcommands
  std::vector<Positional> positionals;  // in their order
  std::string footer;                   // after its options
};

// The help of a subcommand (profile, process, convert or eval).
CommandHelp command_help(Command command);

// eval --list.
struct EvalSettings {
  bool list = false;
};
// The commands' own options.
const std::vector<Option> &command_options();
// The footer of the command's own help.
std::string overall_help();
// eval's functions, each with its arguments and their units (eval --list).
std::string function_list();
// Said after a function name the library does not have, or without one.
std::string eval_refusal(std::string_view unknown_function);

// The inputs of a run against its settings: standard input where named
// files are needed, several casts without a place for each. Null: fine.
std::optional<std::string> check_inputs(const Settings &settings,
                                        const std::vector<std::string> &inputs);

// An output that is a file this run reads: the cast `input` (its name as
// said) or, when `calibration` is given, that calibration file. `into_dir`:
// the output is the cast's file in --output-dir.
std::string output_refusal(std::string_view input, std::string_view output, bool into_dir,
                           std::string_view calibration = {});

// --output names a directory: a usage error, not a failed write.
std::string output_is_directory(std::string_view output, const Settings &settings);

}  // namespace seawater::cast

#endif
