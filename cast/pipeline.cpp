#include "pipeline.hpp"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <iterator>
#include <limits>
#include <mutex>

#include "seawater.h"
#include "write/writer.hpp"

namespace seawater::cast {

Scan *ScanPool::get() {
  Scan *s = nullptr;
  if (free_.empty()) {
    all_.push_back(std::make_unique<Scan>());
    s = all_.back().get();
  } else {
    s = free_.back();
    free_.pop_back();
  }
  s->v.assign(width_, std::numeric_limits<double>::quiet_NaN());
  s->texted = false;
  s->line = 0;
  s->index = 0;
  return s;
}

void ScanPool::put(Scan *scan) { free_.push_back(scan); }

std::vector<std::string> module_lines(const std::string &name,
                                      const std::vector<std::string> &parameters,
                                      const std::string &input, const std::string &date_note,
                                      const std::string &also_read) {
  std::time_t now = std::time(nullptr);
  if (const char *epoch = std::getenv("SOURCE_DATE_EPOCH"))  // NOLINT(concurrency-mt-unsafe)
    now = static_cast<std::time_t>(std::strtoll(epoch, nullptr, 10));
  // The zone as TZ says it now: localtime_r alone keeps the one the
  // process read first, and a Python caller may set TZ after that.
  // The C library guards its zone with a lock of its own, which the thread
  // sanitizer cannot see: one lock of ours around both, for the casts of a
  // cruise that start at once.
  std::tm local{};
  {
    static std::mutex zone;
    const std::lock_guard<std::mutex> hold(zone);
    ::tzset();
    ::localtime_r(&now, &local);
  }
  char date[64];
  std::strftime(date, sizeof date, "%b %d %Y %H:%M:%S", &local);
  std::vector<std::string> lines;
  lines.push_back(name + "_date = " + date + ", seawater " SEAWATER_VERSION_STRING + date_note);
  lines.push_back(name + "_in = " + input + (also_read.empty() ? "" : " " + also_read));
  lines.insert(lines.end(), parameters.begin(), parameters.end());
  return lines;
}

void Context::add_module(const std::string &name, const std::vector<std::string> &parameters,
                         const std::string &date_note, const std::string &also_read) {
  const std::vector<std::string> lines =
      module_lines(name, parameters, input_name, date_note, also_read);
  std::transform(lines.begin(), lines.end(), std::back_inserter(header_lines),
                 [](const std::string &l) { return "# " + l; });
}

std::size_t Pipeline::passes() const {
  return 1 + static_cast<std::size_t>(std::count_if(stages_.begin(), stages_.end(),
                                                    [](const auto &s) { return s->surveys(); }));
}

// Hands a scan to stage i, or past the last stage of the pass to its end:
// the survey of the stage that asked for it, or the writer.
class Pipeline::Link final : public Next {
 public:
  Link(Pipeline &p, Context &ctx, std::size_t i, Link *next, Stage *surveyor, Writer *writer)
      : p_(p), ctx_(ctx), i_(i), next_(next), surveyor_(surveyor), writer_(writer) {}
  void operator()(Scan *scan) override {
    if (next_ != nullptr) {
      p_.stages_[i_]->push(scan, ctx_, *next_);
      return;
    }
    if (surveyor_ != nullptr) surveyor_->survey(*scan, ctx_);
    if (writer_ != nullptr) writer_->row(*scan, ctx_);
    ctx_.pool.put(scan);
  }

 private:
  Pipeline &p_;
  Context &ctx_;
  std::size_t i_;
  Link *next_;
  Stage *surveyor_;
  Writer *writer_;
};

std::size_t learn_forms(const Scan &s, Schema &schema, std::size_t n, bool fields) {
  std::size_t unknown = 0;
  for (std::size_t i = 0; i < n; ++i) {
    ColumnInfo &c = schema[i];
    if (c.decimals >= 0) continue;
    if (fields) {
      const std::size_t end = s.field_begin[i] + s.field_size[i];
      const std::size_t before = i == 0 ? 0 : s.field_begin[i - 1] + s.field_size[i - 1];
      // Never narrower than the vendor's 11 (a tab in a hand-edited file).
      if (end - before > 11) c.width = static_cast<int>(end - before);
    }
    if (s.cell[i] != Cell::number) {
      ++unknown;
      continue;
    }
    const std::string_view t = s.field(i);
    const std::size_t e = t.find_first_of("eE");
    const std::size_t dot = t.find('.');
    c.print = e == std::string_view::npos ? Print::fixed : Print::exponent;
    const std::size_t stop = e == std::string_view::npos ? t.size() : e;
    c.decimals = dot == std::string_view::npos || dot > stop ? 0 : static_cast<int>(stop - dot - 1);
  }
  return unknown;
}

bool Pipeline::read_all(Source &source, Context &ctx, Next &first, Writer *writer) {
  std::size_t unknown = ctx.header.columns.size();
  const bool cnv = ctx.header.format == "cnv";
  ctx.scans = 0;
  for (long index = 0;; ++index) {
    // A survey reads the numbers only, and the text of its first rows while
    // some column's printed form is unknown: the steps round to it.
    if (writer == nullptr) source.keep_text(cnv && unknown > 0);
    Scan *s = ctx.pool.get();
    if (!source.next(*s)) {
      ctx.pool.put(s);
      if (source.error()) ctx.fail(*source.error());
      break;
    }
    s->index = index;
    ctx.scans = index + 1;
    // A CSV file's numbers have no form of their own.
    if (unknown > 0 && s->has_text() && cnv)
      unknown = learn_forms(*s, ctx.schema, ctx.header.columns.size(), true);
    first(s);
    if (ctx.error) break;
    if (writer != nullptr && writer->error() != 0) return false;
  }
  return true;
}

void Pipeline::run(Source &source, Writer &writer, Context &ctx) {
  ctx.source = &source;
  for (const auto &s : stages_) {
    s->configure(ctx);
    if (ctx.error) return;
  }
  ctx.notes.insert(ctx.notes.end(), ctx.schema.renames().begin(), ctx.schema.renames().end());
  ctx.pool.set_width(ctx.schema.size());

  const std::size_t n = stages_.size();
  bool rewind = false;
  for (std::size_t end = 0; end <= n; ++end) {
    if (end < n && !stages_[end]->surveys()) continue;
    // A pass through stages [0, end), into the survey of stage `end` or,
    // past the last stage, into the writer.
    Writer *w = end == n ? &writer : nullptr;
    if (rewind && !source.rewind()) {
      ctx.fail(*source.error());
      return;
    }
    rewind = true;
    std::vector<std::unique_ptr<Link>> links(end + 1);
    links[end] =
        std::make_unique<Link>(*this, ctx, end, nullptr, end < n ? stages_[end].get() : nullptr, w);
    for (std::size_t i = end; i-- > 0;)
      links[i] = std::make_unique<Link>(*this, ctx, i, links[i + 1].get(), nullptr, nullptr);
    source.keep_text(w != nullptr);
    std::vector<bool> read;
    if (w == nullptr) {
      read.assign(ctx.header.columns.size(), false);
      for (std::size_t i = 0; i <= end; ++i) stages_[i]->reads(read);
    }
    source.read_only(read);
    for (std::size_t i = 0; i < end; ++i) stages_[i]->begin(ctx);
    if (w != nullptr) w->begin(ctx);
    if (!read_all(source, ctx, *links[0], w)) return;  // the writer failed
    ctx.aborted = ctx.error.has_value();
    // A scan a stage hands on from its finish can fail a later stage: the
    // stages after it, and the writer, then finish as after an error.
    for (std::size_t i = 0; i < end; ++i) {
      stages_[i]->finish(ctx, *links[i + 1]);
      ctx.aborted = ctx.error.has_value();
    }
    if (w != nullptr) {
      w->end(ctx);
      return;
    }
    if (ctx.error) return;
    stages_[end]->surveyed(ctx);
    if (ctx.error) return;
  }
}

}  // namespace seawater::cast
