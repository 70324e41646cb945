// seawater_manual TEMPLATE [OUTPUT]: a page of the manual, from its template
// with the parts made from the declarations: @SYNOPSIS@, each subcommand
// with its arguments, @OPTIONS@, every option of the command, and @STEPS@,
// the vendor's steps in their order, for the manual page (roff); @REFERENCE@, every subcommand with
// its arguments and options, for the manual's command page (Markdown). Written to standard output,
// or to OUTPUT, replaced only when the page is whole. The build makes the installed manual page and
// docs/command.md with it.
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
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: seawater_manual TEMPLATE [OUTPUT]\n");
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
  replace(page, "@SYNOPSIS@", seawater::cast::manual_synopsis());
  replace(page, "@REFERENCE@", seawater::cast::reference_markdown());
  if (argc == 2) {
    if (std::fputs(page.c_str(), stdout) < 0 || std::fflush(stdout) != 0) return 1;
    return 0;
  }
  const std::string output = argv[2];
  const std::string temporary = output + ".new";
  std::FILE *out = std::fopen(temporary.c_str(), "wb");
  const bool written = out != nullptr && std::fputs(page.c_str(), out) >= 0;
  if (out == nullptr || std::fclose(out) != 0 || !written ||
      std::rename(temporary.c_str(), output.c_str()) != 0) {
    std::fprintf(stderr, "seawater_manual: cannot write %s\n", output.c_str());
    std::remove(temporary.c_str());
    return 1;
  }
  return 0;
}
