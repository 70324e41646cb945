// seawater_manual TEMPLATE: the manual page, written to standard output
// from its template with the parts made from the declarations: @OPTIONS@,
// every option of the command, and @STEPS@, the vendor's steps in their
// order. The build makes the installed page with it.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "catalogue.hpp"

namespace {

void replace(std::string &text, const std::string &mark, const std::string &with) {
  for (std::size_t at; (at = text.find(mark)) != std::string::npos;)
    text.replace(at, mark.size(), with);
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: seawater_manual TEMPLATE\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "seawater_manual: cannot read %s\n", argv[1]);
    return 1;
  }
  std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  replace(page, "@OPTIONS@", seawater::cast::manual_options());
  replace(page, "@STEPS@", seawater::cast::manual_steps());
  if (std::fputs(page.c_str(), stdout) < 0 || std::fflush(stdout) != 0) return 1;
  return 0;
}
