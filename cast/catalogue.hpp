// The catalogue on top of the cast layer: every unit's declarations put
// together. The one table of options (the output's, reading's, the chain's
// units' in the registry's order, the commands' own), looked up, applied and
// checked for the command and the Python package alike; and what help and
// the manual page say of them.
#ifndef SEAWATER_CAST_CATALOGUE_HPP
#define SEAWATER_CAST_CATALOGUE_HPP

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "options.hpp"

namespace seawater::cast {

// The table, in the order help lists it.
const std::vector<Option> &options();

// The option of that name (the table's or the Python spelling); null for
// none.
const Option *find_option(std::string_view name);

// Sets the named option (its table name, or the Python spelling) from its
// text. Unknown names and refused values are errors.
std::optional<OptionError> set_option(Settings &settings, std::string_view name,
                                      std::string_view text);
// The option given once with each of `texts`, in turn: a one-value option
// given more than once is refused, naming it.
std::optional<OptionError> set_option(Settings &settings, std::string_view name,
                                      const std::vector<std::string> &texts);

// What one option's value cannot say alone: --min-samples needs --bin, ...
std::optional<OptionError> check_settings(const Settings &settings);

// A refused option as the face says it: "--bin: ..." or "bin: ..."; the
// message alone for none.
std::string option_message(Face face, const OptionError &error);

// The manual page's list of options (roff): each with its value's form,
// its help and the commands that take it; and the vendor's steps in the
// order they run.
std::string manual_options();
std::string manual_steps();
// The manual page's synopsis (roff): each subcommand with its arguments.
std::string manual_synopsis();

// The reference of every subcommand in Markdown: what it does, its usage,
// arguments and options, each with its value's form and help, and the end
// of its help (the manual's command page).
std::string reference_markdown();

}  // namespace seawater::cast

#endif
