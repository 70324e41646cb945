#include "output.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <iterator>
#include <vector>

namespace seawater::cast {

namespace {

// The temporary files open now, for a signal handler to remove: a fixed
// table that is never reallocated, each slot's name a copy made before it is
// listed. A slot goes free -> claimed -> listed; the handler takes a listed
// one (its name is then never freed: the process is ending), and a thread
// that is done with a name takes it back to free only from listed, so that
// neither frees what the other reads. Only lock-free atomics and unlink(2)
// are used in the handler: nothing there allocates or locks.
enum SlotState : int { kFree, kClaimed, kListed, kTaken };
struct Slot {
  std::atomic<int> state{kFree};
  std::atomic<char *> name{nullptr};
};
// More than the command ever has open: one a cast being written, at most
// 4096 at once (--jobs).
constexpr std::size_t kSlots = 8192;
Slot temporaries[kSlots];
// Set by the handler before it looks: a file created as it looks removes
// itself.
std::atomic<bool> ending{false};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<char *>::is_always_lock_free &&
                  std::atomic<bool>::is_always_lock_free,
              "the signal handler reads the table without locks");

// Lists a name; the slot, or -1 when the table is full (the file is then
// not removed on a signal, and is otherwise written as any other).
int list_temporary(const std::string &name) {
  for (std::size_t i = 0; i < kSlots; ++i) {
    int free = kFree;
    if (!temporaries[i].state.compare_exchange_strong(free, kClaimed)) continue;
    char *copy = new char[name.size() + 1];
    std::memcpy(copy, name.c_str(), name.size() + 1);
    temporaries[i].name.store(copy);
    temporaries[i].state.store(kListed);
    return static_cast<int>(i);
  }
  return -1;
}

void unlist_temporary(int &slot) {
  if (slot < 0) return;
  Slot &s = temporaries[slot];
  slot = -1;
  int listed = kListed;
  // Taken by a handler: the process is ending; the name stays its own.
  if (!s.state.compare_exchange_strong(listed, kClaimed)) return;
  delete[] s.name.exchange(nullptr);
  s.state.store(kFree);
}

// The process ends by the signal as this returns.
extern "C" void remove_temporaries_and_die(int sig) {
  ending.store(true);
  for (Slot &s : temporaries) {
    int listed = kListed;
    if (s.state.compare_exchange_strong(listed, kTaken)) ::unlink(s.name.load());
  }
  // Then the signal's own end, so that the parent sees what killed us: the
  // signal raised again, blocked while this runs, is delivered as it
  // returns, to its default action.
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  ::sigaction(sig, &dfl, nullptr);
  ::raise(sig);
}

}  // namespace

std::size_t listed_temporaries() {
  return static_cast<std::size_t>(
      std::count_if(std::begin(temporaries), std::end(temporaries),
                    [](const Slot &s) { return s.state.load() == kListed; }));
}

void remove_temporaries_on_signals() {
  struct sigaction handler {};
  handler.sa_handler = &remove_temporaries_and_die;
  sigemptyset(&handler.sa_mask);
  const int fatal[] = {SIGINT, SIGTERM, SIGHUP};
  // Each handled signal waits while another is being handled.
  for (const int sig : fatal) sigaddset(&handler.sa_mask, sig);
  for (const int sig : fatal) {
    struct sigaction was {};
    if (::sigaction(sig, nullptr, &was) == 0 && was.sa_handler == SIG_IGN) continue;  // nohup
    ::sigaction(sig, &handler, nullptr);
  }
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGXFSZ, &ignore, nullptr);
}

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
  // Removed before it is unlisted: a signal in between finds no file.
  if (created_) ::unlink(temp_.c_str());
  unlist_temporary(slot_);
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
    // Listed before it exists, so that no signal comes between its
    // creation and its listing (a signal in that instant may remove a
    // leftover of an earlier process of the same number, which is ours to
    // remove anyway); a name that exists already is not ours to write.
    slot_ = list_temporary(temp_);
    fd = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      if (ending.load()) ::unlink(temp_.c_str());  // a signal looked already
      break;
    }
    const int e = errno;
    unlist_temporary(slot_);
    errno = e;
    if (e != EEXIST) return nullptr;
  }
  if (fd < 0) return nullptr;
  created_ = true;
  if (exists) ::fchmod(fd, st.st_mode & 07777);
  file_ = ::fdopen(fd, "w");
  if (file_ == nullptr) ::close(fd);
  return file_;
}

int OutputFile::commit() {
  errno = 0;
  const bool closed = file_ == nullptr || std::fclose(file_) == 0;
  const int close_error = errno;
  file_ = nullptr;
  if (!atomic_) return closed ? 0 : (close_error != 0 ? close_error : EIO);
  if (!closed || std::rename(temp_.c_str(), path_.c_str()) != 0) {
    const int e = closed ? errno : close_error;
    return e != 0 ? e : EIO;
  }
  created_ = false;
  unlist_temporary(slot_);
  return 0;
}

}  // namespace seawater::cast
