#include "reduce.hpp"

#include <algorithm>

#include "numbers.hpp"
#include "steps/along.hpp"
#include "steps/bins.hpp"
#include "steps/derived.hpp"
#include "steps/inputs.hpp"
#include "steps/registry.hpp"
#include "steps/split.hpp"
#include "text.hpp"

namespace seawater::cast {

namespace {

std::string count(long n, const char *one, const char *many) {
  return std::to_string(n) + (n == 1 ? one : many);
}

}  // namespace

// The stages of a reduction, in their order, and what the notes at the end
// read from them.
struct Reduction::Stages {
  Pipeline pipeline;
  std::shared_ptr<InputColumns> inputs = std::make_shared<InputColumns>();
  std::shared_ptr<DerivedColumns> derived = std::make_shared<DerivedColumns>();
  std::vector<const char *> modules;  // of the processing steps asked for
  std::shared_ptr<Deepest> deepest = std::make_shared<Deepest>();
  DeriveStage *derive = nullptr;
  SplitStage *split = nullptr;
  BinStage *bins = nullptr;

  template <class T, class... A>
  T *add(A &&...args) {
    auto stage = std::make_unique<T>(std::forward<A>(args)...);
    T *raw = stage.get();
    pipeline.add(std::move(stage));
    return raw;
  }
};

Reduction::Reduction(const Settings &settings)
    : settings_(settings), stages_(std::make_unique<Stages>()) {
  Stages &s = *stages_;
  for (const Step &step : processing_steps())
    if (auto stage = step.make(settings)) {
      s.modules.push_back(step.module);
      s.pipeline.add(std::move(stage));
    }
  const Part part = settings.part();
  const bool binned = settings.bin_width > 0.0;
  const bool derive = settings.derive();
  if (!derive && !binned && part == Part::both) return;  // the file's columns, processed
  s.add<UnitsStage>(s.inputs);
  if (!binned && part != Part::both) s.split = s.add<SplitStage>(part, s.inputs);
  // Pressure and depth bins turn at the deepest scan: a survey finds it
  // before anything is derived.
  const bool legs = settings.bin_type == BinType::pressure || settings.bin_type == BinType::depth;
  if (binned && legs) s.add<DeepestSurvey>(s.inputs, s.deepest);
  if (derive) s.derive = s.add<DeriveStage>(s.inputs, s.derived);
  if (binned) s.bins = s.add<BinStage>(s.inputs, s.derived, s.deepest);
  if (derive) s.add<AlongStage>(s.inputs, s.derived);
}

Reduction::~Reduction() = default;

std::size_t Reduction::passes() const { return stages_->pipeline.passes(); }

RunResult Reduction::run(Source &source, Writer &writer, const std::string &input_name) {
  ctx_ = std::make_unique<Context>(settings_, source.header());
  Context &ctx = *ctx_;
  ctx.input_name = input_name;
  ctx.notes = source.header().notes;
  if (const auto &m = source.header().module)
    ctx.add_module(m->name, m->parameters, m->date_note, m->also_read);
  source.set_bad_value(settings_.bad_value ? settings_.bad_value : source.header().bad_flag);
  add_inputs(ctx.schema, source.header());
  // The vendor's modules pad their header lines to 40 characters; a run of
  // no stage copies the input's.
  if (stages_->pipeline.size() > 0) ctx.padding = 40;
  // A copy: nothing changes a value, and only the file's own bad value
  // marks one missing.
  const auto &file_bad = source.header().bad_flag;
  ctx.copy = stages_->pipeline.size() == 0 &&
             (!settings_.bad_value || (file_bad && *file_bad == *settings_.bad_value));
  // A step the header says was run already is run again, as asked.
  const std::vector<std::string> &lines = source.header().lines;
  for (const char *module : stages_->modules) {
    const std::string key = "# " + std::string(module) + "_date";
    const auto line = std::find_if(lines.begin(), lines.end(),
                                   [&](const std::string &l) { return starts_with(trim(l), key); });
    if (line != lines.end())
      ctx.notes.push_back("the header records " + std::string(module) +
                          " already, and it runs again: " + printable(to_utf8(trim(*line)), 200));
  }
  stages_->pipeline.run(source, writer, ctx);

  RunResult r;
  r.rows = writer.rows();
  r.wrote = writer.wrote();
  r.write_errno = writer.refusal() ? 0 : writer.error();
  r.error = ctx.error ? ctx.error : writer.refusal();
  r.notes = std::move(ctx.notes);
  const std::vector<std::string> read = source.end_notes();
  r.notes.insert(r.notes.end(), read.begin(), read.end());
  r.notes.insert(r.notes.end(), writer.notes().begin(), writer.notes().end());
  if (r.error || r.write_errno != 0) return r;
  // A header with nothing after it converts into a file that looks whole.
  if (ctx.scans == 0)
    r.notes.emplace_back(
        "the cast has no scans: nothing after its header, so the output has "
        "no row");
  const Stages &s = *stages_;
  if (const long missing = s.derive != nullptr ? s.derive->missing() : 0; missing > 0) {
    std::string flag = "nan";
    if (const auto &bad = source.bad_value()) {
      flag.clear();
      append_number(flag, *bad, 0);
      flag += " or nan";
    }
    r.notes.push_back(count(missing, " row has", " rows have") + " a missing value (" + flag +
                      "): nan in the derived columns that need it");
  }
  std::vector<std::string> left;
  if (s.split != nullptr) left = s.split->notes();
  if (s.bins != nullptr) left = s.bins->notes();
  r.notes.insert(r.notes.end(), left.begin(), left.end());
  return r;
}

void add_inputs(Schema &schema, const Header &header) {
  for (const Column &c : header.columns) {
    ColumnInfo info;
    info.name = c.name;
    info.unit = c.unit;
    info.description = c.description;
    info.long_name = c.description.empty() ? c.name : c.description;
    info.definition = c.definition;
    info.print = c.print;
    info.decimals = c.decimals;
    info.width = c.width;
    info.span_decimals = c.span_decimals;
    // The Sea-Bird flag column: the bad value marks a scan a module rejected.
    if (c.name == "flag" && schema.find(Role::flag) == no_column) info.role = Role::flag;
    schema.add_input(std::move(info));
  }
}

const OutputFormat &output_format(const Settings &settings) { return output_format_of(settings); }

RunResult reduce_stream(std::FILE *in, Target &out, const Settings &settings,
                        const std::string &input_name) {
  std::unique_ptr<Writer> writer = output_format(settings).make(out, settings);
  return reduce_stream(in, *writer, settings, input_name);
}

RunResult reduce_stream(std::FILE *in, Writer &writer, const Settings &settings,
                        const std::string &input_name) {
  RunResult r;
  std::unique_ptr<Source> source = open_source(in, settings, r.error);
  if (!source) return r;
  Reduction reduction(settings);
  return reduction.run(*source, writer, input_name);
}

std::string describe_columns() {
  std::string out;
  for (const DerivedColumn &c : derived_columns) {
    std::string name = c.name;
    name.resize(24, ' ');
    std::string unit = c.unit;
    unit.resize(13, ' ');
    std::string when;
    if (c.when == When::conductivity_input) when = " (input has conductivity)";
    if (c.when == When::latitude_known) when = " (latitude known)";
    out += "  " + name;
    out += unit;
    out += c.definition;
    out += when + "\n";
  }
  return out;
}

}  // namespace seawater::cast
