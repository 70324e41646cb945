// A cast file reduced into an output file, as the command does it and as
// Python's workers do it (eos80.process_files): the one way from a named
// file to a named file, with its refusals (an output that would replace
// what the run reads, a directory named as the output), the output
// written under a temporary name and renamed into place only when the
// whole cast was, and what the user is told, in the command's words.
#ifndef SEAWATER_CAST_FILES_HPP
#define SEAWATER_CAST_FILES_HPP

#include <optional>
#include <string>
#include <vector>

#include "options.hpp"
#include "sink.hpp"

namespace seawater::cast {

// The command's exit statuses.
constexpr int usage_status = 2;    // usage and input errors
constexpr int failure_status = 1;  // output errors

// One cast's run: its notes for standard error (each a line, the cast
// named), or the error that stopped it.
struct FileRun {
  std::vector<std::string> notes;
  std::string error;  // empty: none
  int status = 0;     // 0, failure_status or usage_status
  long rows = 0;      // rows written
};

// `input` ("-" for standard input) into `output` (empty for standard
// output), or into `into`, the writer of this cast in a cruise file named
// `output`, which the cruise writes at the end (empty: a cruise whose file
// is written later, by others: Python's). `into_dir`: `output` is the
// cast's file in --output-dir, for the refusal's words.
FileRun reduce_file(const std::string &input, const std::string &output, const Settings &settings,
                    Sink *into = nullptr, bool into_dir = false);

// Whether two paths name one file, by device and inode, links followed;
// "-" names whatever standard input is (a shell's `< cast.cnv`).
bool same_file(const std::string &a, const std::string &b);

// DIR/NAME.EXT for an input .../NAME.IN, EXT the output format's.
std::string output_in(const std::string &dir, const std::string &input, const char *extension);

// Why input i may not be written to outputs[i]: an input before it is
// written there already.
std::optional<std::string> written_already(const std::vector<std::string> &inputs,
                                           const std::vector<std::string> &outputs, std::size_t i);

// The directory of --output-dir, made when it does not exist (by another
// process at the same moment too); the message and status of why it
// cannot be written into.
std::optional<FileRun> make_output_dir(const std::string &dir);

}  // namespace seawater::cast

#endif
