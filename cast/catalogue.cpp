/*
 * Joins the option lists of the writer, the readers, the steps, the chain and the commands into
 * one table, then sets, checks and documents options through it. A value passes from set_option to
 * find_option, through choice_value when the option is a choice, to the option's own apply, and is
 * marked as given only once accepted. check_settings comes after, since it judges options against
 * each other. The manual and Markdown texts are built from the same table and from command_help,
 * so they follow the declarations.
 */
#include "catalogue.hpp"

#include <algorithm>
#include <cctype>

#include "commands.hpp"
#include "read/source.hpp"
#include "steps/registry.hpp"
#include "text.hpp"
#include "write/writer.hpp"

namespace seawater::cast {

namespace {

// The order of the calls here is the order in which the manual and the reference print the
// options. It also settles a name declared twice, because find_option takes the first match.
std::vector<Option> gather() {
  std::vector<Option> all = writer_options();
  const auto add = [&](const std::vector<Option> &more) {
    all.insert(all.end(), more.begin(), more.end());
  };
  add(reader_options());
  for (const StepDeclaration *step : steps()) add(step->options);
  add(chain_options());
  add(command_options());
  return all;
}

// Text for roff: '-' as a minus, a backslash escaped, a line that would
// start with a control character guarded.
std::string roff(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == '-')
      out += "\\-";
    else if (c == '\\')
      out += "\\e";
    else
      out += c;
  }
  // In roff, \& prints nothing but keeps the quote or full stop from being the first character of
  // a line, where it would be read as a request.
  if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
  return out;
}

// Text for Markdown, outside code: the characters that would start
// emphasis, code, a tag or an escape stand for themselves.
std::string markdown(std::string_view text) {
  std::string out;
  for (const char c : text) {
    // Escapes one character at a time, so "a_b" becomes "a\_b". Text that goes inside backquotes
    // or an indented block must not pass through here, or the backslashes would show.
    if (c == '\\' || c == '*' || c == '`' || c == '<' || c == '_' || c == '[' || c == ']')
      out += '\\';
    out += c;
  }
  return out;
}

// The subcommands, in the order help lists them.
struct Named {
  Command command;
  const char *name;
};
// Each command is tested as a bit against an option's commands mask further down, so one option
// can belong to several subcommands.
constexpr Named kCommands[] = {
    {kProfile, "profile"}, {kProcess, "process"}, {kConvert, "convert"}, {kEval, "eval"}};

// "-o, --output" as help spells an option's names.
std::string flags(const Option &o) {
  std::string names = std::string("--") + o.name;
  if (o.short_name != 0) names.insert(0, std::string("-") + o.short_name + ", ");
  return names;
}

}  // namespace

const std::vector<Option> &options() {
  // Made again when a program added a unit of its own.
  static std::vector<Option> table;
  // Starts at the largest size_t, which no count of steps reaches, so the first call gathers the
  // table.
  static auto units = static_cast<std::size_t>(-1);
  if (units != steps().size()) {
    // The assignment replaces the old elements. A pointer from find_option, or a reference to an
    // element, holds only until a step is added and options() is called again.
    table = gather();
    units = steps().size();
  }
  return table;
}

const Option *find_option(std::string_view name) {
  const auto &all = options();
  const auto o = std::find_if(all.begin(), all.end(), [&](const Option &x) {
    return name == x.name || name == keyword(x);
  });
  return o == all.end() ? nullptr : &*o;
}

// Errors carry the table's name of the option even when the caller used the Python spelling;
// option_message later puts it in the form of the face. Only an unknown name is given back as it
// came.
std::optional<OptionError> set_option(Settings &settings, std::string_view name,
                                      std::string_view text) {
  const Option *o = find_option(name);
  if (o == nullptr) return OptionError{std::string(name), "no such option"};
  int choice = 0;
  // Only a choice has its text turned into a number first; for the other kinds apply gets 0 and
  // reads the text itself.
  if (o->kind == Kind::choice) {
    const auto value = choice_value(*o, text);
    if (!value)
      return OptionError{o->name, "\"" + printable(text) + "\" is not " + choice_list(*o)};
    choice = *value;
  }
  if (auto bad = o->apply(settings, text, choice)) return OptionError{o->name, *bad};
  // Reached only when apply took the value, so a refused option does not count as given.
  settings.mark_given(o->name);
  return std::nullopt;
}

std::optional<OptionError> set_option(Settings &settings, std::string_view name,
                                      const std::vector<std::string> &texts) {
  const Option *o = find_option(name);
  if (o == nullptr) return OptionError{std::string(name), "no such option"};
  // One rule for every option that takes one value: given twice, it is
  // refused, as a column given twice to a repeatable one is.
  if (o->kind != Kind::repeated && texts.size() != 1) {
    const std::string n = std::to_string(texts.size());
    // Three texts give "is given 3 times; it takes one value" on the command line and "takes one
    // value, not a list of 3" in Python. An empty list for a one-value option is refused here too,
    // with a count of 0.
    return OptionError{o->name, settings.face == Face::python
                                    ? "takes one value, not a list of " + n
                                    : (texts.size() == 2 ? std::string("is given twice")
                                                         : "is given " + n + " times") +
                                          "; it takes one value"};
  }
  // Stops at the first refusal, with the texts before it already applied. An empty list for a
  // repeatable option sets nothing and does not mark it as given.
  for (const std::string &text : texts)
    if (auto bad = set_option(settings, o->name, text)) return bad;
  return std::nullopt;
}

// Reports one problem at a time: the chain's first, then the readers', then the outputs'.
std::optional<OptionError> check_settings(const Settings &settings) {
  if (auto bad = check_chain(settings)) return bad;
  if (auto bad = check_readers(settings)) return bad;
  return check_outputs(settings);
}

std::string option_message(Face face, const OptionError &error) {
  if (error.option.empty()) return error.message;
  return subject(face, error.option) + ": " + error.message;
}

std::string manual_steps() { return roff(chain_order(Face::command)); }

std::string manual_synopsis() {
  std::string out;
  for (const Named &c : kCommands) {
    if (!out.empty()) out += ".br\n";
    // Roman and italic in turn: [options] [files...]
    std::string line = R"("[" options "])";
    // The line always ends inside an open quote, which the loop closes and opens again and the
    // last append closes. For an optional "files" that may repeat, the result is: .RI "[" options
    // "] [" files "...]"
    for (const Positional &p : command_help(c.command).positionals) {
      const std::string many = p.many ? "..." : "";
      line += p.required ? " \" " + roff(p.name) + " \"" + many
                         : " [\" " + roff(p.name) + " \"" + many + "]";
    }
    out += std::string(".B seawater ") + c.name + "\n.RI " + line + "\"\n";
  }
  return out;
}

std::string manual_options() {
  std::string out;
  for (const Option &o : options()) {
    out += ".TP\n";
    const std::string flag = roff(flags(o));
    // With a short name the flags contain a space, as in "-o, --output". The quotes keep them one
    // argument; without them .BI would set the second word in italics.
    const std::string bold = o.short_name != 0 ? "\"" + flag + "\"" : flag;
    if (o.kind == Kind::flag)
      out += ".B " + bold + "\n";
    else
      out += ".BI " + bold + " \" " + roff(o.value_name) + "\"\n";
    // As --help words it (a help may begin with a value: "hex, cnv or csv").
    std::string help = o.help;
    std::string which;
    for (const Named &c : kCommands)
      if ((o.commands & c.command) != 0) which += std::string(which.empty() ? "" : ", ") + c.name;
    // Adds the full stop only where the help lacks one, since "Commands:" follows as a new
    // sentence.
    if (!help.empty() && help.back() != '.') help += '.';
    out += roff(help) + " Commands: " + which + ".\n";
  }
  return out;
}

std::string reference_markdown() {
  std::string out =
      "## `seawater`\n\n    seawater [OPTIONS] SUBCOMMAND\n\nOptions:\n\n"
      "- `-h`, `--help`: print the help and exit\n- `--version`: print the version and exit\n\n"
      "Subcommands:\n\n";
  for (const Named &c : kCommands)
    out += std::string("- `") + c.name + "`: " + markdown(command_help(c.command).summary) + "\n";
  out += "\n" + markdown(overall_help()) + "\n\n";
  for (const Named &c : kCommands) {
    const CommandHelp help = command_help(c.command);
    std::string usage = std::string("seawater ") + c.name + " [OPTIONS]";
    for (const Positional &p : help.positionals) {
      // An optional "files" that may repeat shows as [files...], a required "file" as it stands.
      const std::string word = std::string(p.name) + (p.many ? "..." : "");
      usage += " " + (p.required ? word : "[" + word + "]");
    }
    std::string summary = markdown(help.summary);
    // The cast keeps a byte above 127 within the range toupper is defined for.
    summary[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(summary[0])));
    out += "## `seawater ";
    out += c.name;
    out += "`\n\n";
    out += summary;
    out += ".\n\n    ";
    out += usage;
    out += "\n\n";
    if (!help.positionals.empty()) {
      out += "Arguments:\n\n";
      for (const Positional &p : help.positionals)
        out += std::string("- `") + p.name + "`: " + markdown(p.help) + "\n";
      out += "\n";
    }
    out += "Options:\n\n- `-h`, `--help`: print the help and exit\n";
    for (const Option &o : options()) {
      if ((o.commands & c.command) == 0) continue;
      std::string names = std::string("`--") + o.name;
      // The value's name stays inside the backquotes, so it is not escaped; a short name then goes
      // in front, as in `-o`, `--output FILE`.
      if (o.kind != Kind::flag) names += std::string(" ") + o.value_name;
      names += "`";
      if (o.short_name != 0) names.insert(0, std::string("`-") + o.short_name + "`, ");
      out += "- " + names + ": " + markdown(o.help) + "\n";
    }
    if (!help.footer.empty()) {
      out += "\nThe help ends:\n\n";
      std::size_t at = 0;
      // The footer is already laid out in lines, so each is indented by four spaces, which
      // Markdown shows verbatim and which needs no escaping. With or without a final newline, at
      // ends up at or past the size and the loop stops.
      while (at < help.footer.size()) {
        std::size_t end = help.footer.find('\n', at);
        if (end == std::string::npos) end = help.footer.size();
        const std::string line = help.footer.substr(at, end - at);
        out += line.empty() ? "\n" : "    " + line + "\n";
        at = end + 1;
      }
    }
    out += "\n";
  }
  out.pop_back();  // one blank line between the sections, none at the end
  return out;
}

}  // namespace seawater::cast
