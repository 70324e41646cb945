#include "pipeline.hpp"

#include <algorithm>
#include <iterator>
#include <limits>

#include "vocabulary.hpp"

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

void Context::add_module(const std::string &name, const std::vector<std::string> &parameters,
                         const std::string &date_note, const std::string &also_read) {
  const std::vector<std::string> lines =
      module_lines(name, parameters, input_name, clock, date_note, also_read);
  std::transform(lines.begin(), lines.end(), std::back_inserter(header_lines),
                 [](const std::string &l) { return "# " + l; });
}

void Pipeline::add(int place, std::unique_ptr<Stage> stage) {
  const auto at = std::upper_bound(places_.begin(), places_.end(), place);
  stages_.insert(stages_.begin() + (at - places_.begin()), std::move(stage));
  places_.insert(at, place);
}

std::size_t Pipeline::passes() const {
  return 1 + static_cast<std::size_t>(std::count_if(stages_.begin(), stages_.end(),
                                                    [](const auto &s) { return s->surveys(); }));
}

std::size_t learn_forms(const Scan &s, Schema &schema, std::size_t n, bool fields) {
  std::size_t unknown = 0;
  for (std::size_t i = 0; i < n; ++i) {
    ColumnInfo &c = schema[i];
    if (c.decimals >= 0) continue;
    if (fields) {
      const std::size_t end = s.field_begin[i] + s.field_size[i];
      const std::size_t before = i == 0 ? 0 : s.field_begin[i - 1] + s.field_size[i - 1];
      // Never narrower than the vendor's 11 (a tab in a hand-edited file).
      if (end - before > static_cast<std::size_t>(field_width))
        c.width = static_cast<int>(end - before);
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

// One reading of the input through stages [0, n), into the survey of the
// stage after them or into the sink.
//
// Every scan in flight is in one ring, oldest first. Those that have
// passed every stage of the pass go to the survey or the sink at once;
// the others are in the window of the stage they wait for, the windows
// side by side in the order of the stages (the last stage's the oldest):
// window k is [start_[k], start_[k - 1]), the newest scans (start_[-1]
// the ring's end) waiting for stage 0. A stage works on the first scan of
// its window once it holds the look-ahead the stage declared, or the cast
// has ended before it.
class Pipeline::Pass final : public Emit {
 public:
  // `rest`: the source whose scans the surveyor sees with only some of
  // their columns read, the last read of them (reads_first); else null.
  Pass(std::vector<std::unique_ptr<Stage>> &stages, std::size_t n, Context &ctx, Stage *surveyor,
       Sink *sink, Source *rest)
      : n_(n), ctx_(ctx), surveyor_(surveyor), sink_(sink), rest_(rest), slots_(n), ring_(16) {
    for (std::size_t k = 0; k < n; ++k)
      slots_[k] = {stages[k].get(), 0, stages[k]->lookahead(), false};
    for (std::size_t k = 0; k + 1 < n; ++k) slots_[k].next_arrives = slots_[k + 1].lookahead > 0;
    while (direct_ < n && slots_[direct_].lookahead == 0) ++direct_;
  }

  // A scan read. False when reading stops: an error, or the sink failed.
  bool feed(Scan *scan) {
    // The stages without a look-ahead whose windows are empty (every scan
    // before this one has passed them) take it at once, outside the ring:
    // the first ones without a look-ahead always, while the cast is read.
    std::size_t k = 0;
    const long failures = ctx_.failures;
    const Window none;
    for (; k < n_ && (k < direct_ || (slots_[k].lookahead == 0 && slots_[k].start == upper(k)));
         ++k) {
      const bool keep = slots_[k].stage->process(*scan, none, ctx_);
      if (ctx_.failures != failures) {
        ctx_.pool.put(scan);
        cut(k, tail_);
        return false;
      }
      if (!keep) {
        ctx_.pool.put(scan);
        return true;
      }
    }
    if (k == n_) {  // through every stage, none holding a scan before it
      deliver(scan);
      return !sink_failed();
    }
    push(scan);
    for (std::size_t j = 0; j < k; ++j) slots_[j].start = tail_;
    if (slots_[k].lookahead > 0 && !arrive(k, tail_ - 1)) return false;
    return advance(k) && !sink_failed();
  }

  // After the last scan read, or an error: each stage works through what
  // it holds, as at the end of the cast, and makes its rows. False when
  // the sink failed.
  bool close() {
    ended_ = true;
    if (ctx_.error) ctx_.aborted = true;
    for (std::size_t k = finished_; k < n_; k = finished_) {
      if (!steps(k, upper(k), true)) continue;  // the stages from the failing one on finish
      if (sink_failed()) return false;
      finishing_ = k;
      slots_[k].stage->finish(ctx_, *this);
      if (sink_failed()) return false;
      if (finished_ == k) finished_ = k + 1;
      ctx_.aborted = ctx_.error.has_value();
    }
    drain();
    return !sink_failed();
  }

  // A row stage `finishing_` makes: into the window of the stage after it.
  void operator()(Scan *scan) override {
    const std::size_t k = finishing_;
    if (finished_ > k) {  // a stage after it failed: the cast has ended
      ctx_.pool.put(scan);
      return;
    }
    push(scan);
    for (std::size_t j = 0; j <= k; ++j) slots_[j].start = tail_;
    if (k + 1 < n_ && slots_[k + 1].lookahead > 0 && !arrive(k + 1, tail_ - 1)) return;
    advance(k + 1);
  }

 private:
  // A stage of the pass, where its window starts, its look-ahead, and
  // whether the stage after it has one (its scans arrive there).
  struct Slot {
    Stage *stage;
    std::size_t start;
    std::size_t lookahead;
    bool next_arrives;
  };

  Scan *&at(std::size_t i) { return ring_[i & mask_]; }

  void push(Scan *scan) {
    if (tail_ - head_ == ring_.size()) {
      std::vector<Scan *> bigger(2 * ring_.size());
      for (std::size_t i = head_; i < tail_; ++i) bigger[i & (bigger.size() - 1)] = at(i);
      ring_.swap(bigger);
      mask_ = ring_.size() - 1;
    }
    at(tail_++) = scan;
  }

  // The end of window k.
  std::size_t upper(std::size_t k) const { return k == 0 ? tail_ : slots_[k - 1].start; }
  // Where the scans that have passed every stage end.
  std::size_t passed() const { return n_ == 0 ? tail_ : slots_[n_ - 1].start; }
  // Stage k's upstream is done: no scan will reach it after those it holds.
  bool final(std::size_t k) const { return ended_ && k <= finished_; }
  bool sink_failed() const { return sink_ != nullptr && sink_->error() != 0; }

  // Runs the stages from k on as far as their windows let them, and hands
  // on what has passed them all. False after an error.
  bool advance(std::size_t k) {
    for (; k < n_; ++k) {
      bool moved = false;
      if (!steps(k, upper(k), final(k), &moved)) return false;
      // A stage that holds what it has passes nothing new to those after it.
      if (!moved) break;
    }
    drain();
    return true;
  }

  // Stage k on the scans of its window, which ends at `end` (its own steps
  // leave the end where it is), while it may: on each scan that has its
  // look-ahead behind it, or on every scan when it is the last (`moved`
  // set when there was one). False after an error.
  bool steps(std::size_t k, std::size_t end, bool last, bool *moved = nullptr) {
    Slot &s = slots_[k];
    const std::size_t ahead = s.lookahead;
    const std::size_t stop = last ? end : end - std::min(end, ahead);
    if (moved != nullptr) *moved = s.start < stop;
    Window w;
    w.ring_ = ring_.data();
    w.mask_ = mask_;
    w.final_ = last;
    const bool next_arrives = s.next_arrives;
    while (s.start < stop) {
      const std::size_t i = s.start;
      Scan *scan = at(i);
      w.first_ = i;
      w.size_ = std::min(end - i - 1, ahead);
      const long failures = ctx_.failures;
      const bool keep = s.stage->process(*scan, w, ctx_);
      if (ctx_.failures != failures) {
        cut(k, i);
        return false;
      }
      if (!keep) {
        // Out of the ring: the older scans move up one place.
        for (std::size_t j = i; j > head_; --j) at(j) = at(j - 1);
        ++head_;
        for (std::size_t j = k; j < n_; ++j) ++slots_[j].start;
        ctx_.pool.put(scan);
        continue;
      }
      ++s.start;
      if (next_arrives && !arrive(k + 1, i)) return false;
    }
    return true;
  }

  // Scan i reaches stage k, which has a look-ahead. False after an error.
  bool arrive(std::size_t k, std::size_t i) {
    const long failures = ctx_.failures;
    if (slots_[k].stage->arrive(*at(i), ctx_) && ctx_.failures == failures) return true;
    cut(k, i);
    return false;
  }

  // Stage k failed on scan i: the cast ends before it. It and the scans
  // after it are dropped, the stages before k are done, and those from k
  // on finish as at the end of the cast.
  void cut(std::size_t k, std::size_t i) {
    for (std::size_t j = i; j < tail_; ++j) ctx_.pool.put(at(j));
    tail_ = i;
    for (std::size_t j = 0; j < k; ++j) slots_[j].start = i;
    ended_ = true;
    finished_ = std::max(finished_, k);
    ctx_.aborted = true;
  }

  void drain() {
    for (const std::size_t stop = passed(); head_ < stop;) deliver(at(head_++));
  }

  // A scan through every stage of the pass: to the survey or the sink.
  void deliver(Scan *scan) {
    if (surveyor_ != nullptr) {
      if (rest_ != nullptr && surveyor_->wants_all(*scan)) rest_->read_rest(*scan);
      surveyor_->survey(*scan, ctx_);
    }
    if (sink_ != nullptr) sink_->row(*scan, ctx_);
    ctx_.pool.put(scan);
  }

  std::size_t n_;
  Context &ctx_;
  Stage *surveyor_;
  Sink *sink_;
  Source *rest_;
  std::vector<Slot> slots_;
  std::vector<Scan *> ring_;  // a power of two long
  std::size_t mask_ = 15;
  std::size_t head_ = 0, tail_ = 0;
  bool ended_ = false;
  std::size_t finished_ = 0;   // the stages before it are done
  std::size_t finishing_ = 0;  // the stage whose finish makes rows
  std::size_t direct_ = 0;     // the first stages, those without a look-ahead
};

void Pipeline::run(Source &source, Sink &sink, Context &ctx) {
  ctx.source = &source;
  for (const auto &s : stages_) {
    s->configure(ctx);
    if (ctx.error) return;
  }
  ctx.notes.insert(ctx.notes.end(), ctx.schema.renames().begin(), ctx.schema.renames().end());
  ctx.pool.set_width(ctx.schema.size());

  const std::size_t n = stages_.size();
  const std::size_t inputs = ctx.header.columns.size();
  const bool printed = ctx.header.traits.printed_fields;
  bool rewind = false;
  for (std::size_t end = 0; end <= n; ++end) {
    if (end < n && !stages_[end]->surveys()) continue;
    // A pass through stages [0, end), into the survey of stage `end` or,
    // past the last stage, into the sink.
    Sink *w = end == n ? &sink : nullptr;
    if (rewind && !source.rewind()) {
      ctx.fail(*source.error());
      return;
    }
    rewind = true;
    std::vector<bool> read;
    bool partial = false;
    if (w == nullptr) {
      read.assign(inputs, false);
      for (std::size_t i = 0; i < end; ++i) stages_[i]->reads(read);
      // Each scan then reaches the survey as soon as it is read, while the
      // source still holds its row.
      partial = std::all_of(stages_.begin(), stages_.begin() + static_cast<std::ptrdiff_t>(end),
                            [](const auto &s) { return s->lookahead() == 0; }) &&
                stages_[end]->reads_first(read);
      if (!partial) stages_[end]->reads(read);
    }
    ctx.reading = read;
    source.read_only(std::move(read));
    for (std::size_t i = 0; i < end; ++i) stages_[i]->begin(ctx);
    if (w != nullptr) w->begin(ctx);
    Pass pass(stages_, end, ctx, end < n ? stages_[end].get() : nullptr, w,
              partial ? &source : nullptr);
    std::size_t unknown = inputs;
    ctx.scans = 0;
    for (long index = 0;; ++index) {
      // A survey reads the numbers only, and the text of its first rows
      // while some column's printed form is unknown: the steps round to it.
      source.keep_text(w != nullptr || (printed && unknown > 0));
      Scan *s = ctx.pool.get();
      if (!source.next(*s)) {
        ctx.pool.put(s);
        if (source.error()) ctx.fail(*source.error());
        break;
      }
      s->index = index;
      ctx.scans = index + 1;
      // A CSV file's numbers have no form of their own.
      if (unknown > 0 && s->has_text() && printed)
        unknown = learn_forms(*s, ctx.schema, inputs, true);
      if (!pass.feed(s)) break;
    }
    if (w != nullptr && w->error() != 0) return;  // the sink failed
    if (!pass.close()) return;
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
