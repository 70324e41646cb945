// The vendor's Data Conversion setup file (.psa: XML, root
// <Data_Conversion>), as its program saves it: the columns a conversion
// writes (its <CalcArray>, in order, each with its own parameters) and the
// settings its derived columns share (<MiscellaneousDataForCalculations>:
// latitude, windows, oxygen corrections, plume anomaly, average sound
// velocity). What it names of files (the .xmlcon, the input and output
// folders: the author's Windows paths as a rule) is kept as text and never
// opened: the command line says where files are. This only reads; which
// columns can be computed is the conversion's business.
#ifndef SEAWATER_CAST_READ_PSA_HPP
#define SEAWATER_CAST_READ_PSA_HPP

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "error.hpp"

namespace seawater::cast {

// An element that holds its setting in a value attribute:
// <WindowSize value="2.000000" />.
struct PsaValue {
  std::string name;   // the element's name
  std::string value;  // its value attribute, as written
  long line = 0;
};

// The plume anomaly's background: theta_b (degC), salinity_b, the ratio of
// the theta-S slope (degC per unit of salinity), the reference pressure
// (dbar).
struct PlumeParameters {
  double theta_b = 0.0, salinity_b = 0.0, ratio = 0.0, reference_pressure = 0.0;
};

// One output column: <CalcArrayItem CalcID="55"><Calc UnitID="61"
// Ordinal="1"><FullName value="Oxygen, SBE 43, 2 [umol/kg]" />...
struct PsaColumn {
  std::string full_name;  // the column's name line after its short name
  long calc_id = 0;       // the quantity
  long unit_id = 0;       // its unit (-1 for none)
  long ordinal = 0;       // which sensor of its kind: 0 the first, 1 the second
  long line = 0;          // of its <CalcArrayItem>
  // Its other elements in the order written (WindowSize,
  // ApplyHysteresisCorrection, RefPressure, ...).
  std::vector<PsaValue> parameters;
  // Those the derived columns use, where the column has them.
  std::optional<double> window;    // WindowSize, seconds
  std::optional<bool> hysteresis;  // ApplyHysteresisCorrection
  std::optional<bool> tau;         // ApplyTauCorrection
  // RefPressure, SalinityB, ThetaB, ThetaZ_SalinityZ: all four or none.
  std::optional<PlumeParameters> plume;

  const PsaValue *find(std::string_view name) const;
};

struct DataConversionSetup {
  std::string file;             // for messages
  std::string version;          // <Version>: of the program that saved it
  std::string instrument_path;  // <InstrumentPath>: text, never opened
  std::string input_dir, output_dir;
  std::vector<std::string> input_files;  // <InputFileArray>, in order
  // The root's other settings (ScansToSkip, OutputFormat, ...), in order.
  std::vector<PsaValue> settings;
  std::vector<PsaColumn> columns;  // <CalcArray>, in order

  // <MiscellaneousDataForCalculations>.
  double latitude = 0.0;             // degrees
  std::optional<double> longitude;   // degrees
  double descent_rate_window = 0.0;  // seconds, descent rate and acceleration
  double oxygen_window = 0.0;        // seconds, the oxygen's dV/dt and tau
  bool oxygen_hysteresis = false, oxygen_tau = false;
  PlumeParameters plume;
  struct SoundVelocity {                                    // <AverageSoundVelocity>
    double minimum_pressure = 0.0, minimum_salinity = 0.0;  // dbar, PSU
    double pressure_window = 0.0, time_window = 0.0;        // dbar, seconds
  } sound_velocity;
  struct ThetaAnomaly {  // <PotentialTempAnomaly>
    double a0 = 0.0, a1 = 0.0;
    bool a1_multiplier = false;
  };
  std::optional<ThetaAnomaly> theta_anomaly;

  const PsaValue *setting(std::string_view name) const;
};

// Reads a .psa of the vendor's Data Conversion. An error names the file,
// the line and what is wrong: not well-formed XML, another module's setup,
// a missing element or attribute, a value that is not a number (or not 0
// or 1 for a switch), a <CalcArray> whose Size or indices disagree with its
// items.
std::optional<Error> read_psa(const std::string &path, DataConversionSetup &setup);

// The same from text already read; `file` names it in messages.
std::optional<Error> parse_psa(std::string_view text, const std::string &file,
                               DataConversionSetup &setup);

}  // namespace seawater::cast

#endif
