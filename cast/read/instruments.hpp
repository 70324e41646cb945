// The instruments whose raw .hex files are converted: one entry each, with
// how to tell its header, the layout of its scans and the equations that
// make its engineering columns. The .hex reader (hex.hpp) reads lines,
// checks them and decodes their hex fields; an entry says what they are. A
// new instrument is a new entry, its HexConversion and its equations
// (sensors.hpp), not a new reader.
#ifndef SEAWATER_CAST_READ_INSTRUMENTS_HPP
#define SEAWATER_CAST_READ_INSTRUMENTS_HPP

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calibration.hpp"
#include "error.hpp"
#include "options.hpp"
#include "source.hpp"

namespace seawater::cast {

// What a .hex header says, for the entries to read: its '*' lines, and
// every "key = value" of them (a line may hold several, comma-separated).
struct HexHeader {
  struct Entry {
    std::string key;    // lower case, blanks collapsed: "ext volt 0"
    std::string value;  // trimmed, as written
    long line = 0;
    std::string name;  // the key as written, blanks collapsed: "Ext Volt 0"
  };
  std::vector<std::string> lines;  // as they stand, from line `first_line`
  long first_line = 1;
  std::string identity;  // "SBE19plus" of "* Sea-Bird SBE19plus Data File:"
  std::vector<Entry> entries;
  std::string cast_time;      // the "* cast" line's, month first; empty for none
  Face face = Face::command;  // how messages spell an option

  // Builds the entries from the lines.
  void index();
  const Entry *find(std::string_view key) const;
  // Whether a line holds this text (any case).
  bool mentions(std::string_view text) const;
};

// One hex field of a scan: what it is and how many hex digits.
struct HexField {
  std::string what;
  int digits;
};

// What a .cnv header writes of a conversion beside its columns.
struct ConversionHeader {
  double seconds = 0.0;    // between scans, exactly; 0: not known
  std::string interval;    // "seconds: 0.25"
  std::string start_time;  // as the vendor writes it: "Dec 10 2016 06:16:51 [...]"
  std::string start_iso;   // the same in ISO 8601
};

// The conversion of one instrument's scans, made from its header and its
// calibration.
class HexConversion {
 public:
  virtual ~HexConversion() = default;
  HexConversion() = default;
  HexConversion(const HexConversion &) = delete;
  HexConversion &operator=(const HexConversion &) = delete;

  // The fields of a scan line, in order; their digits make its width.
  std::vector<HexField> layout;
  // What a message of a line of the wrong length says the scans are; empty:
  // the header's, field by field.
  std::string layout_description;
  // Every column it can give, in the order it writes them, with the
  // vendor's short names, descriptions, units and printed forms.
  std::vector<Column> columns;
  ConversionHeader header;

  // One scan: words[k] the value of layout field k, into
  // out[0, columns.size()).
  virtual void convert(const std::uint32_t *words, double *out) = 0;
  // Before the first scan of a pass; `words` those of the first scan, for
  // a conversion that needs them (a start time).
  virtual void restart(const std::uint32_t * /*words*/) {}
  // What the user is told after a pass (scans the instrument lost).
  virtual void end_notes(std::vector<std::string> & /*notes*/) const {}
};

struct Instrument {
  const char *name;       // "SBE 19plus V2"
  const char *supported;  // which of its set-ups: "profile mode, strain-gauge pressure"
  bool (*recognise)(const HexHeader &header);
  // The conversion from the header and the calibration (empty: the
  // header's own coefficients); null, with `error` set, when the header
  // asks for what is not converted or a coefficient is missing. It fills
  // the calibration's `lines` (the sensor list a .cnv writes) when the
  // calibration has none; `notes` gets what the user is told of it.
  std::unique_ptr<HexConversion> (*make)(const HexHeader &header, Calibration &calibration,
                                         std::vector<std::string> &notes,
                                         std::optional<Error> &error);
};

// A serial number the .hex header states that its calibration's sensor
// contradicts.
struct SerialMismatch {
  std::string sensor;       // "temperature"
  std::string header_text;  // "Temperature SN = 6130", as the header states it
  long header_line = 0;
  std::string calibration;  // the calibration sensor's <SerialNumber>
  long calibration_line = 0;
};

// The header's "Temperature SN", "Conductivity SN" and "pressure S/N"
// against the <SerialNumber> of the calibration's first sensor of each kind
// (an .xmlcon's, or a converted .cnv's list; nothing for the header's own
// coefficients). Serial numbers are compared as words, any case, leading
// zeros aside; one side empty or of several words ("not assigned") is no
// statement. The vendor's configuration of an internal strain gauge gives
// it the instrument's serial number ("SERIAL NO. 6130"), which matches too.
std::vector<SerialMismatch> serial_mismatches(const HexHeader &header,
                                              const Calibration &calibration);

// Every instrument, in the order they are tried.
const std::vector<Instrument> &instruments();

// "SBE 19plus V2 (profile mode, strain-gauge pressure) and SBE 37 (...)"
std::string instrument_names();

}  // namespace seawater::cast

#endif
