// libFuzzer harness: arbitrary bytes as a cast file through a reader (CSV,
// .cnv when built with SEAWATER_FUZZ_CNV, raw .hex with SEAWATER_FUZZ_HEX:
// an SBE 911plus one with a configuration of its own before it, or ours)
// and the reduction, binned or not, with or without the processing steps
// of `seawater process` (on columns of the file's own header), into CSV or
// .cnv, and as a number field through the number parser.
//
// What must hold: no crash and no sanitizer report; a run either converts
// every row or stops with an error that has a message, and in both cases the
// output holds exactly the header and the rows counted (a .cnv's nvalues
// line counts them too, in the input's line ends); an accepted number is the
// double that strtod reads from the same text, and never an overflow.
#include <unistd.h>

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

#include "catalogue.hpp"
#include "numbers.hpp"
#include "options.hpp"
#include "read/hex.hpp"
#include "read/source.hpp"
#include "reduce.hpp"
#include "steps/bins.hpp"
#include "steps/derived.hpp"
#include "steps/scan_steps.hpp"
#include "steps/split.hpp"
#include "write/csv.hpp"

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
  using seawater::cast::set_option;  // the catalogue's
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
  if (h & (1u << 29)) options.get<seawater::cast::FlagSettings>().include_flagged = true;
}

#if defined(SEAWATER_FUZZ_HEX)
// A configuration of an SBE 911plus of our own: both sensor pairs, the
// Digiquartz, an auxiliary sensor of each kind and an unknown one, surface
// PAR and NMEA position (40-byte scans).
constexpr std::string_view kXmlcon911 =
    "<SBE_InstrumentConfiguration>\n<Instrument Type=\"8\">\n"
    "<FrequencyChannelsSuppressed>0</FrequencyChannelsSuppressed>\n"
    "<VoltageWordsSuppressed>0</VoltageWordsSuppressed>\n<ScansToAverage>1</ScansToAverage>\n"
    "<SurfaceParVoltageAdded>1</SurfaceParVoltageAdded>\n"
    "<NmeaPositionDataAdded>1</NmeaPositionDataAdded>\n<SensorArray>\n"
    "<Sensor index=\"0\"><TemperatureSensor><G>4.4e-3</G><H>6.5e-4</H><I>2.2e-5</I>"
    "<J>1.8e-6</J><F0>1000</F0></TemperatureSensor></Sensor>\n"
    "<Sensor index=\"1\"><ConductivitySensor><Coefficients equation=\"1\"><G>-10.5</G>"
    "<H>1.5</H><I>5.7e-4</I><J>4.4e-5</J><CPcor>-9.57e-8</CPcor><CTcor>3.25e-6</CTcor>"
    "</Coefficients></ConductivitySensor></Sensor>\n"
    "<Sensor index=\"2\"><PressureSensor SensorID=\"45\"><C1>-43000</C1><C2>-0.023</C2>"
    "<C3>0.012</C3><D1>0.037</D1><D2>0</D2><T1>30.4</T1><T2>-3.4e-4</T2><T3>4.4e-6</T3>"
    "<T4>2.1e-9</T4><T5>0</T5><AD590M>0.0129</AD590M><AD590B>-8.6</AD590B>"
    "</PressureSensor></Sensor>\n"
    "<Sensor index=\"3\"><TemperatureSensor><G>4.41e-3</G><H>6.45e-4</H><I>2.24e-5</I>"
    "<J>1.9e-6</J><F0>1000</F0></TemperatureSensor></Sensor>\n"
    "<Sensor index=\"4\"><ConductivitySensor><Coefficients equation=\"1\"><G>-9.2</G>"
    "<H>1.23</H><I>-2.6e-3</I><J>2.4e-4</J><CPcor>-9.57e-8</CPcor><CTcor>3.25e-6</CTcor>"
    "</Coefficients></ConductivitySensor></Sensor>\n"
    "<Sensor index=\"5\"><OxygenSensor/></Sensor>\n"
    "<Sensor index=\"6\"><AltimeterSensor><ScaleFactor>15</ScaleFactor><Offset>0</Offset>"
    "</AltimeterSensor></Sensor>\n"
    "<Sensor index=\"7\"><TransChelseaSeatechWetlabCStarSensor><M>21.4</M><B>-0.08</B>"
    "<PathLength>0.25</PathLength></TransChelseaSeatechWetlabCStarSensor></Sensor>\n"
    "<Sensor index=\"8\"><PAR_BiosphericalLicorChelseaSensor><M>1</M><B>0</B>"
    "<CalibrationConstant>8333333333</CalibrationConstant><Multiplier>1</Multiplier>"
    "<Offset>0</Offset></PAR_BiosphericalLicorChelseaSensor></Sensor>\n"
    "<Sensor index=\"9\"><FluoroWetlabCDOM_Sensor><ScaleFactor>25</ScaleFactor>"
    "<Vblank>0.07</Vblank></FluoroWetlabCDOM_Sensor></Sensor>\n"
    "<Sensor index=\"10\"><NotInUse/></Sensor>\n<Sensor index=\"11\"><NotInUse/></Sensor>\n"
    "<Sensor index=\"12\"><NotInUse/></Sensor>\n<Sensor index=\"13\"><NotInUse/></Sensor>\n"
    "<Sensor index=\"14\"><SPAR_Sensor/></Sensor>\n"
    "</SensorArray>\n</Instrument>\n</SBE_InstrumentConfiguration>\n";

// A file of this process holding `text`, for --xmlcon; removed at exit.
std::string scratch_file(std::string_view text) {
  struct Scratch {
    std::string path =
        "/tmp/seawater_fuzz_hex_" + std::to_string(static_cast<long>(::getpid())) + ".xmlcon";
    ~Scratch() { std::remove(path.c_str()); }
  };
  static const Scratch scratch;
  const std::string &path = scratch.path;
  std::FILE *f = std::fopen(path.c_str(), "wb");
  require(f != nullptr);
  require(std::fwrite(text.data(), 1, text.size(), f) == text.size());
  require(std::fclose(f) == 0);
  return path;
}
#endif

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const char *bytes = reinterpret_cast<const char *>(data);
  check_number(std::string_view(bytes, size < 64 ? size : 64));

  // A hash of the bytes chooses the options: a .cnv file must start with '*'.
  namespace cast = seawater::cast;
  cast::Settings options;
  cast::BinSettings &bins = options.get<cast::BinSettings>();
  std::optional<cast::Part> &part = options.get<cast::SplitSettings>().cast;
  bool &include_flagged = options.get<cast::FlagSettings>().include_flagged;
#if defined(SEAWATER_FUZZ_CNV)
  options.get<cast::ReadSettings>().format = "cnv";
#elif defined(SEAWATER_FUZZ_HEX)
  options.get<cast::ReadSettings>().format = "hex";
#else
  options.get<cast::ReadSettings>().format = "csv";
#endif
  std::uint32_t h = 2166136261u;
  for (std::size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 16777619u;
  if (h & 1)
    options.get<cast::DeriveSettings>().latitude = -90.0 + ((h >> 1) & 127) * (180.0 / 127.0);
  if ((h >> 8) & 1) options.get<cast::CsvSettings>().precision = 1 + (h >> 9) % 17;
  if (h & (1u << 14)) bins.width = (h & (1u << 15)) ? 1.0 : 0.25;
  if (h & (1u << 16)) part = (h & (1u << 17)) ? cast::Part::up : cast::Part::down;
  options.get<cast::DeriveSettings>().reference_pressure = (h & (1u << 18)) ? 1000.0 : 0.0;
  if (bins.width > 0.0 && (h & (1u << 19))) bins.min_samples = 2;
  // The processing steps, and what a run of process writes: the file's
  // columns, processed, as .cnv or CSV.
  std::uint32_t g = 2166136261u;
  for (std::size_t i = size; i-- > 0;) g = (g ^ data[i]) * 16777619u;
  const bool steps = (h & (1u << 20)) != 0;
  if (steps && (h & (1u << 21))) options.command = cast::kProcess;
  const bool cnv_out = steps && (g & (1u << 31));
  if (steps) options.get<cast::OutputSettings>().output = cnv_out ? "fuzz.cnv" : "fuzz.csv";
  if (bins.width > 0.0) {
    // The vendor's bin options, in the combinations the command accepts.
    const std::uint32_t b = (g * 2654435761u) ^ (h >> 3);  // bits of their own
    bins.type = static_cast<cast::BinType>(b & 3);
    if (bins.type == cast::BinType::scans || bins.type == cast::BinType::seconds) {
      part.reset();
      if (bins.type == cast::BinType::scans) bins.width = (b & 4) ? 3.0 : 1.0;
    } else {
      bins.interpolate = (b & 4) != 0;
      if (b & 8) bins.surface = cast::SurfaceBin{0.0, 1.0, 0.5};
      if (b & 16) part = cast::Part::both;
    }
    include_flagged = include_flagged || (b & 32) != 0;
    if (b & 64) bins.skip = 2;
    if (b & 128) bins.max_samples = 3;
  }
#if defined(SEAWATER_FUZZ_HEX)
  // An SBE 911plus needs its configuration: bytes that start with '<' are
  // one, up to a form feed, and the .hex follows; a 911plus .hex alone
  // takes a configuration of our own.
  std::string_view hex(bytes, size);
  if (!hex.empty() && hex.front() == '<') {
    const std::size_t ff = hex.find('\f');
    const std::string_view xml = hex.substr(0, ff);
    hex = ff == std::string_view::npos ? std::string_view{} : hex.substr(ff + 1);
    options.get<cast::HexSettings>().xmlcon = scratch_file(xml);
  } else if (hex.find("SBE 9 Data File") != std::string_view::npos) {
    options.get<cast::HexSettings>().xmlcon = scratch_file(kXmlcon911);
  }
  bytes = hex.data();
  size = hex.size();
#endif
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
    std::unique_ptr<seawater::cast::Sink> writer =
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
      // The input's line ends: CR LF for a Windows file.
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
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
    require(bins.width == 0.0 || lines == 0);
    require(result.error->line >= 0);
    require(lines == 0 || lines == result.rows + 1);
    require(!seawater::cast::format_error("fuzz", *result.error).empty());
  } else {
    require(lines == result.rows + 1);
  }
  std::free(text);
  return 0;
}
