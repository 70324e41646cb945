// How an option is declared and read, and the settings a run's options
// fill. Each unit of the cast layer (a reader, a step, a writer) declares
// its own options as rows of this kind, and keeps what they say in a
// settings struct of its own inside Settings; the catalogue (catalogue.hpp)
// puts the rows together into the one table that the command line, its
// help, the manual page and Python's keywords are made from. Nothing here
// knows a unit.
#ifndef SEAWATER_CAST_OPTIONS_HPP
#define SEAWATER_CAST_OPTIONS_HPP

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "units.hpp"

namespace seawater::cast {

// The commands (and Python functions) an option belongs to, as bits.
enum Command : unsigned {
  kProfile = 1u << 0,  // seawater profile, eos80.profile
  kEval = 1u << 1,     // seawater eval
  kFiles = 1u << 2,    // about files and threads: the command only
  kProcess = 1u << 3,  // seawater process, and the Python processing functions
  kConvert = 1u << 4,  // seawater convert
  kCasts = kProfile | kProcess,
};

// Who reads the options and is told of them: the command line ("--name"),
// or Python's keywords ("name=").
enum class Face { command, python };

// Values of any types, one of each, made when first asked for: a unit's
// settings, or what a stage tells those after it.
class Parts {
 public:
  Parts() = default;
  Parts(const Parts &other) { copy(other); }
  Parts &operator=(const Parts &other) {
    if (this != &other) copy(other);
    return *this;
  }
  Parts(Parts &&) = default;
  Parts &operator=(Parts &&) = default;
  ~Parts() = default;

  template <class T>
  T &get() {
    const std::size_t k = slot<T>();
    if (k >= parts_.size()) parts_.resize(k + 1);
    if (!parts_[k]) parts_[k] = std::make_unique<Held<T>>();
    return static_cast<Held<T> &>(*parts_[k]).value;
  }
  // A value not made yet reads as a default one.
  template <class T>
  const T &get() const {
    const T *p = find<T>();
    if (p != nullptr) return *p;
    static const T none{};
    return none;
  }
  template <class T>
  const T *find() const {
    const std::size_t k = slot<T>();
    if (k >= parts_.size() || !parts_[k]) return nullptr;
    return &static_cast<const Held<T> &>(*parts_[k]).value;
  }

 private:
  struct Part {
    virtual ~Part() = default;
    virtual std::unique_ptr<Part> clone() const = 0;
  };
  template <class T>
  struct Held final : Part {
    T value{};
    std::unique_ptr<Part> clone() const override {
      if constexpr (std::is_copy_constructible_v<T>) return std::make_unique<Held>(*this);
      return nullptr;  // a stage's fact, which a copy of a run does not take
    }
  };
  static std::size_t next_slot() {
    static std::atomic<std::size_t> count{0};
    return count++;
  }
  template <class T>
  static std::size_t slot() {
    static const std::size_t k = next_slot();
    return k;
  }
  void copy(const Parts &other) {
    parts_.resize(other.parts_.size());
    std::transform(other.parts_.begin(), other.parts_.end(), parts_.begin(),
                   [](const std::unique_ptr<Part> &p) { return p ? p->clone() : nullptr; });
  }

  std::vector<std::unique_ptr<Part>> parts_;
};

// What a run takes beyond its input: the command, the face, the clock, and
// each unit's settings (get<T>() of the unit's own struct T), defaults
// until set.
struct Settings {
  Command command = kProfile;
  Face face = Face::command;
  // The command line that asked for the run, quoted for a shell, for a
  // writer that records it (NetCDF history); empty from Python.
  std::string command_line;
  // The run's clock (read_clock); none: read when the run starts.
  std::optional<std::time_t> clock;

  template <class T>
  T &get() {
    return parts_.get<T>();
  }
  template <class T>
  const T &get() const {
    return parts_.get<T>();
  }

  // Whether the option of this name was given.
  bool given(std::string_view option) const {
    return std::find(given_.begin(), given_.end(), option) != given_.end();
  }
  void mark_given(std::string_view option) {
    if (!given(option)) given_.emplace_back(option);
  }

 private:
  Parts parts_;
  std::vector<std::string> given_;
};

// Why a value is refused; none for a value taken.
using Refusal = std::optional<std::string>;

// The form of an option's value, which Python's keywords are converted
// from: a number, a whole number, one of a list of names, a switch (given
// alone; True or False in Python), a text, comma-separated parts (a tuple
// or list in Python), a value given any number of times (a dict or list
// in Python), each applied in turn, or a switch that may be given a list
// of names instead (--derive alone, or --derive=a,b; True, or a list of
// names in Python), whose text is empty when it is given alone.
enum class Kind { number, integer, choice, flag, text, parts, repeated, flag_or_list };

struct Choice {
  const char *name;  // as typed; several names may share a value
  int value;
  bool shown;  // listed in help and messages (aliases are not)
};

struct Option {
  const char *name;        // --name; in Python, with '_' for '-'
  const char *value_name;  // the value's form: "MIN,MAX[,STEP]", as help shows it
  const char *help;
  Kind kind;
  unsigned commands;
  std::vector<Choice> choices;  // Kind::choice
  // Sets the option from its text (for a choice, from the chosen value);
  // returns why the value is refused.
  Refusal (*apply)(Settings &settings, std::string_view text, int choice);
  char short_name = 0;  // -o for --output; 0 for none
};

// An option refused: its name (without dashes) and why.
struct OptionError {
  std::string option;
  std::string message;
};

// ---- Reading values, for the units' parsers ----

// A number by the rules of a file's numbers; and one that is finite.
Refusal read_number(std::string_view text, double &value);
Refusal read_finite(std::string_view text, double &value);
// A whole number in [lo, hi].
Refusal read_integer(std::string_view text, long lo, long hi, long &value);
// A switch: given alone (""), or true or false ("yes", "1", ...).
Refusal read_switch(std::string_view text, bool &value);
// The comma-separated parts of a value, each trimmed.
std::vector<std::string_view> split_parts(std::string_view text);
// Exactly `n` such parts, else "\"TEXT\" is not FORM".
Refusal read_parts(std::string_view text, std::size_t n, std::string_view form,
                   std::vector<std::string_view> &out);
// Choices from a unit's spellings (units.hpp).
std::vector<Choice> choices_of(const std::vector<Spelling> &spellings);

// ---- Names ----

// The Python keyword of an option name ('_' for '-').
std::string keyword(std::string_view name);
inline std::string keyword(const Option &option) { return keyword(option.name); }
// "down, up or all": the choices shown for an option.
std::string choice_list(const Option &option);
// The value of the choice named `text`, an alias included; none when the
// text names none of the option's choices.
std::optional<int> choice_value(const Option &option, std::string_view text);

// An option as a face spells it inside a sentence ("--name", "name="), and
// as the subject of one ("--name needs ...", "name needs ...").
std::string spelt(Face face, std::string_view name);
std::string subject(Face face, std::string_view name);

}  // namespace seawater::cast

#endif
