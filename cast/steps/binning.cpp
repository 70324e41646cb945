/*
 * Selects the downcast or upcast and averages samples into pressure bins. Without bins, a survey
 * finds the deepest scan first, and a filter then passes or drops rows as they stream. With bins
 * there is one pass: the deepest sample is not known until the end, so Binner keeps provisional
 * sums and revises them whenever a deeper sample comes. The bin stage returns its input rows to
 * the pool and sends out new rows, one per bin, from finish.
 */
#include "binning.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace seawater::cast {

bool CastFilter::keep(long index, double P) {
  if (part_ == Part::all) return true;
  const bool downcast = index < deepest_;
  if (downcast != (part_ == Part::down)) return false;
  if (std::isnan(P)) return true;  // kept, with its missing pressure
  // A repeat of the extreme pressure is kept. Downcast pressures 10, 12, 11, 12, 13 lose only the
  // 11.
  const bool loop = started_ && (part_ == Part::down ? P < extreme_ : P > extreme_);
  if (loop) {
    ++loops_;
    return false;
  }
  started_ = true;
  extreme_ = P;
  return true;
}

void Binner::Accumulator::reset(std::size_t columns, long gen) {
  sum.assign(columns, 0.0);
  count.assign(columns, 0);
  samples = 0;
  generation = gen;
}

void Binner::Accumulator::add(const double *values) {
  for (std::size_t k = 0; k < sum.size(); ++k) {
    if (std::isnan(values[k])) continue;
    sum[k] += values[k];
    ++count[k];
  }
  ++samples;
}

void Binner::Accumulator::merge(const Accumulator &other) {
  for (std::size_t k = 0; k < sum.size(); ++k) {
    sum[k] += other.sum[k];
    count[k] += other.count[k];
  }
  samples += other.samples;
}

Binner::Binner(double width, Part part, std::size_t columns)
    : width_(width), part_(part), columns_(columns) {
  pending_.reset(columns, 0);
}

// With a width of 10, a pressure of 14.9 gives key 1 (centre 10) and 15 gives key 2 (centre 20).
double Binner::key(double P) const { return std::floor(P / width_ + 0.5); }

Binner::Accumulator &Binner::touch(Bins &bins, double k, long generation) const {
  auto [it, inserted] = bins.try_emplace(k);
  // A bin left from an older generation is emptied on its first use in the new one, so restarting
  // the upcast needs no walk over the map.
  if (inserted || it->second.generation != generation) it->second.reset(columns_, generation);
  return it->second;
}

void Binner::add(double P, const double *values) {
  const double k = key(P);
  if (part_ == Part::all) {
    touch(main_, k, 0).add(values);
    return;
  }
  // Traced for the downcast over 10, 12, 11, 13: 12 moves the 10 into main_, 11 waits as a
  // possible loop, and 13 moves the 12 into main_ and confirms the loop. The 13 stays in pending_
  // and is not reported, since the deepest sample belongs to the upcast.
  if (!started_ || P > deepest_) {
    // A new deepest sample: the ones before it were the downcast.
    if (started_ && part_ == Part::down) {
      if (pending_.samples > 0) touch(main_, pending_key_, 0).merge(pending_);
      loops_ += loops_pending_;
    }
    // On the upcast, what came before was the downcast after all.
    if (part_ == Part::up) loops_ = 0;
    started_ = true;
    deepest_ = P;
    pending_.reset(columns_, 0);
    pending_key_ = k;
    loops_pending_ = 0;
    ++generation_;
    shallowest_ = P;
  }
  if (part_ == Part::down) {
    // Exact equality is meant: repeats of the deepest pressure share one key, so a single
    // accumulator can hold them.
    if (P == deepest_)
      pending_.add(values);
    else
      ++loops_pending_;  // a loop, unless no deeper sample comes
    return;
  }
  if (P > shallowest_) {
    ++loops_;
    return;
  }
  shallowest_ = P;
  touch(up_, k, generation_).add(values);
}

std::vector<Bin> Binner::finish(long min_samples) {
  const Bins &bins = part_ == Part::up ? up_ : main_;
  const long generation = part_ == Part::up ? generation_ : 0;
  std::vector<Bin> out;
  std::size_t n = 0;
  // Counted beforehand so that means_ gets its full size once: each Bin points into it, and
  // growing it later would leave those pointers dangling. Another call to finish invalidates them
  // as well.
  for (const auto &[k, acc] : bins) n += acc.generation == generation && acc.samples > 0;
  means_.assign(n * columns_, std::numeric_limits<double>::quiet_NaN());
  std::size_t i = 0;
  for (const auto &[k, acc] : bins) {
    if (acc.generation != generation || acc.samples == 0) continue;
    double *m = means_.data() + i * columns_;
    ++i;
    if (acc.samples < min_samples) continue;
    // Divides by the column's own count, not by samples: values 2, NaN, 4 give a mean of 3 in a
    // bin of 3 samples.
    for (std::size_t c = 0; c < columns_; ++c)
      if (acc.count[c] > 0) m[c] = acc.sum[c] / static_cast<double>(acc.count[c]);
    out.push_back({k * width_, acc.samples, m});
  }
  return out;
}

void SplitStage::survey(const Scan &scan, Context & /*ctx*/) {
  const double P = scan.v[in_->P];
  // The strict > keeps the first of equal maxima. any_ lets the first real pressure in even when
  // it is zero or negative, and a NaN fails both tests.
  if (P > max_ || (!any_ && !std::isnan(P))) {
    max_ = P;
    any_ = true;
    deepest_ = scan.index;
  }
}

void SplitStage::begin(Context & /*ctx*/) {
  // Needs the survey to be over. If it met no real pressure, deepest_ is still -1 and every row
  // counts as upcast.
  filter_ = std::make_unique<CastFilter>(part_, deepest_);
}

void SplitStage::push(Scan *scan, Context &ctx, Next &next) {
  if (filter_->keep(scan->index, scan->v[in_->P]))
    next(scan);
  else
    ctx.pool.put(scan);
}

void BinStage::configure(Context &ctx) {
  // Which columns are omitted is known only in finish, after the last row has been read.
  ctx.late_header = true;
  inputs_ = ctx.header.columns.size();
  ColumnInfo centre;
  centre.name = "bin_pressure";
  centre.unit = "dbar";
  centre.cf_unit = "dbar";
  centre.long_name = "centre of the pressure bin";
  centre.standard_name = "sea_water_pressure";
  centre.role = Role::bin_centre;
  centre.changed = true;
  centre_ = ctx.schema.add(std::move(centre), "the bin centre");
  ctx.schema.write_first(centre_);
  ColumnInfo count;
  count.name = "nbin";
  count.unit = "1";
  count.cf_unit = "1";
  count.long_name = "samples averaged into the bin";
  count.role = Role::count;
  count.changed = true;
  count_ = ctx.schema.add(std::move(count), "the bin count");
}

void BinStage::begin(Context &ctx) {
  binner_ = std::make_unique<Binner>(width_, part_, ctx.schema.size());
  numeric_.assign(inputs_, true);
  unplaced_ = 0;
  left_out_.clear();
}

void BinStage::push(Scan *scan, Context &ctx, Next & /*next*/) {
  // Checked before the pressure, so text in a row without a pressure also drops its column.
  for (std::size_t i = 0; i < inputs_; ++i)
    if (scan->cell[i] == Cell::text) numeric_[i] = false;
  const double P = scan->v[in_->P];
  if (std::isnan(P))
    ++unplaced_;
  else
    binner_->add(P, scan->v.data());
  ctx.pool.put(scan);
}

void BinStage::finish(Context &ctx, Next &next) {
  if (ctx.aborted) return;
  for (std::size_t i = 0; i < inputs_; ++i) {
    if (numeric_[i]) continue;
    // Marked before the first bin goes on, so that what follows sees the final set of columns.
    ctx.schema[i].omitted = true;
    left_out_ += (left_out_.empty() ? "" : ", ") + ctx.header.columns[i].name;
  }
  long index = 0;
  for (const Bin &b : binner_->finish(min_samples_)) {
    Scan *row = ctx.pool.get();
    // Copies the row's full length, so a row from the pool must not be wider than the schema was
    // in begin.
    std::copy(b.mean, b.mean + row->v.size(), row->v.begin());
    row->v[centre_] = b.centre;
    row->v[in_->P] = b.centre;  // the quantities along the cast stand at the centres
    row->v[count_] = static_cast<double>(b.samples);
    row->index = index++;
    next(row);
  }
}

}  // namespace seawater::cast
