/*
 * Turns a sensor configuration, taken from an .xmlcon file, from a converted .cnv header or from
 * the lines of an instrument's header, into a Calibration's sensors and their named coefficients.
 * Expat callbacks build a tree kept in one vector, its elements linked by index, and each reader
 * walks that tree to fill the sensors. Where the XML was cut out of a longer text, an offset
 * travels with it so that errors and coefficients give lines of the whole. Coefficients stay text
 * until oxygen_sensor, working from a filled Calibration alone, checks and converts those of one
 * sensor. A returned Error means failure, an empty optional success.
 */
#include "calibration.hpp"

#include <expat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <memory>

#include "numbers.hpp"
#include "seabird.hpp"
#include "source.hpp"
#include "text.hpp"

namespace seawater::cast {

namespace {

// A configuration file is a few kilobytes; anything far larger is not one.
constexpr std::size_t kMaxFile = std::size_t{16} << 20;
// Also bounds the recursion of collect, which goes one call deeper for each level of the tree.
constexpr std::size_t kMaxDepth = 64;
// A limit of its own beside the file size: an element takes far more memory here than the few
// bytes of a tag such as <a/>.
constexpr std::size_t kMaxElements = 200000;

// The XML as a tree of elements, each with where it stands in the text.
struct Element {
  std::string name;
  std::vector<std::pair<std::string, std::string>> attributes;
  std::string text;                // its own character data
  long line = 0;                   // of its start tag, in the text
  // Offsets into the very text given to the parser, so element_lines must be handed that same
  // text.
  std::size_t begin = 0, end = 0;  // bytes of the element in the text, tags included
  // end() falls back on this for an element written as a single tag.
  std::size_t start_end = 0;       // the end of its start tag
  std::size_t parent = 0;
  // Indices into Tree::elements, in the order written. Pointers would dangle, since the vector
  // moves its elements as it grows.
  std::vector<std::size_t> children;
  // The comments directly in it, trimmed.
  std::vector<std::string> comments;

  const std::string *attribute(std::string_view key) const {
    const auto a = std::find_if(attributes.begin(), attributes.end(),
                                [&](const auto &x) { return x.first == key; });
    return a == attributes.end() ? nullptr : &a->second;
  }
};

// The state of one parse, handed to expat as its user data. The static functions are expat's
// callbacks and get the tree back through `data`.
struct Tree {
  std::vector<Element> elements;  // [0] is the root
  // The elements whose end tag is still to come, outermost first. The last one receives the text,
  // comments and child elements that expat reports next.
  std::vector<std::size_t> open;
  // Why start() stopped the parse; expat by itself would only report that it was aborted.
  std::string error;
  XML_Parser parser = nullptr;

  static void start(void *data, const XML_Char *name, const XML_Char **attributes) {
    auto &t = *static_cast<Tree *>(data);
    // Stopping with XML_FALSE cannot be resumed: XML_Parse returns an error, and parse_xml reports
    // the message set here in place of expat's.
    if (t.open.size() >= kMaxDepth || t.elements.size() >= kMaxElements) {
      t.error = t.open.size() >= kMaxDepth ? "elements nested too deep" : "too many elements";
      XML_StopParser(t.parser, XML_FALSE);
      return;
    }
    Element e;
    e.name = name;
    // Expat gives names and values in turn, ended by a null name, hence the steps of two.
    for (const XML_Char **a = attributes; a[0] != nullptr; a += 2)
      e.attributes.emplace_back(a[0], a[1]);
    e.line = static_cast<long>(XML_GetCurrentLineNumber(t.parser));
    // Position and byte count describe the event being reported, here the whole start tag, so
    // their sum is the offset just past its '>'.
    const auto at = XML_GetCurrentByteIndex(t.parser);
    e.begin = at < 0 ? 0 : static_cast<std::size_t>(at);
    e.start_end = e.begin + static_cast<std::size_t>(XML_GetCurrentByteCount(t.parser));
    e.parent = t.open.empty() ? 0 : t.open.back();
    // The index the element is about to get. The parent is linked by index before push_back, which
    // may move every element.
    const std::size_t i = t.elements.size();
    if (!t.open.empty()) t.elements[t.open.back()].children.push_back(i);
    t.elements.push_back(std::move(e));
    t.open.push_back(i);
  }

  static void end(void *data, const XML_Char * /*name*/) {
    auto &t = *static_cast<Tree *>(data);
    Element &e = t.elements[t.open.back()];
    const auto at = XML_GetCurrentByteIndex(t.parser);
    const int count = XML_GetCurrentByteCount(t.parser);
    // An empty-element tag ends where its start tag does.
    e.end = count > 0 && at >= 0 ? static_cast<std::size_t>(at) + static_cast<std::size_t>(count)
                                 : e.start_end;
    t.open.pop_back();
  }

  // Expat may deliver one run of text in several calls, and `s` has no terminating null, so the
  // pieces are appended by length. Text on both sides of a child element ends up joined.
  static void characters(void *data, const XML_Char *s, int length) {
    auto &t = *static_cast<Tree *>(data);
    if (!t.open.empty()) t.elements[t.open.back()].text.append(s, static_cast<std::size_t>(length));
  }

  // Comments are kept because voltage_of can read a sensor's A/D voltage from them. It compares
  // the start of the comment, which is why they are trimmed.
  static void comment(void *data, const XML_Char *s) {
    auto &t = *static_cast<Tree *>(data);
    if (!t.open.empty())
      t.elements[t.open.back()].comments.emplace_back(trim_spaces(std::string_view(s)));
  }
};

using ParserHandle = std::unique_ptr<std::remove_pointer_t<XML_Parser>, void (*)(XML_Parser)>;

// Parses the text into `tree`; `encoding` overrides the document's (null:
// its declaration, else UTF-8). The message says the line of the text.
std::optional<Error> parse_xml(std::string_view text, const char *encoding, Tree &tree) {
  // The limit also keeps the size within the int that XML_Parse takes below.
  if (text.size() > kMaxFile) return Error{0, "", "larger than 16 MiB: not a configuration file"};
  ParserHandle parser(XML_ParserCreate(encoding), &XML_ParserFree);
  if (!parser) return Error{0, "", "out of memory for the XML parser"};
  // The callbacks ask the parser for positions. The handle frees it on return, so this pointer
  // must not be used afterwards, though the tree lives on.
  tree.parser = parser.get();
  XML_SetUserData(parser.get(), &tree);
  XML_SetElementHandler(parser.get(), &Tree::start, &Tree::end);
  XML_SetCharacterDataHandler(parser.get(), &Tree::characters);
  XML_SetCommentHandler(parser.get(), &Tree::comment);
  // The whole text goes in at once and is marked as final, so an element left open is an error
  // here instead of a wait for more input.
  const auto status = XML_Parse(parser.get(), text.data(), static_cast<int>(text.size()), XML_TRUE);
  if (status != XML_STATUS_OK || !tree.error.empty()) {
    // The line where the parser stopped, which for an unclosed element can be far below its start
    // tag.
    const auto line = static_cast<long>(XML_GetCurrentLineNumber(parser.get()));
    std::string why =
        tree.error.empty() ? XML_ErrorString(XML_GetErrorCode(parser.get())) : tree.error;
    return Error{line, "", "not well-formed XML: " + why};
  }
  if (tree.elements.empty()) return Error{0, "", "no XML element"};
  return std::nullopt;
}

std::string trimmed(std::string_view s) { return std::string(trim_spaces(trim(s))); }

// Element names are compared without regard to case, although XML tells case apart. Attribute
// names, looked up by Element::attribute, must match exactly.
bool same_name(std::string_view a, std::string_view b) { return lower(a) == lower(b); }

// The leaf elements under element i, each with the equation="k" of the
// nearest element between it and i that has one.
void collect(const Tree &tree, std::size_t i, const std::string &group, long offset,
             std::vector<Coefficient> &out) {
  // Flattens the tree in the order written: <X equation="1"><Soc>0.5</Soc></X> under element i
  // gives the value Soc, group "1", text "0.5". An element that has children adds no value, and
  // its own text is dropped.
  for (const std::size_t c : tree.elements[i].children) {
    const Element &e = tree.elements[c];
    if (e.children.empty()) {
      out.push_back(Coefficient{e.name, group, to_utf8(trimmed(e.text)), e.line + offset});
    } else {
      // The inner attribute replaces the outer one for everything below it; without one the group
      // from above carries on.
      const std::string *g = e.attribute("equation");
      collect(tree, c, g ? *g : group, offset, out);
    }
  }
}

// The element's text as written, from the start of its first line, each
// line without its end; the first line's indentation taken off them all.
std::vector<std::string> element_lines(std::string_view text, const Element &e) {
  std::size_t from = e.begin;
  while (from > 0 && (text[from - 1] == ' ' || text[from - 1] == '\t')) --from;
  // With four blanks before the start tag, a later line indented by six keeps two, and one
  // indented by two loses just those two. A tab counts as one character, like a space.
  const std::size_t indent = e.begin - from;
  std::vector<std::string> out;
  std::string_view rest = text.substr(from, e.end - from);
  while (!rest.empty()) {
    const std::size_t nl = rest.find('\n');
    std::string_view line = rest.substr(0, nl);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::size_t cut = 0;
    while (cut < indent && cut < line.size() && (line[cut] == ' ' || line[cut] == '\t')) ++cut;
    out.push_back(to_utf8(line.substr(cut)));
    // The last line has no newline, so there is nothing after it to step over.
    if (nl == std::string_view::npos) break;
    rest.remove_prefix(nl + 1);
  }
  return out;
}

// The sensor a slot element holds (its first child element), with that
// element's text when `keep_xml`; an empty slot is a sensor of no type.
Sensor sensor_of(const Tree &tree, std::string_view text, std::size_t slot, long offset,
                 bool keep_xml) {
  const Element &s = tree.elements[slot];
  Sensor out;
  // The slot's line and SensorID are defaults: where the slot holds a sensor element, that
  // element's line, and its SensorID if it has one, replace them.
  out.line = s.line + offset;
  if (const std::string *id = s.attribute("SensorID")) out.id = *id;
  for (const std::string &c : s.comments) out.comments.push_back(to_utf8(c));
  // An empty slot still becomes an entry, with its id, line and comments, so the sensors after it
  // keep their position in the list.
  if (s.children.empty()) return out;
  const std::size_t i = s.children.front();
  const Element &e = tree.elements[i];
  out.type = e.name;
  out.line = e.line + offset;
  if (const std::string *id = e.attribute("SensorID")) out.id = *id;
  collect(tree, i, "", offset, out.values);
  if (keep_xml) out.xml = element_lines(text, e);
  return out;
}

// The slots (Sensor or sensor elements) of a list element in channel order,
// by their `key` attribute counted from `base`; without the attribute, in
// the order written. `channels` gets each one's channel, from 0.
std::optional<Error> channel_order(const Tree &tree, std::size_t list, const char *slot_name,
                                   const char *key, long base, long offset,
                                   std::vector<std::size_t> &slots, std::vector<long> &channels) {
  std::vector<std::pair<long, std::size_t>> keyed;
  for (const std::size_t c : tree.elements[list].children) {
    const Element &e = tree.elements[c];
    if (!same_name(e.name, slot_name)) continue;
    // The default is the position among the slots seen so far: counted from base 1, a third slot
    // without the attribute gets 3.
    long k = static_cast<long>(keyed.size()) + base;
    if (const std::string *v = e.attribute(key)) {
      // from_chars skips no blanks, and the end check wants the whole value used, so " 3" and "3a"
      // are both refused. A number below `base` is refused too.
      const auto r = std::from_chars(v->data(), v->data() + v->size(), k);
      if (r.ec != std::errc{} || r.ptr != v->data() + v->size() || k < base || k > 100000)
        return Error{
            e.line + offset, "",
            "<" + e.name + " " + key + "=\"" + printable(*v) + "\">: not a channel number"};
    }
    keyed.emplace_back(k, c);
  }
  // Sorting brings equal channels side by side for the check below, and a stable sort keeps them
  // in file order, so the error names the line of the later one. Gaps between channels are
  // allowed.
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto &a, const auto &b) { return a.first < b.first; });
  for (std::size_t k = 1; k < keyed.size(); ++k)
    if (keyed[k].first == keyed[k - 1].first)
      return Error{tree.elements[keyed[k].second].line + offset, "",
                   std::string("two sensors on channel ") + key + "=\"" +
                       std::to_string(keyed[k].first) + "\""};
  // The outputs are touched only once every check has passed.
  slots.clear();
  std::transform(keyed.begin(), keyed.end(), std::back_inserter(slots),
                 [](const auto &k) { return k.second; });
  channels.clear();
  std::transform(keyed.begin(), keyed.end(), std::back_inserter(channels),
                 [&](const auto &k) { return k.first - base; });
  return std::nullopt;
}

// The first child element of this name; 0 (the root) for none.
std::size_t child(const Tree &tree, std::size_t i, std::string_view name) {
  const auto &children = tree.elements[i].children;
  const auto c = std::find_if(children.begin(), children.end(), [&](std::size_t k) {
    return same_name(tree.elements[k].name, name);
  });
  // Index 0 can stand for none because the root is nobody's child.
  return c == children.end() ? 0 : *c;
}

// The vendor's configuration file.
std::optional<Error> from_xmlcon(std::string_view text, Calibration &cal) {
  Tree tree;
  if (auto bad = parse_xml(text, nullptr, tree)) return bad;
  const Element &root = tree.elements[0];
  if (!same_name(root.name, "SBE_InstrumentConfiguration"))
    return Error{root.line, "",
                 "the root element is <" + printable(root.name) +
                     ">, not <SBE_InstrumentConfiguration> (a Sea-Bird .xmlcon file)"};
  const std::size_t instrument = child(tree, 0, "Instrument");
  if (instrument == 0) return Error{root.line, "", "no <Instrument> element"};
  const Element &in = tree.elements[instrument];
  if (const std::string *type = in.attribute("Type")) cal.instrument_type = *type;
  std::size_t array = 0;
  // Childless elements directly in the instrument become settings, <Name> among them; voltage_of
  // looks through these later. Other elements with children are passed over.
  for (const std::size_t c : in.children) {
    const Element &e = tree.elements[c];
    // Tested before the childless case, so that an empty <SensorArray/> reaches the error for an
    // empty list and does not turn into a setting.
    if (same_name(e.name, "SensorArray")) {
      array = c;
    } else if (e.children.empty()) {
      if (same_name(e.name, "Name")) cal.instrument = to_utf8(trimmed(e.text));
      cal.settings.push_back(Coefficient{e.name, "", to_utf8(trimmed(e.text)), e.line});
    }
  }
  if (array == 0) return Error{in.line, "", "the <Instrument> has no <SensorArray>"};
  std::vector<std::size_t> slots;
  std::vector<long> channels;
  if (auto bad = channel_order(tree, array, "Sensor", "index", 0, 0, slots, channels)) return bad;
  for (std::size_t k = 0; k < slots.size(); ++k) {
    // The offset is 0 because the parsed text is the file itself.
    cal.sensors.push_back(sensor_of(tree, text, slots[k], 0, true));
    cal.sensors.back().channel = channels[k];
  }
  if (cal.sensors.empty())
    return Error{tree.elements[array].line, "", "the <SensorArray> is empty"};
  cal.origin = Calibration::Origin::xmlcon;
  return std::nullopt;
}

// A converted .cnv: its # name lines and its "# <Sensors" list.
std::optional<Error> from_cnv(std::string_view text, Calibration &cal) {
  SeabirdHeader header;
  std::string list;
  long list_first = 0;
  bool in_list = false, list_done = false;
  long at = 0;
  bool ended = false;
  while (!text.empty()) {
    const std::size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    // `line` stays valid: only the view moves on, not the characters under it.
    text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    ++at;
    const std::string_view t = trim(line);
    // Reading stops here, so the data rows are never looked at.
    if (starts_with(t, "*END*")) {
      ended = true;
      break;
    }
    if (auto bad = header.add(line, at)) return bad;
    if (!starts_with(t, "#")) continue;
    const std::string_view body = trim(t.substr(1));
    // Only the first list counts; list_done keeps a later one from being added.
    if (!in_list && !list_done && starts_with(body, "<Sensors")) {
      in_list = true;
      list_first = at;
    }
    // Tested after the flag is set and before it is cleared, so both the opening and the closing
    // line are part of the XML.
    if (in_list) {
      // The XML without the comment mark: "#   <sensor ...>".
      list.append(line.substr(line.find('#') + 1));
      list += '\n';
      cal.lines.emplace_back(to_utf8(line));
      if (starts_with(body, "</Sensors>")) in_list = false, list_done = true;
    }
  }
  if (!ended) return Error{at, "", "a .cnv header with no *END* line"};
  if (!list_done)
    return Error{list_first > 0 ? list_first : at, "",
                 list_first > 0 ? "the # <Sensors> list has no # </Sensors> line"
                                : "the header has no sensor list (# <Sensors ...>): give the "
                                  ".xmlcon it was converted with"};
  Header h;
  if (auto bad = header.finish(at, h, true)) return bad;
  for (const Column &c : h.columns) cal.names.push_back(c.name);
  Tree tree;
  // The list's lines are the header's: Latin-1 where not plain ASCII.
  if (auto bad = parse_xml(list, "ISO-8859-1", tree)) {
    bad->line += list_first - 1;
    return bad;
  }
  const Element &root = tree.elements[0];
  std::vector<std::size_t> slots;
  std::vector<long> channels;
  // The list is the root itself, and its Channel attributes count from 1. They are stored from 0,
  // as for an .xmlcon.
  if (auto bad = channel_order(tree, 0, "sensor", "Channel", 1, list_first - 1, slots, channels))
    return bad;
  for (std::size_t k = 0; k < slots.size(); ++k) {
    // No XML is kept for each sensor, since cal.lines already holds the list as written.
    cal.sensors.push_back(sensor_of(tree, list, slots[k], list_first - 1, false));
    cal.sensors.back().channel = channels[k];
  }
  if (cal.sensors.empty()) return Error{root.line + list_first - 1, "", "the sensor list is empty"};
  cal.origin = Calibration::Origin::cnv;
  return std::nullopt;
}

}  // namespace

// The first match in file order wins. An empty group on either side matches, so asking for group
// "1" can also return a value that has no group. The pointer is into `values` and lasts only until
// they change.
const Coefficient *Sensor::find(std::string_view name, std::string_view group) const {
  for (const Coefficient &c : values)
    if (same_name(c.name, name) && (group.empty() || c.group.empty() || c.group == group))
      return &c;
  return nullptr;
}

std::optional<Error> parse_calibration(std::string_view text, const std::string &file,
                                       Calibration &calibration) {
  // Nothing of an earlier call remains, even when this one fails.
  calibration = Calibration{};
  calibration.file = file;
  std::string_view t = text;
  // The byte order mark is skipped only to find the first character. The XML reader gets the full
  // text, since expat accepts the mark itself and its offsets count from the start.
  if (starts_with(t, "\xEF\xBB\xBF")) t.remove_prefix(3);
  const std::size_t first = t.find_first_not_of(" \t\r\n");
  std::optional<Error> bad;
  if (first != std::string_view::npos && t[first] == '<')
    bad = from_xmlcon(text, calibration);
  else if (first != std::string_view::npos && t[first] == '*')
    bad = from_cnv(text, calibration);
  else
    bad = Error{0, "", "neither an .xmlcon (XML) nor a Sea-Bird .cnv file"};
  // Only the sensors are cleared on failure; other fields may hold what was read before the error,
  // so a caller must go by the returned value.
  if (bad) {
    bad->file = file;
    calibration.sensors.clear();
  }
  return bad;
}

std::optional<Error> read_calibration(const std::string &path, Calibration &calibration) {
  // Binary mode leaves line ends as they are in the file; the readers take off '\r' themselves.
  std::unique_ptr<std::FILE, int (*)(std::FILE *)> in(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!in) return Error{0, "", "cannot open: " + error_text(errno), path};
  std::string text;
  char buf[1 << 16];
  // The size is checked after each block, so no more than 64 KiB beyond the limit is ever held.
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, in.get())) > 0;) {
    text.append(buf, n);
    if (text.size() > kMaxFile)
      return Error{0, "", "larger than 16 MiB: not a configuration file", path};
  }
  // fread returns 0 both at the end of the file and on an error; only ferror tells them apart.
  if (std::ferror(in.get())) return Error{0, "", "read error: " + error_text(errno), path};
  return parse_calibration(text, path, calibration);
}

namespace {

// What of a sensor list is not on an A/D voltage: an instrument's own
// temperature, conductivity and pressure.
bool on_frequency_or_count(const Sensor &s) {
  return s.type == "TemperatureSensor" || s.type == "ConductivitySensor" ||
         s.type == "PressureSensor";
}

// The A/D voltage of sensor `at` of the list; -1 when it cannot be told.
long voltage_of(const Calibration &cal, std::size_t at) {
  // Three ways in order: a comment that names the voltage, the fixed channel layout of instrument
  // type "8", then the sensor's place among those on voltages.
  const Sensor &s = cal.sensors[at];
  constexpr std::string_view kVoltage = "A/D voltage ";
  // The first comment with this prefix decides: "A/D voltage 2, Oxygen" gives 2, while one whose
  // number cannot be read gives -1 and does not fall through to the ways below.
  for (const std::string &c : s.comments) {
    if (!starts_with(c, kVoltage)) continue;
    const std::string_view rest = std::string_view(c).substr(kVoltage.size());
    long n = -1;
    const auto r = std::from_chars(rest.data(), rest.data() + rest.size(), n);
    if (r.ec == std::errc{} && (r.ptr == rest.data() + rest.size() || *r.ptr == ',') && n >= 0)
      return n;
    return -1;
  }
  if (cal.origin == Calibration::Origin::xmlcon && cal.instrument_type == "8") {
    // The 911plus: frequencies 0-4 (up to two fewer when suppressed,
    // unless the array lists all 15 channels), then volts 0-7.
    long frequencies = 5;
    // With one frequency suppressed, 4 remain and channel 6 is voltage 2. In a list of 15 nothing
    // is taken off, and the same channel is voltage 1.
    if (cal.sensors.size() != 15)
      for (const Coefficient &c : cal.settings)
        if (lower(c.name) == "frequencychannelssuppressed") {
          double f = 0.0;
          // parse_number returns a message on failure. The comparison with floor refuses
          // fractions, and NaN as well, since NaN differs from itself.
          if (parse_number(c.text, f) || f < 0.0 || f > 2.0 || f != std::floor(f)) return -1;
          frequencies -= static_cast<long>(f);
        }
    // Frequency channels come out negative, and channels past the eight voltages come out too
    // high; both give -1.
    const long v = s.channel - frequencies;
    return v >= 0 && v < 8 ? v : -1;
  }
  if (on_frequency_or_count(s)) return -1;
  // In a list of temperature, conductivity, pressure, another sensor and oxygen, the oxygen sensor
  // has one voltage sensor before it and gets voltage 1. An empty slot has no type and so takes up
  // a voltage too.
  return static_cast<long>(
      std::count_if(cal.sensors.begin(), cal.sensors.begin() + static_cast<long>(at),
                    [](const Sensor &x) { return !on_frequency_or_count(x); }));
}

}  // namespace

std::optional<Error> oxygen_sensor(const Calibration &cal, std::size_t k, OxygenSensor &out) {
  constexpr const char *kType = "OxygenSensor";
  // `at` equal to the size means not found. `k` counts from 0 among the oxygen sensors only, and
  // when the search fails `seen` is their total, which the message gives.
  std::size_t at = cal.sensors.size(), seen = 0;
  for (std::size_t i = 0; i < cal.sensors.size() && at == cal.sensors.size(); ++i)
    if (cal.sensors[i].type == kType && seen++ == k) at = i;
  if (at == cal.sensors.size())
    return Error{0, "",
                 "no oxygen sensor number " + std::to_string(k + 1) + " (<" + kType +
                     ">): the calibration has " + std::to_string(seen),
                 cal.file};
  const Sensor &s = cal.sensors[at];
  // Its slot as the file numbers it.
  const std::string where = "the <" + std::string(kType) + "> of " +
                            (cal.origin == Calibration::Origin::cnv
                                 ? "<sensor Channel=\"" + std::to_string(s.channel + 1) + "\">"
                                 : "<Sensor index=\"" + std::to_string(s.channel) + "\">");
  // A missing Use2007Equation is accepted. One that is there must be exactly "1" as text.
  if (const Coefficient *use = s.find("Use2007Equation"); use && use->text != "1")
    return Error{use->line, "",
                 where + " has Use2007Equation = " + printable(use->text) +
                     ": only the 2007 equation (Sea-Bird's, coefficients equation=\"1\") is "
                     "converted, not Owens and Millard's",
                 cal.file};
  // Pairs an element name with the member it fills, so that one loop finds, checks and stores each
  // coefficient.
  struct Wanted {
    const char *name;
    double Sbe43::*field;
  };
  static constexpr Wanted kWanted[] = {
      {"Soc", &Sbe43::soc},     {"offset", &Sbe43::offset}, {"A", &Sbe43::a},
      {"B", &Sbe43::b},         {"C", &Sbe43::c},           {"E", &Sbe43::e},
      {"Tau20", &Sbe43::tau20}, {"D1", &Sbe43::d1},         {"D2", &Sbe43::d2},
      {"H1", &Sbe43::h1},       {"H2", &Sbe43::h2},         {"H3", &Sbe43::h3}};
  // Filled here and copied to `out` at the end, so an error leaves the caller's value as it was.
  OxygenSensor o;
  for (const Wanted &w : kWanted) {
    const Coefficient *c = nullptr;
    // Sensor::find will not do, because it also accepts values without a group. Only a value under
    // equation="1" counts here.
    for (const Coefficient &x : s.values)
      if (x.group == "1" && lower(x.name) == lower(w.name)) {
        c = &x;
        break;
      }
    if (c == nullptr)
      return Error{s.line, "",
                   where + " has no <" + w.name +
                       "> in its <CalibrationCoefficients equation=\"1\"> (the 2007 equation)",
                   cal.file};
    double v = 0.0;
    // A text that parses but gives an infinity or NaN is refused as well.
    if (auto bad = parse_number(c->text, v); bad || !std::isfinite(v))
      return Error{c->line, "",
                   "<" + printable(c->name) + ">" + printable(c->text) + "</" + printable(c->name) +
                       "> of " + where + ": " + (bad ? *bad : std::string("not a finite number")),
                   cal.file};
    o.coefficients.*w.field = v;
  }
  o.channel = s.channel;
  o.line = s.line;
  // Needs the whole calibration, because the answer can depend on the settings and on the sensors
  // before this one.
  o.voltage = voltage_of(cal, at);
  if (o.voltage < 0)
    return Error{s.line, "", "cannot tell which A/D voltage " + where + " reads", cal.file};
  out = o;
  return std::nullopt;
}

std::optional<Error> parse_header_xml(const std::vector<std::string> &lines, long first_line,
                                      Calibration &calibration, bool &found) {
  // Tells a header without such a block, which is no error, from one whose block was read. It is
  // already true when an error in the block is returned.
  found = false;
  std::size_t from = lines.size(), to = lines.size();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Both tests run on the same line, so a block that opens and closes on one line is found.
    // lines.size() stands for not found yet.
    if (from == lines.size() && lines[i].find("<CalibrationCoefficients") != std::string::npos)
      from = i;
    if (from < lines.size() && lines[i].find("</CalibrationCoefficients>") != std::string::npos) {
      to = i;
      break;
    }
  }
  if (from == lines.size()) return std::nullopt;
  found = true;
  const long offset = first_line + static_cast<long>(from) - 1;
  if (to == lines.size())
    return Error{offset + 1, "", "<CalibrationCoefficients> has no </CalibrationCoefficients>"};
  // Each line without its '*', from the first '<' of the block's first line.
  std::string xml;
  for (std::size_t i = from; i <= to; ++i) {
    std::string_view l = lines[i];
    l = trim(l);
    if (!l.empty() && l[0] == '*') l.remove_prefix(1);
    // Whatever stands before the block on its first line is dropped. Text after the closing tag
    // stays in, and expat refuses it.
    if (i == from) l = l.substr(l.find("<CalibrationCoefficients"));
    xml.append(l);
    // One XML line for each header line, or the offset would no longer hold.
    xml += '\n';
  }
  Tree tree;
  if (auto bad = parse_xml(xml, "ISO-8859-1", tree)) {
    bad->line += offset;
    return bad;
  }
  const Element &root = tree.elements[0];
  if (!same_name(root.name, "CalibrationCoefficients"))
    return Error{root.line + offset, "", "expected <CalibrationCoefficients>"};
  for (const std::size_t c : root.children) {
    const Element &e = tree.elements[c];
    if (!same_name(e.name, "Calibration")) continue;
    Sensor s;
    s.line = e.line + offset;
    // The type comes from an attribute here, not from an element's name as in sensor_of.
    if (const std::string *f = e.attribute("format")) s.type = *f;
    if (const std::string *id = e.attribute("id")) s.id = *id;
    collect(tree, c, "", offset, s.values);
    // Sensors are added in the order written, after those the calibration already holds, and no
    // channel is set for them.
    calibration.sensors.push_back(std::move(s));
  }
  calibration.origin = Calibration::Origin::header;
  return std::nullopt;
}

}  // namespace seawater::cast
