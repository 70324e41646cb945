// The catalog's examples (shown in the tool's listing and the Python
// docstrings) are check values: each must come out as written.
#include "catalog.hpp"

#include <dlfcn.h>

#include <charconv>
#include <cmath>
#include <fstream>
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

// The exported function of a catalog entry, from the shared object.
double exported(const seawater::catalog::Function &f, const double *a) {
  static void *library = dlopen(SEAWATER_LIBRARY_PATH, RTLD_NOW);
  void *sym = library == nullptr ? nullptr : dlsym(library, f.name);
  EXPECT_NE(sym, nullptr) << f.name;
  if (sym == nullptr) return 0.0;
  if (f.arity == 2) return reinterpret_cast<double (*)(double, double)>(sym)(a[0], a[1]);
  return reinterpret_cast<double (*)(double, double, double)>(sym)(a[0], a[1], a[2]);
}

TEST(Catalog, ExportedFunctionsAndTheMissingValueRule) {
  std::ifstream list(SEAWATER_EXPORTS_LIST);
  std::set<std::string> exports;
  for (std::string name; std::getline(list, name);) exports.insert(name);
  const double nan = std::nan("");
  for (const auto &f : seawater::catalog::functions) {
    EXPECT_EQ(f.exported, exports.count(f.name) == 1) << f.name;
    // Through the catalog a NaN first argument is NaN; the C functions
    // marked nan_missing give a number there instead.
    const double missing[4] = {nan, 15.0, 100.0, 0.0};
    EXPECT_TRUE(std::isnan(f.call(missing))) << f.name;
    if (!f.exported) continue;
    EXPECT_EQ(f.nan_missing, !std::isnan(exported(f, missing))) << f.name;
    // Anywhere else the same doubles.
    const double ocean[4] = {35.0, 12.5, 1500.0, 0.0};
    EXPECT_EQ(check::bits(f.call(ocean)), check::bits(exported(f, ocean))) << f.name;
  }
}

}  // namespace
