// libFuzzer harness: arbitrary bytes as a cast file through the CSV reader and
// row conversion, and as a number field through the number parser.
//
// What must hold: no crash and no sanitizer report; a run either converts
// every row or stops with an error that has a message, and in both cases the
// output holds exactly the header and the rows counted; an accepted number is
// the double that strtod reads from the same text, and never an overflow.
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "numbers.hpp"
#include "profile.hpp"

namespace {

void require(bool ok) {
  if (!ok) __builtin_trap();
}

std::uint64_t bits(double x) {
  std::uint64_t u;
  std::memcpy(&u, &x, sizeof u);
  return u;
}

void check_number(std::string_view field) {
  double v = 0.0;
  if (seawater::tool::parse_number(field, v)) return;  // rejected, with a reason
  std::string text(field);
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.back())) text.pop_back();
  std::size_t start = 0;
  while (start < text.size() && blank(text[start])) ++start;
  text.erase(0, start);
  if (!text.empty() && text[0] == '+') text.erase(0, 1);
  require(!text.empty());
  char *end = nullptr;
  const double w = std::strtod(text.c_str(), &end);
  require(end == text.c_str() + text.size());  // the whole field is the number
  require(bits(v) == bits(w) || (std::isnan(v) && std::isnan(w)));
  // Infinity only when spelt out, never from an overflowing literal.
  if (std::isinf(v)) require(text.find_first_of("iI") != std::string::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const char *bytes = reinterpret_cast<const char *>(data);
  check_number(std::string_view(bytes, size < 64 ? size : 64));

  // The first byte, when there is one, chooses the options.
  seawater::tool::ProfileOptions options;
  if (size > 0) {
    if (data[0] & 1) options.latitude = -90.0 + (data[0] >> 1) * (180.0 / 127.0);
    options.precision = (data[0] >> 4) & 1 ? 1 + data[0] % 17 : 0;
  }
  std::FILE *in =
      size > 0 ? fmemopen(const_cast<char *>(bytes), size, "rb") : std::fopen("/dev/null", "rb");
  require(in != nullptr);
  char *text = nullptr;
  std::size_t length = 0;
  std::FILE *out = open_memstream(&text, &length);
  require(out != nullptr);
  const auto result = seawater::tool::run_profile(in, out, options);
  std::fclose(in);
  std::fclose(out);

  long lines = 0;
  for (std::size_t i = 0; i < length; ++i) lines += text[i] == '\n';
  if (length > 0) require(text[length - 1] == '\n');
  if (result.error) {
    require(!result.error->message.empty());
    require(result.error->line >= 0);
    require(lines == 0 || lines == result.rows + 1);
    require(!seawater::tool::format_error("fuzz", *result.error).empty());
  } else {
    require(lines == result.rows + 1);
  }
  std::free(text);
  return 0;
}
