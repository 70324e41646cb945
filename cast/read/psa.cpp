/*
 * Turns the XML of a .psa into a DataConversionSetup in two passes. In the first, expat calls
 * Reader::start and Reader::end for each element, and the path of open elements decides whether it
 * becomes a setting, an input file, a column or an entry in a flat list of miscellaneous values.
 * In the second, finish() checks what can only be judged once the document is read, then converts
 * the column parameters and the miscellaneous values to numbers and switches. The first error
 * stops the work, and parse_psa() adds the file name to it.
 */
#include "psa.hpp"

#include <expat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <utility>

#include "numbers.hpp"
#include "text.hpp"

namespace seawater::cast {

namespace {

// A setup file is a few kilobytes; anything far larger is not one.
constexpr std::size_t kMaxFile = std::size_t{16} << 20;
// Both limits are tested in Reader::start before an element is stored, so they bound the open path
// and the lists built from the elements.
constexpr std::size_t kMaxDepth = 64;
constexpr std::size_t kMaxElements = 200000;

constexpr const char *kRoot = "Data_Conversion";
constexpr const char *kCalcArray = "CalcArray";
constexpr const char *kMisc = "MiscellaneousDataForCalculations";

// An element under <MiscellaneousDataForCalculations>, by its path from
// there ("Oxygen/WindowSize").
struct MiscElement {
  // The path leaves out the two outermost elements. An absent value attribute stays nullopt,
  // distinct from an empty one, so that Misc::value() can report it.
  std::string path;
  std::optional<std::string> value;
  long line = 0;
};

// What of a column only the reading needs.
struct ColumnSeen {
  // Kept in step with setup.columns: entry k here belongs to column k there. finish() uses it to
  // tell an element that never came from one whose values happen to be the defaults.
  bool calc = false, name = false;
  long calc_line = 0;
};

const char *attribute(const XML_Char **attributes, std::string_view key) {
  // expat passes names and values alternately in one array ended by a null pointer, hence the step
  // of two.
  for (const XML_Char **a = attributes; a[0] != nullptr; a += 2)
    if (key == a[0]) return a[1];
  return nullptr;
}

// The .psa read element by element as expat meets them: the path from the
// root says what each one is.
struct Reader {
  explicit Reader(DataConversionSetup &s) : setup(s) {}

  DataConversionSetup &setup;
  XML_Parser parser = nullptr;
  // While start() runs this holds only the ancestors of the new element: open[0] is the root,
  // open[1] the section below it.
  std::vector<std::string> open;  // the elements from the root to here
  std::size_t elements = 0;
  std::optional<Error> error;  // what stopped the reading, besides the XML
  // Line numbers from expat begin at 1, so 0 means that the element has not been met.
  long root_line = 0, calc_array_line = 0, misc_line = 0;
  std::optional<std::string> calc_array_size;
  std::vector<ColumnSeen> seen;
  std::vector<MiscElement> misc;

  void fail(long line, std::string why) {
    // The first error is kept, since a later one may only follow from it. The stop is final
    // (XML_FALSE), but expat may still deliver a callback or two, and the caller's own code runs
    // on, so callers return right after this.
    if (!error) error = Error{line, "", std::move(why)};
    XML_StopParser(parser, XML_FALSE);
  }

  // A whole-number attribute that must be there.
  bool whole(const XML_Char **attributes, const char *key, std::string_view element, long line,
             long &out) {
    const char *v = attribute(attributes, key);
    if (v == nullptr) {
      fail(line, "<" + std::string(element) + "> has no " + key + " attribute");
      return false;
    }
    const std::string_view t = trim_spaces(v);
    const auto r = std::from_chars(t.data(), t.data() + t.size(), out);
    // The number must fill the whole trimmed text: "2.0" yields 2 but leaves r.ptr at the dot, so
    // it is refused. A value too large for long is refused through r.ec.
    if (t.empty() || r.ec != std::errc{} || r.ptr != t.data() + t.size()) {
      fail(line, "<" + std::string(element) + " " + key + "=\"" + printable(v) +
                     "\">: not a whole number");
      return false;
    }
    return true;
  }

  // Handles the direct children of the root. The three sections are only noted here, as their
  // contents arrive later as deeper elements; everything else is kept as a setting, with an empty
  // value when it has no value attribute.
  void top_level(std::string_view name, const XML_Char **attributes, long line) {
    if (name == kCalcArray) {
      calc_array_line = line;
      if (const char *size = attribute(attributes, "Size")) calc_array_size = size;
      return;
    }
    if (name == kMisc) {
      misc_line = line;
      return;
    }
    if (name == "InputFileArray") return;
    const char *v = attribute(attributes, "value");
    const std::string value = v == nullptr ? "" : v;
    if (name == "Version") setup.version = value;
    if (name == "InstrumentPath") setup.instrument_path = value;
    if (name == "InputDir") setup.input_dir = value;
    if (name == "OutputDir") setup.output_dir = value;
    setup.settings.push_back(PsaValue{std::string(name), value, line});
  }

  // Depth counts the ancestors: 2 is a child of the <CalcArray>, 3 a child of an item, 4 a child
  // of its <Calc>. Deeper elements, and those in other places, are ignored.
  void in_calc_array(std::size_t depth, std::string_view name, const XML_Char **attributes,
                     long line) {
    if (depth == 2) {
      if (name != "CalcArrayItem") return;
      const long position = static_cast<long>(setup.columns.size());
      PsaColumn c;
      c.line = line;
      long index = 0;
      if (!whole(attributes, "index", name, line, index) ||
          !whole(attributes, "CalcID", name, line, c.calc_id))
        return;
      // The position is the number of columns stored so far, so the third item must say index="2".
      // A gap, a repeat or a changed order is an error rather than a silent renumbering.
      if (index != position)
        return fail(line, "<CalcArrayItem index=\"" + std::to_string(index) + "\"> is item " +
                              std::to_string(position) +
                              " of the <CalcArray>: the items are numbered from 0 in order");
      // Both lists grow together, and only after the attributes have passed; the code below pairs
      // their last entries.
      setup.columns.push_back(std::move(c));
      seen.emplace_back();
      return;
    }
    // open[2] exists because the depth is at least 3 here. The last column is the item being read,
    // since items are handled in document order.
    if (setup.columns.empty() || open[2] != "CalcArrayItem") return;
    PsaColumn &c = setup.columns.back();
    ColumnSeen &s = seen.back();
    if (depth == 3 && name == "Calc") {
      if (s.calc) return fail(line, "a second <Calc> in the <CalcArrayItem>");
      s.calc = true;
      s.calc_line = line;
      // Ordinal is read only if UnitID was good; either failure has already been recorded by
      // whole().
      if (whole(attributes, "UnitID", name, line, c.unit_id))
        whole(attributes, "Ordinal", name, line, c.ordinal);
      return;
    }
    if (depth != 4 || open[3] != "Calc") return;
    const char *v = attribute(attributes, "value");
    if (v == nullptr) return fail(line, "<" + std::string(name) + "> has no value attribute");
    if (name == "FullName") {
      if (s.name) return fail(line, "a second <FullName> in the <Calc>");
      s.name = true;
      c.full_name = v;
      return;
    }
    // Values stay text at this stage. typed() converts the few it knows, and the others remain
    // available through PsaColumn::find().
    c.parameters.push_back(PsaValue{std::string(name), v, line});
  }

  // Static because expat takes a plain C function; the Reader comes back through the user data
  // pointer. Each element is handled first and pushed last, so the depth counts its ancestors and
  // not itself.
  static void start(void *data, const XML_Char *name, const XML_Char **attributes) {
    auto &r = *static_cast<Reader *>(data);
    // Calls that expat still makes after the stop must not add to the setup.
    if (r.error) return;
    const auto line = static_cast<long>(XML_GetCurrentLineNumber(r.parser));
    if (r.open.size() >= kMaxDepth) return r.fail(line, "elements nested too deep");
    if (++r.elements > kMaxElements) return r.fail(line, "too many elements");
    const std::string_view n = name;
    const std::size_t depth = r.open.size();
    if (depth == 0) {
      r.root_line = line;
      if (n != kRoot)
        return r.fail(line, "the root element is <" + printable(n) + ">, not <" + kRoot +
                                "> (the vendor's Data Conversion setup, a .psa)");
    } else if (depth == 1) {
      r.top_level(n, attributes, line);
    } else if (r.open[1] == "InputFileArray") {
      const char *v = attribute(attributes, "value");
      if (depth == 2 && n == "ArrayItem" && v != nullptr) r.setup.input_files.emplace_back(v);
    } else if (r.open[1] == kCalcArray) {
      r.in_calc_array(depth, n, attributes, line);
    } else if (r.open[1] == kMisc) {
      std::string path;
      // For <WindowSize> inside <Oxygen> the depth is 3, so the loop adds open[2] and the path
      // becomes "Oxygen/WindowSize". Grouping elements such as <Oxygen> are recorded too, which
      // lets Misc find their lines.
      for (std::size_t k = 2; k < depth; ++k) path += r.open[k] + "/";
      const char *v = attribute(attributes, "value");
      r.misc.push_back(MiscElement{path + std::string(n),
                                   v ? std::optional<std::string>(v) : std::nullopt, line});
    }
    r.open.emplace_back(n);
  }

  static void end(void *data, const XML_Char * /*name*/) {
    auto &r = *static_cast<Reader *>(data);
    // An element refused in start() was never pushed, yet expat may still report its end; for a
    // refused root the path is then empty.
    if (!r.open.empty()) r.open.pop_back();
  }
};

// "<Oxygen><WindowSize>" from "Oxygen/WindowSize".
std::string tags(std::string_view path) {
  std::string out;
  while (!path.empty()) {
    const std::size_t slash = path.find('/');
    out += "<" + std::string(path.substr(0, slash)) + ">";
    // Without another slash the whole rest is dropped, which ends the loop.
    path.remove_prefix(slash == std::string_view::npos ? path.size() : slash + 1);
  }
  return out;
}

std::optional<Error> number_of(const PsaValue &v, double &out) {
  if (auto bad = parse_number(v.value, out))
    return Error{v.line, "",
                 "<" + printable(v.name) + " value=\"" + printable(v.value) + "\">: " + *bad};
  // Text can parse as a number and still be infinite or NaN, so this is tested separately.
  if (!std::isfinite(out))
    return Error{
        v.line, "",
        "<" + printable(v.name) + " value=\"" + printable(v.value) + "\">: not a finite number"};
  return std::nullopt;
}

// Exactly "0" or "1" once trimmed; "true" or "1.0" is an error, and out is then left as it was.
std::optional<Error> switch_of(const PsaValue &v, bool &out) {
  const std::string_view t = trim_spaces(v.value);
  if (t != "0" && t != "1")
    return Error{
        v.line, "",
        "<" + printable(v.name) + " value=\"" + printable(v.value) + "\">: expected 0 or 1"};
  out = t == "1";
  return std::nullopt;
}

// A column's parameters that the derived columns use, read.
std::optional<Error> typed(PsaColumn &c) {
  // The loop visits every parameter, so a repeated one overwrites the earlier value, whereas
  // find() below returns the first of that name.
  for (const PsaValue &p : c.parameters) {
    if (p.name == "WindowSize") {
      double w = 0.0;
      if (auto bad = number_of(p, w)) return bad;
      c.window = w;
    } else if (p.name == "ApplyHysteresisCorrection" || p.name == "ApplyTauCorrection") {
      bool on = false;
      if (auto bad = switch_of(p, on)) return bad;
      (p.name == "ApplyTauCorrection" ? c.tau : c.hysteresis) = on;
    }
  }
  // Pairs each element name with the member it fills, so one loop can read all four and collect
  // the names that are absent.
  static constexpr std::pair<const char *, double PlumeParameters::*> kPlume[] = {
      {"RefPressure", &PlumeParameters::reference_pressure},
      {"SalinityB", &PlumeParameters::salinity_b},
      {"ThetaB", &PlumeParameters::theta_b},
      {"ThetaZ_SalinityZ", &PlumeParameters::ratio}};
  PlumeParameters plume;
  std::vector<std::string> missing;
  for (const auto &[name, field] : kPlume) {
    if (const PsaValue *p = c.find(name)) {
      if (auto bad = number_of(*p, plume.*field)) return bad;
    } else {
      missing.emplace_back(name);
    }
  }
  // None of the four means an ordinary column, and c.plume stays empty. Some but not all is an
  // error: with only RefPressure and ThetaB present, the message lists <SalinityB> and
  // <ThetaZ_SalinityZ>.
  if (missing.size() == std::size(kPlume)) return std::nullopt;
  if (!missing.empty()) {
    std::string list;
    for (const std::string &m : missing) list += (list.empty() ? "<" : ", <") + m + ">";
    return Error{c.line, "",
                 "the plume anomaly's column (\"" + printable(c.full_name) + "\") has no " + list};
  }
  c.plume = plume;
  return std::nullopt;
}

// The settings of <MiscellaneousDataForCalculations>.
struct Misc {
  // Borrowed from the Reader, so a Misc must not outlive it; finish() makes one just for the call
  // to read_misc().
  const std::vector<MiscElement> &elements;
  long line;

  const MiscElement *find(std::string_view path) const {
    // With a repeated path the first element in the document wins.
    const auto e = std::find_if(elements.begin(), elements.end(),
                                [&](const MiscElement &m) { return m.path == path; });
    return e == elements.end() ? nullptr : &*e;
  }

  // The element's value as a setting; an error when it is not there, at
  // the line of the nearest element around it that is.
  std::optional<Error> value(std::string_view path, PsaValue &out) const {
    const MiscElement *e = find(path);
    if (e == nullptr) {
      long at = line;
      // Cuts one name at a time off the end until a recorded parent is found. For a missing
      // "Oxygen/WindowSize" it tries "Oxygen" and takes its line; without that too, the line of
      // the whole section stands. Testing cut > 0 keeps cut - 1 from wrapping around.
      for (std::size_t cut = path.rfind('/'); cut != std::string_view::npos && cut > 0;
           cut = path.rfind('/', cut - 1))
        if (const MiscElement *parent = find(path.substr(0, cut))) {
          at = parent->line;
          break;
        }
      return Error{at, "", std::string("no ") + tags(path) + " in <" + kMisc + ">"};
    }
    if (!e->value) return Error{e->line, "", tags(path) + " has no value attribute"};
    const std::size_t slash = path.rfind('/');
    // Only the last name of the path is kept, because number_of() and switch_of() print it as a
    // single tag.
    out = PsaValue{std::string(path.substr(slash == std::string_view::npos ? 0 : slash + 1)),
                   *e->value, e->line};
    return std::nullopt;
  }

  std::optional<Error> number(std::string_view path, double &out) const {
    PsaValue v;
    if (auto bad = value(path, v)) return bad;
    return number_of(v, out);
  }

  std::optional<Error> on_off(std::string_view path, bool &out) const {
    PsaValue v;
    if (auto bad = value(path, v)) return bad;
    return switch_of(v, out);
  }
};

std::optional<Error> read_misc(const Misc &m, DataConversionSetup &s) {
  // Each path is paired with the address of its field in s. All of these are required, and the
  // first one missing or malformed, in the order of this table, is the one reported.
  const std::pair<const char *, double *> numbers[] = {
      {"Latitude", &s.latitude},
      {"DescentRateAndAcceleration/WindowSize", &s.descent_rate_window},
      {"Oxygen/WindowSize", &s.oxygen_window},
      {"AverageSoundVelocity/MinimumPressure", &s.sound_velocity.minimum_pressure},
      {"AverageSoundVelocity/MinimumSalinity", &s.sound_velocity.minimum_salinity},
      {"AverageSoundVelocity/PressureWindowSize", &s.sound_velocity.pressure_window},
      {"AverageSoundVelocity/TimeWindowSize", &s.sound_velocity.time_window},
      {"PlumeAnomaly/ThetaB", &s.plume.theta_b},
      {"PlumeAnomaly/SalinityB", &s.plume.salinity_b},
      {"PlumeAnomaly/ThetaZSalinityZRatio", &s.plume.ratio},
      {"PlumeAnomaly/ReferencePressure", &s.plume.reference_pressure}};
  for (const auto &[path, out] : numbers)
    if (auto bad = m.number(path, *out)) return bad;
  if (auto bad = m.on_off("Oxygen/ApplyHysteresisCorrection", s.oxygen_hysteresis)) return bad;
  if (auto bad = m.on_off("Oxygen/ApplyTauCorrection", s.oxygen_tau)) return bad;
  // Read where the file has them: older setups may lack them, and no
  // column here uses them.
  if (m.find("Longitude")) {
    double lon = 0.0;
    if (auto bad = m.number("Longitude", lon)) return bad;
    s.longitude = lon;
  }
  // The group is optional as a whole, but once it is there all three of its values are required.
  // They are gathered in a local, so s.theta_anomaly is set only when complete.
  if (m.find("PotentialTempAnomaly")) {
    DataConversionSetup::ThetaAnomaly a;
    if (auto bad = m.number("PotentialTempAnomaly/A0", a.a0)) return bad;
    if (auto bad = m.number("PotentialTempAnomaly/A1", a.a1)) return bad;
    if (auto bad = m.on_off("PotentialTempAnomaly/A1Multiplier", a.a1_multiplier)) return bad;
    s.theta_anomaly = a;
  }
  return std::nullopt;
}

// What the whole file must hold, once read.
std::optional<Error> finish(const Reader &r, DataConversionSetup &s) {
  if (r.calc_array_line == 0)
    return Error{r.root_line, "", std::string("no <") + kCalcArray + "> (the columns to write)"};
  // Size may be absent; when given it must equal the number of items stored, so Size="3" over two
  // items is refused. Text that is not a whole number gets the same message.
  if (r.calc_array_size) {
    long size = -1;
    const std::string_view t = trim_spaces(*r.calc_array_size);
    const auto p = std::from_chars(t.data(), t.data() + t.size(), size);
    if (p.ec != std::errc{} || p.ptr != t.data() + t.size() ||
        size != static_cast<long>(s.columns.size()))
      return Error{r.calc_array_line, "",
                   "<CalcArray Size=\"" + printable(*r.calc_array_size) + "\"> holds " +
                       std::to_string(s.columns.size()) + " <CalcArrayItem>"};
  }
  for (std::size_t k = 0; k < s.columns.size(); ++k) {
    PsaColumn &c = s.columns[k];
    const std::string item = "<CalcArrayItem index=\"" + std::to_string(k) + "\">";
    if (!r.seen[k].calc) return Error{c.line, "", item + " has no <Calc>"};
    // A <FullName> counts only inside a <Calc>, so this test comes second, when calc_line is known
    // to be set.
    if (!r.seen[k].name) return Error{r.seen[k].calc_line, "", item + " has no <FullName>"};
    if (auto bad = typed(c)) return bad;
  }
  if (r.misc_line == 0)
    return Error{r.root_line, "",
                 std::string("no <") + kMisc +
                     "> (the latitude, windows and corrections of the derived columns)"};
  return read_misc(Misc{r.misc, r.misc_line}, s);
}

using ParserHandle = std::unique_ptr<std::remove_pointer_t<XML_Parser>, void (*)(XML_Parser)>;

}  // namespace

const PsaValue *PsaColumn::find(std::string_view name) const {
  const auto p = std::find_if(parameters.begin(), parameters.end(),
                              [&](const PsaValue &v) { return v.name == name; });
  return p == parameters.end() ? nullptr : &*p;
}

// The first setting of that name, or null. The pointer leads into settings and is valid only while
// that vector is unchanged.
const PsaValue *DataConversionSetup::setting(std::string_view name) const {
  const auto p = std::find_if(settings.begin(), settings.end(),
                              [&](const PsaValue &v) { return v.name == name; });
  return p == settings.end() ? nullptr : &*p;
}

// Starts from a blank setup, so nothing of an earlier file remains. After an error the columns are
// cleared, but other fields may hold what was read before it; callers must go by the returned
// error.
std::optional<Error> parse_psa(std::string_view text, const std::string &file,
                               DataConversionSetup &setup) {
  setup = DataConversionSetup{};
  setup.file = file;
  const auto failed = [&](Error e) {
    e.file = file;
    setup.columns.clear();
    return std::optional<Error>(std::move(e));
  };
  if (text.size() > kMaxFile) return failed(Error{0, "", "larger than 16 MiB: not a .psa file"});
  ParserHandle parser(XML_ParserCreate(nullptr), &XML_ParserFree);
  if (!parser) return failed(Error{0, "", "out of memory for the XML parser"});
  Reader reader(setup);
  reader.parser = parser.get();
  // expat keeps this raw pointer, so the reader has to stay in place until parsing is over.
  XML_SetUserData(parser.get(), &reader);
  XML_SetElementHandler(parser.get(), &Reader::start, &Reader::end);
  // The size limit above keeps the length within an int. XML_TRUE marks the text as complete, so
  // an unclosed element is reported as an error.
  const auto status = XML_Parse(parser.get(), text.data(), static_cast<int>(text.size()), XML_TRUE);
  // Tested before the status: fail() also makes XML_Parse return an error, and expat's own message
  // would only say that parsing was aborted.
  if (reader.error) return failed(*reader.error);
  if (status != XML_STATUS_OK)
    return failed(Error{
        static_cast<long>(XML_GetCurrentLineNumber(parser.get())), "",
        std::string("not well-formed XML: ") + XML_ErrorString(XML_GetErrorCode(parser.get()))});
  if (reader.root_line == 0) return failed(Error{0, "", "no XML element"});
  if (auto bad = finish(reader, setup)) return failed(*bad);
  return std::nullopt;
}

// Failures to open or read, and an oversized file, return before parse_psa() and leave setup
// untouched.
std::optional<Error> read_psa(const std::string &path, DataConversionSetup &setup) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Error{0, "", "cannot open: " + error_text(errno), path};
  std::string text;
  char buf[1 << 16];
  // The last, short block makes read() fail although it delivered bytes, so gcount() decides. A
  // file of 70000 bytes comes as 65536, then 4464, then 0, which ends the loop.
  while (in.read(buf, sizeof buf) || in.gcount() > 0) {
    text.append(buf, static_cast<std::size_t>(in.gcount()));
    // Checked after every block, so an oversized file is given up at most one block past the
    // limit.
    if (text.size() > kMaxFile) return Error{0, "", "larger than 16 MiB: not a .psa file", path};
  }
  if (in.bad()) return Error{0, "", "read error: " + error_text(errno), path};
  return parse_psa(text, path, setup);
}

}  // namespace seawater::cast
