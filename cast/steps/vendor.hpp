// The columns the vendor's Data Conversion derives as it converts a raw
// .hex, by its short names: SBE 43 oxygen (sbeox0Mm/Kg, ...), the oxygen
// solubilities (oxsolMm/Kg, oxsatMm/Kg), the specific volume and
// thermosteric anomalies (sva, tsa), the descent rate (dz/dtM), the plume
// anomaly (pla), the bottle position (bpos). Chosen by --derive=NAME,...
// beside ours, or by the vendor's setup file (--psa DatCnv.psa), whose
// column list then also says which of the converted columns are written, in
// its order. Each is computed by the vendor's rule from the unrounded
// converted values of its scan: the primary sensor pair's (the second
// oxygen sensor's the secondary), its own salinity (PSS-78 of 10 C, T68,
// floored at -1999), the potential density that turns ml/l into umol/kg.
#ifndef SEAWATER_CAST_STEPS_VENDOR_HPP
#define SEAWATER_CAST_STEPS_VENDOR_HPP

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "read/psa.hpp"
#include "step.hpp"

namespace seawater::cast {

// --psa FILE, read when given.
struct VendorSettings {
  std::optional<DataConversionSetup> psa;
  // --derive=NAME,...'s names of the vendor's columns, in order.
  std::vector<std::string> names;
  // The SBE 43's corrections; the windows (seconds) of its voltage's slope
  // and of the descent rate, where given.
  bool hysteresis = false, tau = false;
  std::optional<double> oxygen_window, descent_window;
};

// Whether a name is one of the vendor's columns this unit derives.
bool vendor_column(std::string_view name);
// Their names, for help and messages.
std::vector<std::string_view> vendor_column_names();

// The unit: its stage runs first, as Data Conversion runs before any step.
const StepDeclaration &vendor_step();

}  // namespace seawater::cast

#endif
