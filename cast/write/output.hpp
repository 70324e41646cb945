// An output file written under a temporary name beside it and renamed into
// place only when the whole run succeeded: a failed run leaves no partial
// file and an old one intact. A new file gets 0666 less the umask, applied
// by the kernel when the temporary file is created (nothing here touches
// the process's umask, so any number of threads may write at once); an
// existing file keeps its permissions. A symbolic link is followed to the
// file it names; a device, FIFO or socket is written directly.
#ifndef SEAWATER_CAST_WRITE_OUTPUT_HPP
#define SEAWATER_CAST_WRITE_OUTPUT_HPP

#include <cstddef>
#include <cstdio>
#include <string>

namespace seawater::cast {

// The file a path names, symbolic links followed to their end.
std::string resolve_links(std::string path);

// For the command: SIGINT, SIGTERM and SIGHUP remove every temporary file
// an OutputFile of any thread has open, then end the process by the same
// signal (one ignored when the process started stays ignored); SIGXFSZ is
// ignored, so that a write beyond the file size limit fails with EFBIG and
// is reported as any failed write. A library's caller (Python) keeps its
// own handlers: this is never called there.
void remove_temporaries_on_signals();
// How many temporary files a signal would remove now.
std::size_t listed_temporaries();

class OutputFile {
 public:
  explicit OutputFile(const std::string &path);
  ~OutputFile();
  OutputFile(const OutputFile &) = delete;
  OutputFile &operator=(const OutputFile &) = delete;

  const std::string &name() const { return name_; }
  // Written under a temporary name (false: straight to a device or FIFO).
  bool atomic() const { return atomic_; }
  // Where the writing goes: the temporary file, or the device itself.
  const std::string &path() const { return atomic_ ? temp_ : path_; }

  // Opens for writing; null with errno set on failure.
  std::FILE *open();
  // Closes the stream a writer used, if it is still open, and renames the
  // file into place; 0 or the errno of the failure.
  int commit();

 private:
  std::string name_;
  std::string path_;
  std::string temp_;
  bool atomic_ = true;
  std::FILE *file_ = nullptr;
  bool created_ = false;
  int slot_ = -1;  // where a signal finds the temporary's name; -1: not listed
};

}  // namespace seawater::cast

#endif
