// Runs the built seawater command in a scratch directory of its own, for
// end-to-end tests.
#ifndef SEAWATER_TESTS_TOOL_RUNNER_HPP
#define SEAWATER_TESTS_TOOL_RUNNER_HPP

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#ifndef SEAWATER_TOOL
#error "SEAWATER_TOOL must name the built binary"
#endif

namespace fs = std::filesystem;

namespace tool_runner {

struct Outcome {
  int status;
  std::string out, err;
};

inline std::string slurp(const fs::path &p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline void spit(const fs::path &p, const std::string &text) {
  std::ofstream(p, std::ios::binary) << text;
}

inline std::string quote(const std::string &s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

class Tool : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("seawater_tool_test_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path file(const std::string &name, const std::string &text) {
    const fs::path p = dir_ / name;
    spit(p, text);
    return p;
  }

  // Runs the tool with `args` (already shell-quoted where needed) and `input`
  // on standard input. SEAWATER_TEST_WRAPPER (for instance valgrind) is put
  // in front of the binary.
  Outcome run(const std::string &args, const std::string &input = "") {
    return command(args, input, false);
  }
  // The same with standard input a pipe, which cannot be read twice.
  Outcome run_piped(const std::string &args, const std::string &input) {
    return command(args, input, true);
  }

  // Runs a shell script in the scratch directory, @tool@ standing for the
  // tool (with its wrapper); its own redirections stand.
  Outcome shell(std::string script) {
    const char *wrapper = std::getenv("SEAWATER_TEST_WRAPPER");
    const std::string tool = (wrapper ? std::string(wrapper) + " " : "") + quote(SEAWATER_TOOL);
    for (std::size_t at; (at = script.find("@tool@")) != std::string::npos;)
      script.replace(at, 6, tool);
    const std::string cmd = "cd " + quote(dir_.string()) + " && { " + script +
                            "; } < /dev/null > stdout.txt 2> stderr.txt";
    const int raw = std::system(cmd.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(dir_ / "stdout.txt"),
            slurp(dir_ / "stderr.txt")};
  }

  Outcome command(const std::string &args, const std::string &input, bool piped) {
    const fs::path in = file("stdin.txt", input);
    const char *wrapper = std::getenv("SEAWATER_TEST_WRAPPER");
    const std::string tool =
        (wrapper ? std::string(wrapper) + " " : "") + quote(SEAWATER_TOOL) + " " + args;
    const std::string cmd = "cd " + quote(dir_.string()) + " && " +
                            (piped ? "cat stdin.txt | " + tool : tool + " < stdin.txt") +
                            " > stdout.txt 2> stderr.txt";
    const int raw = std::system(cmd.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(dir_ / "stdout.txt"),
            slurp(dir_ / "stderr.txt")};
  }

  fs::path dir_;
};

inline std::vector<std::vector<std::string>> parse_csv(const std::string &text) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> fields;
    std::stringstream ss(line);
    for (std::string f; std::getline(ss, f, ',');) fields.push_back(f);
    if (!line.empty() && line.back() == ',') fields.emplace_back();
    rows.push_back(fields);
  }
  return rows;
}

inline double number(const std::string &s) { return std::strtod(s.c_str(), nullptr); }

// The vendor's files, beside the project (../shared/casts/vendor from its
// root); a clone without them skips the tests that read them, by name.
inline fs::path vendor_file(const std::string &name) {
  return fs::path(SEAWATER_VENDOR_DIR) / name;
}
#define REQUIRE_VENDOR_FILE(path)                                                          \
  do {                                                                                     \
    if (!fs::exists(path)) GTEST_SKIP() << "the vendor's file " << (path) << " is absent"; \
  } while (false)

// The index of a named column in a header row.
inline std::size_t column(const std::vector<std::string> &header, const std::string &name) {
  for (std::size_t i = 0; i < header.size(); ++i)
    if (header[i] == name) return i;
  ADD_FAILURE() << "no column " << name;
  return 0;
}

}  // namespace tool_runner

#endif
