#include "reduce.hpp"

#include <algorithm>

#include "clock.hpp"
#include "numbers.hpp"
#include "read/roles.hpp"
#include "read/source.hpp"
#include "steps/derived.hpp"
#include "steps/registry.hpp"
#include "text.hpp"
#include "vocabulary.hpp"
#include "write/cnv.hpp"

namespace seawater::cast {

namespace {

// A raw file's values as its .cnv prints them. The vendor's modules read
// the .cnv Data Conversion printed, never its unrounded values: a .hex
// run straight through the steps gives what convert, then the steps over
// its .cnv, give (and a face reading a .hex gets the numbers of its .cnv).
class PrintedStage final : public Stage {
 public:
  void configure(Context & /*ctx*/) override {}
  // What a pass reads, and what the conversion derived, rounded; it asks
  // for no column of its own.
  void reads(std::vector<bool> & /*columns*/) const override {}
  void begin(Context &ctx) override {
    columns_.clear();
    const std::size_t read = ctx.header.columns.size();
    for (std::size_t i = 0; i < ctx.schema.size(); ++i)
      if (i < read ? ctx.reading.empty() || ctx.reading[i] : ctx.schema[i].conversion)
        columns_.emplace_back(i, CnvPrinted(ctx.schema[i]));
  }
  bool process(Scan &scan, const Window & /*ahead*/, Context & /*ctx*/) override {
    for (const auto &[i, printed] : columns_) scan.v[i] = printed(scan.v[i]);
    return true;
  }

 private:
  std::vector<std::pair<std::size_t, CnvPrinted>> columns_;  // those the pass reads
};

}  // namespace

// The stages of a reduction, in their places, and the units asked for.
struct Reduction::Stages {
  Pipeline pipeline;
  std::vector<const StepDeclaration *> asked;
  bool printed = false;  // the rounding of a raw file's values is in the pipeline
};

Reduction::Reduction(const Settings &settings)
    : settings_(settings), stages_(std::make_unique<Stages>()) {
  stages_->asked = build_chain(settings, stages_->pipeline);
}

// Defined here, where Stages is a complete type, as the unique_ptr needs that to delete it.
Reduction::~Reduction() = default;

std::size_t Reduction::passes() const { return stages_->pipeline.passes(); }

RunResult Reduction::run(Source &source, Sink &sink, const std::string &input_name) {
  ctx_ = std::make_unique<Context>(settings_, source.header());
  Context &ctx = *ctx_;
  ctx.input_name = input_name;
  if (settings_.clock) {
    ctx.clock = *settings_.clock;
  } else if (auto bad = read_clock(ctx.clock)) {
    RunResult r;
    r.error = Error{0, "", *bad};
    return r;
  }
  ctx.notes = source.header().notes;
  if (const auto &m = source.header().module)
    ctx.add_module(m->name, m->parameters, m->date_note, m->also_read);
  const std::optional<double> &bad = settings_.get<ReadSettings>().bad_value;
  source.set_bad_value(bad ? bad : source.header().bad_flag);
  add_inputs(ctx.schema, source.header());
  const bool any_step = !stages_->asked.empty();
  // Unless nothing works on a raw file's values and they are only printed.
  if (source.header().traits.converted && (any_step || sink.numbers()) && !stages_->printed) {
    stages_->pipeline.add(place::printed, std::make_unique<PrintedStage>());
    stages_->printed = true;
  }
  // The vendor's modules pad their header lines; a run of no step copies
  // the input's.
  if (any_step) ctx.padding = module_padding;
  // A copy: nothing changes a value, and only the file's own bad value
  // marks one missing.
  const auto &file_bad = source.header().bad_flag;
  ctx.copy = !any_step && (!bad || (file_bad && *file_bad == *bad));
  // A step the header says was run already is run again, as asked.
  const std::vector<std::string> &lines = source.header().lines;
  for (const StepDeclaration *step : stages_->asked) {
    if (step->module == nullptr) continue;
    const std::string key = "# " + std::string(step->module) + "_date";
    const auto line = std::find_if(lines.begin(), lines.end(),
                                   [&](const std::string &l) { return starts_with(trim(l), key); });
    if (line != lines.end())
      ctx.notes.push_back("the header records " + std::string(step->module) +
                          " already, and it runs again: " + printable(to_utf8(trim(*line)), 200));
  }
  stages_->pipeline.run(source, sink, ctx);

  RunResult r;
  r.rows = sink.rows();
  r.wrote = sink.wrote();
  r.write_errno = sink.refusal() ? 0 : sink.error();
  r.error = ctx.error ? ctx.error : sink.refusal();
  r.notes = std::move(ctx.notes);
  const std::vector<std::string> read = source.end_notes();
  r.notes.insert(r.notes.end(), read.begin(), read.end());
  r.notes.insert(r.notes.end(), sink.notes().begin(), sink.notes().end());
  r.written_notes = r.notes.size();
  if (r.error || r.write_errno != 0) return r;
  // A header with nothing after it converts into a file that looks whole.
  if (ctx.scans == 0)
    r.notes.emplace_back(
        "the cast has no scans: nothing after its header, so the output has "
        "no row");
  // What the stages tell the user, in the chain's order.
  for (std::size_t i = 0; i < stages_->pipeline.size(); ++i)
    stages_->pipeline.stage(i).notes(ctx, r.notes);
  return r;
}

void add_inputs(Schema &schema, const Header &header) {
  for (std::size_t i = 0; i < header.columns.size(); ++i) {
    const Column &c = header.columns[i];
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
    // The columns that mark the scans rather than measure: the Sea-Bird
    // flag (its bad value marks a scan a module rejected; the first so
    // named), the scan count, the times. The formulas' inputs are found by
    // their own rules (find_inputs).
    const Role role = named_role(header, i);
    if ((role == Role::flag && schema.find(Role::flag) == no_column) || role == Role::scan_count ||
        role == Role::time)
      info.role = role;
    schema.add_input(std::move(info));
  }
}

const OutputFormat &output_format(const Settings &settings) { return output_format_of(settings); }

RunResult reduce_stream(std::FILE *in, Target &out, const Settings &settings,
                        const std::string &input_name) {
  std::unique_ptr<Sink> writer = output_format(settings).make(out, settings);
  return reduce_stream(in, *writer, settings, input_name);
}

RunResult reduce_stream(std::FILE *in, Sink &writer, const Settings &settings,
                        const std::string &input_name) {
  RunResult r;
  std::unique_ptr<Source> source = open_source(in, settings, r.error);
  if (!source) return r;
  Reduction reduction(settings);
  return reduction.run(*source, writer, input_name);
}

}  // namespace seawater::cast
