/*
 * Settles the real destination at construction; open() then either writes to it directly or
 * creates a sibling temporary. Only a commit() that succeeds turns that temporary into the output,
 * and otherwise the destructor removes it. The created_ flag carries this duty from one to the
 * next.
 */
#include "output.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <vector>

namespace seawater::cast {

std::string resolve_links(std::string path) {
  for (int links = 0; links < 40; ++links) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    // Some links report size 0, so those get a PATH_MAX buffer.
    std::vector<char> target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1);
    const ssize_t n = ::readlink(path.c_str(), target.data(), target.size() - 1);
    if (n < 0) return path;
    std::string next(target.data(), static_cast<std::size_t>(n));
    const std::size_t slash = path.rfind('/');
    // A relative target counts from the link's own directory: data/latest.csv pointing to run7.csv
    // becomes data/run7.csv.
    if (next.front() != '/' && slash != std::string::npos) next.insert(0, path, 0, slash + 1);
    path = next;
  }
  return path;
}

OutputFile::OutputFile(const std::string &path) : name_(path), path_(resolve_links(path)) {}

OutputFile::~OutputFile() {
  if (file_ != nullptr) std::fclose(file_);
  if (created_) ::unlink(temp_.c_str());
}

std::FILE *OutputFile::open() {
  struct stat st {};
  const bool exists = ::stat(path_.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) {
    errno = EISDIR;
    return nullptr;
  }
  atomic_ = !exists || S_ISREG(st.st_mode);
  if (!atomic_) return file_ = std::fopen(path_.c_str(), "w");
  // A name of its own beside the file: the process and a counter, tried
  // until one is free.
  static std::atomic<unsigned long> counter{0};
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp_ = path_ + "." + std::to_string(::getpid()) + "." + std::to_string(counter++) + ".tmp";
    // O_EXCL fails with EEXIST on a taken name, and the loop moves on to the next counter value.
    fd = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return nullptr;
  }
  if (fd < 0) return nullptr;
  created_ = true;
  if (exists) ::fchmod(fd, st.st_mode & 07777);
  file_ = ::fdopen(fd, "w");
  if (file_ == nullptr) ::close(fd);
  return file_;
}

int OutputFile::commit() {
  // Cleared so that a failed close which sets no errno yields EIO, not a stale code.
  errno = 0;
  const bool closed = file_ == nullptr || std::fclose(file_) == 0;
  const int close_error = errno;
  file_ = nullptr;
  if (!atomic_) return closed ? 0 : (close_error != 0 ? close_error : EIO);
  if (!closed || std::rename(temp_.c_str(), path_.c_str()) != 0) {
    const int e = closed ? errno : close_error;
    return e != 0 ? e : EIO;
  }
  // The rename used up the temporary name, so the destructor must not unlink it.
  created_ = false;
  return 0;
}

}  // namespace seawater::cast
