// Files for the tests that read them without the command: the vendor's
// files where they lie, a scratch directory for a test's own, and a .cnv's
// text cut into its header, its column names and its rows.
#ifndef SEAWATER_TESTS_TEST_FILES_HPP
#define SEAWATER_TESTS_TEST_FILES_HPP

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#ifndef SEAWATER_VENDOR_DIR
#error "SEAWATER_VENDOR_DIR must name the vendor's files"
#endif

namespace test_files {

namespace fs = std::filesystem;

inline fs::path vendor(const std::string &name) { return fs::path(SEAWATER_VENDOR_DIR) / name; }

#define REQUIRE_VENDOR(path)                                          \
  do {                                                                \
    if (!std::filesystem::exists(path))                               \
      GTEST_SKIP() << "the vendor's file " << (path) << " is absent"; \
  } while (false)

// A directory of the running test's own, removed with everything in it.
class Scratch {
 public:
  Scratch() {
    const ::testing::TestInfo *t = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::temp_directory_path() / ("seawater_" + std::string(t->test_suite_name()) + "_" +
                                        t->name() + "_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  ~Scratch() { fs::remove_all(dir_); }
  Scratch(const Scratch &) = delete;
  Scratch &operator=(const Scratch &) = delete;
  fs::path file(const std::string &name, const std::string &text) const {
    std::ofstream(dir_ / name, std::ios::binary) << text;
    return dir_ / name;
  }

 private:
  fs::path dir_;
};

// A .cnv's lines to *END* (included), the short name of each `# name`
// line, and the rows after it, each as its line (ends of line \n or \r\n).
struct CnvText {
  std::vector<std::string> header, names, rows;
};

inline CnvText split_cnv(const std::string &text) {
  CnvText c;
  std::istringstream in(text);
  bool body = false;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (body) {
      c.rows.push_back(line);
      continue;
    }
    c.header.push_back(line);
    if (line.rfind("*END*", 0) == 0) body = true;
    if (line.rfind("# name ", 0) == 0) {
      const std::size_t eq = line.find("= "), colon = line.find(':', eq);
      c.names.push_back(line.substr(eq + 2, colon - eq - 2));
    }
  }
  return c;
}

// A row's fields of 11 characters, as the vendor writes them, without the
// blanks that right-align them (a wide value may run into the field before
// it, so fields are cut by place, not at blanks).
inline std::vector<std::string> fields(const std::string &row) {
  std::vector<std::string> f;
  for (std::size_t k = 0; k + 11 <= row.size(); k += 11) {
    std::string t = row.substr(k, 11);
    t.erase(0, t.find_first_not_of(' '));
    f.push_back(t);
  }
  return f;
}

}  // namespace test_files

#endif  // SEAWATER_TESTS_TEST_FILES_HPP
