/*
 * Turns one cast, from a path or standard input, into a file, standard output or a caller's sink,
 * and every outcome into a FileRun. The run goes in a fixed order: refusals by path, opening the
 * input, a copy of a pipe when several passes need it, then the reduction. A file output is
 * committed last, after the reduction reported neither a write nor an input error. The helpers
 * below it work on names and directories alone, and nothing is kept between calls.
 */
#include "files.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <vector>

#include "commands.hpp"
#include "read/hex.hpp"
#include "reduce.hpp"
#include "text.hpp"
#include "write/output.hpp"

namespace seawater::cast {

namespace {

// Why `output` may not be written: it is the cast this run reads (`name`
// as messages say it) or the calibration it reads.
std::optional<std::string> replaces_what_is_read(const std::string &input, const std::string &name,
                                                 const std::string &output,
                                                 const Settings &settings, bool into_dir) {
  // No path to compare: standard output, or a cruise whose file comes later.
  if (output.empty()) return std::nullopt;
  if (same_file(input, output)) return output_refusal(name, output, into_dir);
  const std::string &xmlcon = settings.get<HexSettings>().xmlcon;
  if (!xmlcon.empty() && same_file(xmlcon, output))
    return output_refusal(name, output, into_dir, xmlcon);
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
  // fread gives 0 both at the end and on an error; ferror below tells them apart.
  for (std::size_t n; (n = std::fread(buf.data(), 1, buf.size(), in)) > 0;)
    if (std::fwrite(buf.data(), 1, n, t) != n) {
      // The message is built before fclose, which may change errno.
      why = "cannot make a temporary copy of standard input: " + error_text(errno);
      std::fclose(t);
      return nullptr;
    }
  if (std::ferror(in)) {
    // reduce_file looks for this "<stdin>" prefix to tell a bad input from a failed copy.
    why = "<stdin>: read error: " + error_text(errno);
    std::fclose(t);
    return nullptr;
  }
  // The flush brings out a write failure still held in the buffer, such as a full disk, before the
  // copy is read from its start.
  if (std::fflush(t) != 0 || std::fseek(t, 0, SEEK_SET) != 0) {
    why = "cannot make a temporary copy of standard input: " + error_text(errno);
    std::fclose(t);
    return nullptr;
  }
  return t;
}

FileRun failed(std::string why, int status, long rows = 0) {
  FileRun run;
  run.error = std::move(why);
  run.status = status;
  run.rows = rows;
  return run;
}

// The notes of a run that succeeded, each naming the cast.
FileRun succeeded(const std::string &name, const RunResult &result) {
  FileRun run;
  run.rows = result.rows;
  for (const std::string &note : result.notes)
    run.notes.push_back(std::string(name).append(": ").append(note));
  return run;
}

}  // namespace

// False when either cannot be examined, so an output that does not exist yet is never refused.
// Only `a` gives "-" its meaning; as `b` it is a file of that name.
bool same_file(const std::string &a, const std::string &b) {
  struct stat sa {
  }, sb{};
  const bool a_ok = a == "-" ? ::fstat(STDIN_FILENO, &sa) == 0 : ::stat(a.c_str(), &sa) == 0;
  // Inode numbers repeat between file systems, hence the device too.
  return a_ok && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

FileRun reduce_file(const std::string &input, const std::string &output, const Settings &settings,
                    Sink *into, bool into_dir) {
  const bool from_stdin = input == "-";
  const std::string name = from_stdin ? "<stdin>" : input;
  if (const auto refused = replaces_what_is_read(input, name, output, settings, into_dir))
    return failed(*refused, usage_status);
  using File = std::unique_ptr<std::FILE, int (*)(std::FILE *)>;
  // unique_ptr does not call its deleter on null, so standard input stays open.
  File opened(from_stdin ? nullptr : std::fopen(input.c_str(), "rb"), &std::fclose);
  std::FILE *in = from_stdin ? stdin : opened.get();
  if (in == nullptr) return failed(name + ": cannot open: " + error_text(errno), usage_status);
  struct stat st {};
  // fopen can succeed on a directory for reading, and only the reads would fail.
  if (!from_stdin && ::fstat(::fileno(in), &st) == 0 && S_ISDIR(st.st_mode))
    return failed(name + ": cannot read: is a directory", usage_status);
  // Standard input read more than once goes through a copy.
  File copy(nullptr, &std::fclose);
  // A pipe fails ftell; a redirected file passes both tests and is read in place, the seek by 0
  // moving nothing.
  if (from_stdin && Reduction(settings).passes() > 1 &&
      (std::ftell(in) < 0 || std::fseek(in, 0, SEEK_CUR) != 0)) {
    std::string why;
    copy.reset(spool(in, why));
    // A read error is the input's (status 2), a failed copy the system's (status 1).
    if (!copy) return failed(why, why.rfind("<stdin>", 0) == 0 ? usage_status : failure_status);
    in = copy.get();
  }

  const std::string out_name = output.empty() ? "<stdout>" : output;
  if (into != nullptr) {
    // A cruise without a file of its own yet (Python's) loses none.
    const std::string lost = output.empty() ? "" : "; " + output + " not written";
    const RunResult result = reduce_stream(in, *into, settings, name);
    // A write failure is reported ahead of an input error when both are set.
    if (result.write_errno != 0)
      return failed(out_name + ": cannot write: " + error_text(result.write_errno) + lost,
                    failure_status, result.rows);
    if (result.error)
      return failed(format_error(name, *result.error) + lost, usage_status, result.rows);
    return succeeded(name, result);
  }
  std::optional<OutputFile> file;
  Target target{stdout, ""};
  if (!output.empty()) {
    file.emplace(output);
    target.file = file->open();
    target.path = file->path();
    if (target.file == nullptr) {
      // Kept before building the messages, which may change errno.
      const int e = errno;
      return e == EISDIR ? failed(output_is_directory(output, settings), usage_status)
                         : failed(output + ": cannot create: " + error_text(e), failure_status);
    }
  }

  const RunResult result = reduce_stream(in, target, settings, name);
  // True when a failure leaves nothing under the output's name; otherwise what was written stays
  // there.
  const bool lost = file && file->atomic();
  const std::string lost_text =
      lost ? "; " + output + " not written" : std::string("; the output is incomplete");
  if (result.write_errno != 0)
    return failed(out_name + ": cannot write: " + error_text(result.write_errno) + lost_text,
                  failure_status, result.rows);
  if (result.error) {
    // Standard output or a device holds what was written before the error,
    // which may look whole (a .cnv's header counts its rows): say it is not.
    std::string text = format_error(name, *result.error);
    if (lost)
      text += "; " + output + " not written";
    else if (result.rows > 0 && result.wrote)
      text += "; the output is incomplete: " + std::to_string(result.rows) +
              (result.rows == 1 ? " row" : " rows") + " written before it";
    else if (result.wrote)
      text += "; the output is incomplete: its header written, no row";
    return failed(text, usage_status, result.rows);
  }
  // Returning earlier skips the commit, so a cast cut short is not put in place.
  if (file) {
    if (const int e = file->commit())
      return failed(out_name + ": cannot write: " + error_text(e) + lost_text, failure_status,
                    result.rows);
  }
  return succeeded(name, result);
}

// "data/ctd.01.cnv" with "out" and ".csv" gives "out/ctd.01.csv": only the last suffix goes.
// Without a slash, npos + 1 is 0 and the whole name is kept. `dir` must not be empty.
std::string output_in(const std::string &dir, const std::string &input, const char *extension) {
  std::string base = input.substr(input.rfind('/') + 1);
  const std::size_t dot = base.rfind('.');
  // A leading dot is part of the name: ".cnv" becomes ".cnv.csv", not ".csv".
  if (dot != std::string::npos && dot > 0) base.resize(dot);
  return (dir.back() == '/' ? dir : dir + "/") + base + extension;
}

std::optional<std::string> written_already(const std::vector<std::string> &inputs,
                                           const std::vector<std::string> &outputs, std::size_t i) {
  // Compared as text: a/x.cnv and b/x.cnv both give out/x.csv, and the second is refused, not the
  // first.
  for (std::size_t j = 0; j < i; ++j)
    if (outputs[j] == outputs[i])
      return inputs[i] + ": " + inputs[j] + " is written to " + outputs[i] +
             " already; rename one of them";
  return std::nullopt;
}

std::optional<FileRun> make_output_dir(const std::string &dir) {
  struct stat st {};
  // mkdir makes the last level only; a missing parent is an error.
  if (::stat(dir.c_str(), &st) != 0 && ::mkdir(dir.c_str(), 0777) != 0) {
    const int e = errno;
    // Made by another at the same moment (a cluster's workers): there.
    if (e != EEXIST || ::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
      return failed(dir + ": cannot create: " + error_text(e), failure_status);
  }
  // Looked up again, as `st` holds nothing of a directory just made; an existing plain file is
  // refused here.
  if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    return failed(dir + ": not a directory", usage_status);
  return std::nullopt;
}

}  // namespace seawater::cast
