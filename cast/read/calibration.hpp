// An instrument's calibration: its sensors in channel order, each with its
// coefficients as written, from the vendor's configuration file (.xmlcon),
// from the sensor list a converted .cnv repeats in its header, or from what
// the instrument wrote in its .hex header. The instruments (instruments.hpp)
// say which coefficients they need; this only reads and keeps them, with
// the line each came from.
#ifndef SEAWATER_CAST_READ_CALIBRATION_HPP
#define SEAWATER_CAST_READ_CALIBRATION_HPP

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "error.hpp"
#include "oxygen.hpp"

namespace seawater::cast {

// One element of text under a sensor: <A0>1.28015621e-003</A0>.
struct Coefficient {
  std::string name;   // the element's name, as written
  std::string group;  // the equation="k" of the <Coefficients> holding it; empty for none
  std::string text;   // its text, trimmed
  long line = 0;
};

struct Sensor {
  std::string type;  // the element: TemperatureSensor, ConductivitySensor, ...; for a
                     // header's <Calibration> its format attribute (TEMP1, ...)
  std::string id;    // SensorID; a header's <Calibration> id (Temperature, ...)
  // From 0: an .xmlcon's index, a .cnv list's Channel less 1 (its place
  // in the list when it gives none).
  long channel = -1;
  long line = 0;
  std::vector<Coefficient> values;
  // .xmlcon: the sensor's element as written, a line each, indented from 0.
  std::vector<std::string> xml;
  // The comments in its slot beside the sensor's element: a .cnv list's
  // say its channel and kind ("A/D voltage 0, Oxygen, SBE 43").
  std::vector<std::string> comments;

  // The first value of this name (any case), in this group when one is given.
  const Coefficient *find(std::string_view name, std::string_view group = {}) const;
};

struct Calibration {
  enum class Origin { none, xmlcon, cnv, header };
  Origin origin = Origin::none;
  std::string file;             // for messages: the file it was read from ("" for the input itself)
  std::string instrument;       // .xmlcon: <Instrument><Name>
  std::string instrument_type;  // .xmlcon: <Instrument Type="...">
  // .xmlcon: the <Instrument>'s own settings (ScansToAverage, ...), as
  // name, text and line.
  std::vector<Coefficient> settings;
  std::vector<Sensor> sensors;  // in channel order
  // .cnv: the short names of its # name lines, in order: the columns its
  // conversion wrote.
  std::vector<std::string> names;
  // The sensor list as a .cnv header repeats it ("# <Sensors count=...>"),
  // one line each, without their line ends; empty until made.
  std::vector<std::string> lines;

  bool empty() const { return sensors.empty(); }
};

// Reads the file: an .xmlcon (XML), or a .cnv whose header has a
// "# <Sensors" list. Errors name the file, line and what is wrong.
std::optional<Error> read_calibration(const std::string &path, Calibration &calibration);

// The same from text already read; `file` names it in messages.
std::optional<Error> parse_calibration(std::string_view text, const std::string &file,
                                       Calibration &calibration);

// The SBE 37's <CalibrationCoefficients> XML, from a .hex header's lines
// with their '*' taken off; `first_line` is the line number of lines[0].
// Each <Calibration> is a sensor. False when the lines hold no such block.
std::optional<Error> parse_header_xml(const std::vector<std::string> &lines, long first_line,
                                      Calibration &calibration, bool &found);

// An SBE 43 dissolved-oxygen sensor of a calibration, with the
// coefficients of its calibration sheet's "Sea-Bird equation" (the 2007
// one: <CalibrationCoefficients equation="1">).
struct OxygenSensor {
  Sbe43 coefficients{};
  long voltage = -1;  // the A/D voltage it is on: the vN column it reads
  long channel = -1;  // its place in the sensor list, from 0
  long line = 0;      // of its <OxygenSensor> element
};

// The k-th (from 0) <OxygenSensor> of the calibration, in channel order,
// from an .xmlcon or a .cnv's sensor list. Its voltage: what a .cnv list's
// comment says ("A/D voltage 1, ..."); on an SBE 911plus's .xmlcon its
// channel less the frequency channels before the volts; on another
// instrument's, its place among the sensors that are not its temperature,
// conductivity or pressure. An error says what is missing, and where: no
// k-th oxygen sensor, the Owens-Millard equation selected
// (Use2007Equation 0), a coefficient absent from the equation="1" block
// or not a number, or a voltage that cannot be told.
std::optional<Error> oxygen_sensor(const Calibration &cal, std::size_t k, OxygenSensor &out);

}  // namespace seawater::cast

#endif
