// An interrupted run and a file too large: SIGINT, SIGTERM and SIGHUP
// remove the temporary output of every cast being written, on every thread,
// and the process ends by the signal; under `ulimit -f` a write fails with
// "File too large" and the usual message and status. Either way an existing
// output stands as it was. These run the binary itself, without
// SEAWATER_TEST_WRAPPER: valgrind's own handling of signals and its files
// would be what is tested.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "tool_runner.hpp"

namespace {

using namespace tool_runner;

// The files under `dir` whose names end in ".tmp".
std::vector<std::string> temporaries(const fs::path &dir) {
  std::vector<std::string> out;
  for (const auto &e : fs::recursive_directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".tmp") == 0) out.push_back(name);
  }
  return out;
}

// The tool started in `dir` with these arguments, standard input `in`,
// standard output and error into files; `ignored`: a signal it starts with
// ignored (as under nohup). Every other signal it starts with as default.
pid_t start(const fs::path &dir, const std::vector<std::string> &args, int in, int ignored = 0) {
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  if (::chdir(dir.c_str()) != 0) ::_exit(127);
  const int out = ::open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0666);
  const int err = ::open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (out < 0 || err < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0)
    ::_exit(127);
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) ::signal(sig, sig == ignored ? SIG_IGN : SIG_DFL);
  std::vector<char *> argv{const_cast<char *>(SEAWATER_TOOL)};
  for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
  argv.push_back(nullptr);
  ::execv(SEAWATER_TOOL, argv.data());
  ::_exit(127);
}

// Waits until `n` temporaries stand under `dir` (the tool is then blocked
// reading its inputs, its outputs open); false after 20 s.
bool await_temporaries(const fs::path &dir, std::size_t n) {
  for (int i = 0; i < 2000; ++i) {
    if (temporaries(dir).size() >= n) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// A child of the test, killed at the end of its scope if it still runs
// (a failed assertion leaves it blocked on its input).
class Child {
 public:
  explicit Child(pid_t pid) : pid_(pid) {}
  ~Child() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  Child(const Child &) = delete;
  Child &operator=(const Child &) = delete;
  void signal(int sig) const { ::kill(pid_, sig); }
  bool running() const { return ::waitpid(pid_, nullptr, WNOHANG) == 0; }
  // How it ended: the signal that ended it, or -1.
  int killed_by() {
    int status = 0;
    const pid_t pid = pid_;
    pid_ = 0;
    if (::waitpid(pid, &status, 0) != pid) return -1;
    return WIFSIGNALED(status) ? WTERMSIG(status) : -1;
  }

 private:
  pid_t pid_;
};

const char *kCsv = "pressure,temperature,salinity\n0,10,35\n";

TEST_F(Tool, ASignalRemovesTheTemporaryAndEndsTheRun) {
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
    for (const bool existing : {false, true}) {
      SCOPED_TRACE(std::string(strsignal(sig)) + (existing ? ", over an existing output" : ""));
      fs::remove(dir_ / "out.csv");
      if (existing) file("out.csv", "old\n");
      int pipe[2];
      ASSERT_EQ(::pipe(pipe), 0);
      Child child(start(dir_, {"profile", "-", "--latitude", "0", "-o", "out.csv"}, pipe[0]));
      ::close(pipe[0]);
      // A row, and the input left open: the tool waits for more.
      ASSERT_EQ(::write(pipe[1], kCsv, std::strlen(kCsv)), static_cast<ssize_t>(std::strlen(kCsv)));
      ASSERT_TRUE(await_temporaries(dir_, 1));
      child.signal(sig);
      EXPECT_EQ(child.killed_by(), sig);
      ::close(pipe[1]);
      EXPECT_EQ(temporaries(dir_), std::vector<std::string>{});
      EXPECT_EQ(fs::exists(dir_ / "out.csv"), existing);
      if (existing) EXPECT_EQ(slurp(dir_ / "out.csv"), "old\n");
    }
  }
}

// A signal ignored when the command started (nohup) stays ignored; the next
// one not ignored still cleans up.
TEST_F(Tool, ASignalIgnoredAtTheStartStaysIgnored) {
  int pipe[2];
  ASSERT_EQ(::pipe(pipe), 0);
  Child child(start(dir_, {"profile", "-", "--latitude", "0", "-o", "out.csv"}, pipe[0], SIGHUP));
  ::close(pipe[0]);
  ASSERT_TRUE(await_temporaries(dir_, 1));
  child.signal(SIGHUP);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_TRUE(child.running()) << "SIGHUP ended it";
  EXPECT_EQ(temporaries(dir_).size(), 1u);
  child.signal(SIGTERM);
  EXPECT_EQ(child.killed_by(), SIGTERM);
  ::close(pipe[1]);
  EXPECT_EQ(temporaries(dir_), std::vector<std::string>{});
}

// A cruise: each of the casts being written at once, each on a thread of
// its own, leaves none. The inputs are FIFOs held open and empty, so that
// every cast waits with its output open.
TEST_F(Tool, ASignalRemovesTheTemporariesOfEveryThreadOfACruise) {
  const std::vector<std::string> names = {"a.csv", "b.csv", "c.csv", "d.csv"};
  std::vector<int> held;
  for (const std::string &n : names) {
    ASSERT_EQ(::mkfifo((dir_ / n).c_str(), 0666), 0);
    held.push_back(::open((dir_ / n).c_str(), O_RDWR));  // a writer, never writing
    ASSERT_GE(held.back(), 0);
  }
  fs::create_directories(dir_ / "out");
  file("out/a.csv", "old\n");
  const int null = ::open("/dev/null", O_RDONLY);
  std::vector<std::string> args = {"profile", "--latitude", "0", "--output-dir",
                                   "out",     "--jobs",     "4"};
  args.insert(args.end(), names.begin(), names.end());
  Child child(start(dir_, args, null));
  ::close(null);
  ASSERT_TRUE(await_temporaries(dir_ / "out", names.size()));
  child.signal(SIGTERM);
  EXPECT_EQ(child.killed_by(), SIGTERM);
  for (const int fd : held) ::close(fd);
  EXPECT_EQ(temporaries(dir_), std::vector<std::string>{});
  EXPECT_EQ(slurp(dir_ / "out" / "a.csv"), "old\n");
  EXPECT_FALSE(fs::exists(dir_ / "out" / "b.csv"));
}

// Under a file size limit every output format fails its write with the
// usual message and exit status 1, and leaves no temporary; an existing
// output stands as it was.
TEST_F(Tool, AFileTooLargeIsAFailedWrite) {
  std::string big = "pressure,temperature,salinity\n";
  for (int i = 0; i < 20000; ++i) big += std::to_string(i % 500) + ",10,35\n";
  file("big.csv", big);
  struct Case {
    const char *args;
    const char *output;
  } cases[] = {
      {"profile big.csv --latitude 0 -o out.csv", "out.csv"},
      {"process big.csv -o good.cnv", "good.cnv"},
#ifdef SEAWATER_HAVE_NETCDF
      {"profile big.csv --latitude 0 -o good.nc", "good.nc"},
#endif
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.args);
    file(c.output, "old\n");
    // 64 blocks: 32 KiB in the 512-byte blocks of POSIX sh, 64 KiB in bash's.
    const std::string cmd = "cd " + quote(dir_.string()) + " && ulimit -f 64 && " +
                            quote(SEAWATER_TOOL) + " " + c.args +
                            " > stdout.txt 2> stderr.txt < /dev/null";
    const int raw = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(raw)) << "ended by signal " << WTERMSIG(raw);
    EXPECT_EQ(WEXITSTATUS(raw), 1);
    EXPECT_EQ(slurp(dir_ / "stderr.txt"), std::string("seawater: ") + c.output +
                                              ": cannot write: File too large; " + c.output +
                                              " not written\n");
    EXPECT_EQ(slurp(dir_ / c.output), "old\n");
    EXPECT_EQ(temporaries(dir_), std::vector<std::string>{});
  }
  // Standard output a file under the limit: what reached it is incomplete.
  const std::string cmd = "cd " + quote(dir_.string()) + " && ulimit -f 64 && " +
                          quote(SEAWATER_TOOL) +
                          " profile big.csv --latitude 0 > out.csv 2> stderr.txt < /dev/null";
  const int raw = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 1);
  EXPECT_EQ(slurp(dir_ / "stderr.txt"),
            "seawater: <stdout>: cannot write: File too large; the output is incomplete\n");
}

}  // namespace
