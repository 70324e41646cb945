// The catalog's examples (shown in the tool's listing and the Python
// docstrings) are check values: each must come out as written.
#include "catalog.hpp"

#include <charconv>
#include <set>
#include <string>

#include "check.hpp"

namespace {

TEST(Catalog, ExamplesAreCheckValues) {
  for (const auto &f : seawater::catalog::functions) {
    const double got = f.call(f.example_args.data());
    char buf[32];
    const auto end = std::to_chars(buf, buf + sizeof buf, got, std::chars_format::general, 10).ptr;
    EXPECT_CLOSE(got, std::stod(f.example_result), check::ten_digits) << f.name;
    // Written as %.10g writes it, so the docstrings' examples read back exactly.
    EXPECT_EQ(std::string(buf, end), f.example_result) << f.name;
  }
}

TEST(Catalog, NamesAreUniqueAndArgumentsDescribed) {
  std::set<std::string> names;
  for (const auto &f : seawater::catalog::functions) {
    EXPECT_TRUE(names.insert(f.name).second) << f.name;
    ASSERT_TRUE(f.arity >= 2 && f.arity <= 4) << f.name;
    for (std::size_t i = 0; i < f.arity; ++i) EXPECT_NE(std::string(f.args[i].unit), "") << f.name;
  }
  EXPECT_EQ(names.size(), 16u);
}

}  // namespace
