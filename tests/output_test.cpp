// The output file's temporary, as a signal handler sees it: listed while
// it exists, and only then; its slot free again once it is renamed into
// place or removed, however many outputs a long cruise writes one after
// another (more than the table holds at once).
#include "write/output.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "test_files.hpp"

namespace {

namespace cast = seawater::cast;
namespace fs = std::filesystem;

TEST(OutputFile, ATemporaryIsListedWhileItExists) {
  test_files::Scratch dir;
  const fs::path out = dir.file("out.csv", "old\n");
  const std::size_t before = cast::listed_temporaries();
  // More outputs than the table's 8192 slots, each renamed into place or
  // given up in turn.
  for (int i = 0; i < 9000; ++i) {
    cast::OutputFile f(out.string());
    std::FILE *file = f.open();
    ASSERT_NE(file, nullptr) << i;
    ASSERT_EQ(cast::listed_temporaries(), before + 1) << i;
    ASSERT_TRUE(fs::exists(f.path())) << i;
    if (i % 1000 == 999) continue;  // given up: removed by the destructor
    ASSERT_EQ(std::fputs("new\n", file), 1);
    ASSERT_EQ(f.commit(), 0) << i;
    ASSERT_EQ(cast::listed_temporaries(), before) << i;
  }
  EXPECT_EQ(cast::listed_temporaries(), before);
  // Nothing left beside the output.
  std::size_t files = 0;
  for ([[maybe_unused]] const auto &e : fs::directory_iterator(out.parent_path())) ++files;
  EXPECT_EQ(files, 1u);
  // Two at once are two; a device is written directly, with no temporary;
  // a temporary that cannot be made is not listed.
  {
    cast::OutputFile a((out.parent_path() / "a.csv").string());
    cast::OutputFile b((out.parent_path() / "b.csv").string());
    ASSERT_NE(a.open(), nullptr);
    ASSERT_NE(b.open(), nullptr);
    EXPECT_EQ(cast::listed_temporaries(), before + 2);
  }
  EXPECT_EQ(cast::listed_temporaries(), before);
  cast::OutputFile device("/dev/null");
  ASSERT_NE(device.open(), nullptr);
  EXPECT_FALSE(device.atomic());
  EXPECT_EQ(cast::listed_temporaries(), before);
  cast::OutputFile nowhere((out.parent_path() / "no" / "such.csv").string());
  EXPECT_EQ(nowhere.open(), nullptr);
  EXPECT_EQ(cast::listed_temporaries(), before);
}

}  // namespace
