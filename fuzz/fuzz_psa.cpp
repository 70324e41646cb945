// libFuzzer harness: arbitrary bytes as the vendor's Data Conversion setup
// (.psa) through its reader.
//
// What must hold: no crash and no sanitizer report; a refused file has a
// message naming it and no columns; a read one has a <CalcArrayItem> line
// for each column, and a column has the plume anomaly's parameters exactly
// when it names all four.
#include <cstdint>
#include <string_view>

#include "read/psa.hpp"

namespace {

void require(bool ok) {
  if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  namespace cast = seawater::cast;
  const std::string_view text(reinterpret_cast<const char *>(data), size);
  cast::DataConversionSetup setup;
  if (auto bad = cast::parse_psa(text, "fuzz", setup)) {
    require(!bad->message.empty());
    require(bad->file == "fuzz");
    require(bad->line >= 0);
    require(setup.columns.empty());
    return 0;
  }
  for (const cast::PsaColumn &c : setup.columns) {
    require(c.line > 0);
    const bool all = c.find("RefPressure") && c.find("SalinityB") && c.find("ThetaB") &&
                     c.find("ThetaZ_SalinityZ");
    require(c.plume.has_value() == all);
  }
  return 0;
}
