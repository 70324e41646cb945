// libFuzzer harness: arbitrary bytes as a cast file through a reader (CSV, or
// .cnv when built with SEAWATER_FUZZ_CNV) and the reduction, binned or not,
// and as a number field through the number parser.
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
#include "options.hpp"
#include "reduce.hpp"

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
  if (seawater::cast::parse_number(field, v)) return;  // rejected, with a reason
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

  // A hash of the bytes chooses the options: a .cnv file must start with '*'.
  seawater::cast::Settings options;
#ifdef SEAWATER_FUZZ_CNV
  options.format = "cnv";
#else
  options.format = "csv";
#endif
  std::uint32_t h = 2166136261u;
  for (std::size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 16777619u;
  if (h & 1) options.latitude = -90.0 + ((h >> 1) & 127) * (180.0 / 127.0);
  if ((h >> 8) & 1) options.precision = 1 + (h >> 9) % 17;
  if (h & (1u << 14)) options.bin_width = (h & (1u << 15)) ? 1.0 : 0.25;
  if (h & (1u << 16))
    options.cast = (h & (1u << 17)) ? seawater::cast::Part::up : seawater::cast::Part::down;
  options.reference_pressure = (h & (1u << 18)) ? 1000.0 : 0.0;
  if (options.bin_width > 0.0 && (h & (1u << 19))) options.min_samples = 2;
  std::FILE *in =
      size > 0 ? fmemopen(const_cast<char *>(bytes), size, "rb") : std::fopen("/dev/null", "rb");
  require(in != nullptr);
  char *text = nullptr;
  std::size_t length = 0;
  std::FILE *out = open_memstream(&text, &length);
  require(out != nullptr);
  seawater::cast::Target target{out, ""};
  const auto result = seawater::cast::reduce_stream(in, target, options);
  std::fclose(in);
  std::fclose(out);

  long lines = 0;
  for (std::size_t i = 0; i < length; ++i) lines += text[i] == '\n';
  if (length > 0) require(text[length - 1] == '\n');
  if (result.error) {
    require(!result.error->message.empty());
    // Binned output is written only when the whole cast is read.
    require(options.bin_width == 0.0 || lines == 0);
    require(result.error->line >= 0);
    require(lines == 0 || lines == result.rows + 1);
    require(!seawater::cast::format_error("fuzz", *result.error).empty());
  } else {
    require(lines == result.rows + 1);
  }
  std::free(text);
  return 0;
}
