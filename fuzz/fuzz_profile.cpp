// libFuzzer harness: arbitrary bytes as a cast file through a reader (CSV,
// .cnv when built with SEAWATER_FUZZ_CNV, raw .hex with SEAWATER_FUZZ_HEX)
// and the reduction, binned or not, with or without the processing steps
// of `seawater process` (on columns of the file's own header), into CSV or
// .cnv, and as a number field through the number parser.
//
// What must hold: no crash and no sanitizer report; a run either converts
// every row or stops with an error that has a message, and in both cases the
// output holds exactly the header and the rows counted (a .cnv's nvalues
// line counts them too); an accepted number is the double that strtod reads
// from the same text, and never an overflow.
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "numbers.hpp"
#include "options.hpp"
#include "read/source.hpp"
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

// A column of the header chosen by `pick` (any of them, the flag too, so
// that a step refuses it), by its name.
std::string column_name(const seawater::cast::Header &header, std::uint32_t pick) {
  if (header.columns.empty()) return "x";
  return header.columns[pick % header.columns.size()].name;
}

// The processing steps a hash asks for, set through the option table as
// the command sets them (a value a step refuses is a case too). A step
// whose option the table does not have is left out.
void choose_steps(seawater::cast::Settings &options, const seawater::cast::Header &header,
                  std::uint32_t h, std::uint32_t g) {
  using seawater::cast::set_option;
  const auto set = [&](const char *name, const std::string &value) {
    (void)set_option(options, name, value);
  };
  static const char *const kinds[] = {"boxcar", "cosine", "triangle", "median", "gaussian"};
  if (g & 1u) set("filter", column_name(header, g >> 1) + (g & (1u << 4) ? "=0.15" : "=1"));
  if (g & (1u << 5))
    set("align", column_name(header, g >> 6) + (g & (1u << 9) ? "=0.073" : "=-0.5"));
  if (g & (1u << 10)) set("cell-thermal-mass", g & (1u << 11) ? "0.03,7" : "0,7");
  if (g & (1u << 12)) set("loop-edit", g & (1u << 13) ? "0.25" : "20%,3,0.1");
  if (h & (1u << 30)) set("surface-soak", h & (1u << 31) ? "1,3" : "5,20");
  if (g & (1u << 29)) set("deck-pressure", "");
  if (h & (1u << 22)) {
    std::string w = (h & (1u << 23)) ? "2," : "1,";
    w += (h & (1u << 24)) ? "20," : "1.5,";
    w += std::to_string(2 + (g >> 14) % 7);
    if (h & (1u << 25)) w += ",0.5";
    set("wild-edit", w);
    if (g & (1u << 17)) set("wild-edit-columns", column_name(header, g >> 18));
  }
  if (h & (1u << 26)) {
    const std::uint32_t n = 1 + ((g >> 21) & 1u);
    for (std::uint32_t i = 0; i < n; ++i) {
      const std::uint32_t k = (g >> (22 + 3 * i)) % 5;
      std::string w = column_name(header, g >> (8 * i + 3)) + "=" + kinds[k] + "," +
                      std::to_string(1 + (h >> (27 + i)) % 7);
      if (k == 4) w += (g & (1u << 28)) ? ",1,0.25" : ",0.5,-0.1";
      set("window-filter", w);
    }
  }
  if (h & (1u << 29)) options.include_flagged = true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const char *bytes = reinterpret_cast<const char *>(data);
  check_number(std::string_view(bytes, size < 64 ? size : 64));

  // A hash of the bytes chooses the options: a .cnv file must start with '*'.
  seawater::cast::Settings options;
#if defined(SEAWATER_FUZZ_CNV)
  options.format = "cnv";
#elif defined(SEAWATER_FUZZ_HEX)
  options.format = "hex";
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
  // The processing steps, and what a run of process writes: the file's
  // columns, processed, as .cnv or CSV.
  std::uint32_t g = 2166136261u;
  for (std::size_t i = size; i-- > 0;) g = (g ^ data[i]) * 16777619u;
  const bool steps = (h & (1u << 20)) != 0;
  if (steps && (h & (1u << 21))) options.command = seawater::cast::kProcess;
  const bool cnv_out = steps && (g & (1u << 31));
  if (steps) options.output = cnv_out ? "fuzz.cnv" : "fuzz.csv";
  if (options.bin_width > 0.0) {
    // The vendor's bin options, in the combinations the command accepts.
    namespace cast = seawater::cast;
    const std::uint32_t b = (g * 2654435761u) ^ (h >> 3);  // bits of their own
    options.bin_type = static_cast<cast::BinType>(b & 3);
    if (options.bin_type == cast::BinType::scans || options.bin_type == cast::BinType::seconds) {
      options.cast.reset();
      if (options.bin_type == cast::BinType::scans) options.bin_width = (b & 4) ? 3.0 : 1.0;
    } else {
      options.interpolate = (b & 4) != 0;
      if (b & 8) options.surface_bin = cast::SurfaceBin{0.0, 1.0, 0.5};
      if (b & 16) options.cast = cast::Part::both;
    }
    options.include_flagged = options.include_flagged || (b & 32) != 0;
    if (b & 64) options.skip = 2;
    if (b & 128) options.max_samples = 3;
  }
  std::FILE *in =
      size > 0 ? fmemopen(const_cast<char *>(bytes), size, "rb") : std::fopen("/dev/null", "rb");
  require(in != nullptr);
  char *text = nullptr;
  std::size_t length = 0;
  std::FILE *out = open_memstream(&text, &length);
  require(out != nullptr);
  seawater::cast::Target target{out, ""};
  seawater::cast::RunResult result;
  if (std::unique_ptr<seawater::cast::Source> source =
          seawater::cast::open_source(in, options, result.error)) {
    if (steps) choose_steps(options, source->header(), h, g);
    std::unique_ptr<seawater::cast::Writer> writer =
        seawater::cast::output_format(options).make(target, options);
    seawater::cast::Reduction reduction(options);
    result = reduction.run(*source, *writer, "fuzz");
  }
  std::fclose(in);
  std::fclose(out);

  if (cnv_out) {
    // A .cnv: its header to the line *END*, then one line a row; every
    // nvalues line counts them.
    if (length > 0) require(text[length - 1] == '\n');
    bool header = true;
    long rows = 0;
    for (std::size_t at = 0; at < length;) {
      const std::size_t eol = std::string_view(text, length).find('\n', at);
      std::string_view line(text + at, eol - at);
      at = eol + 1;
      if (!header) {
        ++rows;
        continue;
      }
      header = line != "*END*";
      while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
      if (line.substr(0, 9) != "# nvalues") continue;
      while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
      require(line == "# nvalues = " + std::to_string(result.rows));
    }
    require(header ? length == 0 && result.error : rows == result.rows);
    if (result.error) require(!result.error->message.empty());
    std::free(text);
    return 0;
  }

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
