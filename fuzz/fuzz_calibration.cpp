// libFuzzer harness: arbitrary bytes as a calibration file (an .xmlcon, or
// a .cnv with its sensor list) through its reader, and what it read through
// the instruments that take their coefficients from it (the SBE 911plus
// its settings too).
//
// What must hold: no crash and no sanitizer report; a refused file has a
// message naming it; a read one has sensors, and each instrument either
// makes its conversion or says which coefficient it lacks, and a made one
// converts a scan into as many values as it has columns.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "read/calibration.hpp"
#include "read/instruments.hpp"

namespace {

void require(bool ok) {
  if (!ok) __builtin_trap();
}

// The instruments' headers, with no coefficients of their own.
const char *const kHeaders[] = {
    "* Sea-Bird SBE19plus Data File:\n"
    "* SBE 19plus V 2.5.2  SERIAL NO. 1\n"
    "* mode = profile\n"
    "* Ext Volt 0 = yes, Ext Volt 1 = yes\n",
    "* Sea-Bird SBE37 Data File:\n"
    "* sample interval = 60 seconds\n",
    "* Sea-Bird SBE 9 Data File:\n"
    "* Number of Bytes Per Scan = 40\n"
    "* NMEA UTC (Time) = Jan 05 2021  09:30:00\n",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  namespace cast = seawater::cast;
  const std::string_view text(reinterpret_cast<const char *>(data), size);
  cast::Calibration calibration;
  if (auto bad = cast::parse_calibration(text, "fuzz", calibration)) {
    require(!bad->message.empty());
    require(bad->file == "fuzz");
    require(bad->line >= 0);
    return 0;
  }
  require(!calibration.sensors.empty());
  for (const char *h : kHeaders) {
    cast::HexHeader header;
    std::string_view rest = h;
    while (!rest.empty()) {
      const std::size_t nl = rest.find('\n');
      header.lines.emplace_back(rest.substr(0, nl));
      rest.remove_prefix(nl + 1);
    }
    header.index();
    for (const cast::Instrument &instrument : cast::instruments()) {
      if (!instrument.recognise(header)) continue;
      cast::Calibration copy = calibration;
      std::vector<std::string> notes;
      std::optional<cast::Error> error;
      const auto conversion = instrument.make(header, copy, notes, error);
      if (!conversion) {
        require(error.has_value() && !error->message.empty());
        continue;
      }
      require(!conversion->columns.empty() && !copy.lines.empty());
      // Each field's largest word, and a zero one (a frequency of 0).
      std::vector<std::uint32_t> words;
      for (const cast::HexField &f : conversion->layout)
        words.push_back(f.digits >= 8 ? 0xFFFFFFFFu : (std::uint32_t{1} << (4 * f.digits)) - 1);
      std::vector<double> values(conversion->columns.size());
      conversion->restart(words.data());
      conversion->convert(words.data(), values.data());
      std::fill(words.begin(), words.end(), 0u);
      conversion->convert(words.data(), values.data());
      std::vector<std::string> late;
      conversion->end_notes(late);
    }
  }
  return 0;
}
