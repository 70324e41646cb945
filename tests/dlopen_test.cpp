// Loads the built shared object as a user's program would reach it, through
// the dynamic loader, and finds every exported name.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#ifndef SEAWATER_LIBRARY_PATH
#error "SEAWATER_LIBRARY_PATH must name the built shared object"
#endif
#ifndef SEAWATER_EXPORTS_LIST
#error "SEAWATER_EXPORTS_LIST must name the list of exported functions"
#endif

namespace {

std::vector<std::string> expected_names() {
  std::ifstream in(SEAWATER_EXPORTS_LIST);
  std::vector<std::string> names;
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) names.push_back(line);
  return names;
}

TEST(Dlopen, EveryExportedNameResolves) {
  void *lib = dlopen(SEAWATER_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  const auto names = expected_names();
  ASSERT_EQ(names.size(), 16u);
  for (const std::string &name : names) EXPECT_NE(dlsym(lib, name.c_str()), nullptr) << name;
  // C++ helpers and tables stay hidden.
  for (const char *hidden : {"EOS80_At", "PSS78_A", "_ZN8seawater7densityEddd"})
    EXPECT_EQ(dlsym(lib, hidden), nullptr) << hidden;
  // A call through the loaded symbol.
  using Fn = double (*)(double, double, double);
  auto density = reinterpret_cast<Fn>(dlsym(lib, "density"));
  ASSERT_NE(density, nullptr);
  EXPECT_EQ(density(0, 0, 0), 999.842594);
  dlclose(lib);
}

}  // namespace
