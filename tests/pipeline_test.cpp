// The pipeline that runs stages over scans: look-ahead, survey passes over
// the input read again, scans dropped and made, errors mid-cast.
#include "pipeline.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "options.hpp"
#include "read/source.hpp"
#include "write/writer.hpp"

namespace {

using namespace seawater::cast;

// A one-column cast of given values; counts how often it is read.
class Values final : public Source {
 public:
  explicit Values(std::vector<double> v) : v_(std::move(v)) {
    header_.format = "test";
    header_.columns.push_back({"x", "", "", ""});
  }
  bool next(Scan &scan) override {
    if (i_ == v_.size()) return false;
    scan.cell.assign(1, Cell::number);
    scan.v[0] = v_[i_++];
    scan.line = static_cast<long>(i_);
    return true;
  }
  bool rewind() override {
    ++rewinds;
    i_ = 0;
    return true;
  }
  int rewinds = 0;

 private:
  std::vector<double> v_;
  std::size_t i_ = 0;
};

// Collects the rows written: their index and values.
class Rows final : public Writer {
 public:
  void begin(const Context &) override {}
  void row(const Scan &scan, const Context &) override {
    index.push_back(scan.index);
    values.push_back(scan.v);
    ++rows_;
  }
  void end(const Context &ctx) override { aborted = ctx.aborted; }
  std::vector<long> index;
  std::vector<std::vector<double>> values;
  bool aborted = false;
};

// Adds a column: x plus the x of the next scan (one scan of look-ahead).
class PlusNext final : public Stage {
 public:
  void configure(Context &ctx) override {
    ColumnInfo c;
    c.name = "next";
    out_ = ctx.schema.add(c);
  }
  void begin(Context &) override { held_ = nullptr; }
  void push(Scan *scan, Context &, Next &next) override {
    if (held_ != nullptr) {
      held_->v[out_] = held_->v[0] + scan->v[0];
      next(held_);
    }
    held_ = scan;
  }
  void finish(Context &, Next &next) override {
    if (held_ != nullptr) next(held_);
  }
  std::size_t lookahead() const override { return 1; }

 private:
  std::size_t out_ = 0;
  Scan *held_ = nullptr;
};

// Drops the scans below the mean of the whole cast (of its values that are
// not NaN), which a survey finds, and fails without one;
// counts the scans of each pass through it.
class AboveMean final : public Stage {
 public:
  void configure(Context &) override {}
  bool surveys() const override { return true; }
  void survey(const Scan &scan, Context &) override {
    ++n_;
    if (std::isnan(scan.v[0])) return;
    sum_ += scan.v[0];
    ++valid_;
  }
  void surveyed(Context &ctx) override {
    if (valid_ == 0) ctx.fail(Error{0, "x", "no value to average"});
    mean_ = sum_ / static_cast<double>(valid_);
  }
  void push(Scan *scan, Context &ctx, Next &next) override {
    ++pushed;
    if (scan->v[0] >= mean_)
      next(scan);
    else
      ctx.pool.put(scan);
  }
  long n_ = 0;
  long pushed = 0;

 private:
  double sum_ = 0.0, mean_ = 0.0;
  long valid_ = 0;
};

// Fails at the scan whose value is `bad`.
class FailAt final : public Stage {
 public:
  explicit FailAt(double bad) : bad_(bad) {}
  void configure(Context &) override {}
  void push(Scan *scan, Context &ctx, Next &next) override {
    if (scan->v[0] == bad_) {
      ctx.fail(Error{scan->line, "x", "bad"});
      ctx.pool.put(scan);
      return;
    }
    next(scan);
  }

 private:
  double bad_;
};

struct Fixture {
  Settings settings;
  Values source;
  Rows rows;
  std::unique_ptr<Context> ctx;
  explicit Fixture(std::vector<double> v) : source(std::move(v)) {
    ctx = std::make_unique<Context>(settings, source.header());
    ColumnInfo x;
    x.name = "x";
    ctx->schema.add_input(x);
  }
};

TEST(Pipeline, LookAheadHandsEveryScanOnInOrder) {
  Fixture r({1, 2, 3, 4});
  Pipeline p;
  p.add(std::make_unique<PlusNext>());
  EXPECT_EQ(p.passes(), 1u);
  p.run(r.source, r.rows, *r.ctx);
  ASSERT_FALSE(r.ctx->error);
  EXPECT_EQ(r.rows.index, (std::vector<long>{0, 1, 2, 3}));
  ASSERT_EQ(r.rows.values.size(), 4u);
  EXPECT_EQ(r.rows.values[0][1], 3.0);
  EXPECT_EQ(r.rows.values[2][1], 7.0);
  EXPECT_TRUE(std::isnan(r.rows.values[3][1]));  // the last has no next
  EXPECT_EQ(r.source.rewinds, 0);
}

TEST(Pipeline, ASurveyReadsTheInputAgainThroughTheStagesBeforeIt) {
  Fixture r({1, 5, 2, 8});  // x + next: 6, 7, 10, nan; mean of the three = 23/3
  Pipeline p;
  p.add(std::make_unique<PlusNext>());
  auto above = std::make_unique<AboveMean>();
  AboveMean *a = above.get();
  // Surveys the "next" column: swap it in as the value it reads.
  class NextAsX final : public Stage {
   public:
    void configure(Context &) override {}
    void push(Scan *scan, Context &, Next &next) override {
      scan->v[0] = scan->v[1];
      next(scan);
    }
  };
  p.add(std::make_unique<NextAsX>());
  p.add(std::move(above));
  EXPECT_EQ(p.passes(), 2u);
  p.run(r.source, r.rows, *r.ctx);
  ASSERT_FALSE(r.ctx->error);
  EXPECT_EQ(r.source.rewinds, 1);
  EXPECT_EQ(a->n_, 4);      // the survey saw every scan, as the stages before made it
  EXPECT_EQ(a->pushed, 4);  // and the writing pass every scan again
  EXPECT_EQ(r.rows.index, (std::vector<long>{2}));  // 10 alone is above the mean (nan is not)
}

TEST(Pipeline, ASurveyThatFailsEndsTheRunBeforeTheWritingPass) {
  const double nan = std::nan("");
  Fixture r({nan, nan});
  Pipeline p;
  p.add(std::make_unique<AboveMean>());
  p.run(r.source, r.rows, *r.ctx);
  ASSERT_TRUE(r.ctx->error);
  EXPECT_EQ(r.ctx->error->message, "no value to average");
  EXPECT_EQ(r.source.rewinds, 0);  // not read again
  EXPECT_TRUE(r.rows.index.empty());
}

TEST(Pipeline, AnErrorStopsTheReadAndFinishesWhatWasHeld) {
  Fixture r({1, 2, 3, 4, 5});
  Pipeline p;
  p.add(std::make_unique<FailAt>(4.0));
  p.add(std::make_unique<PlusNext>());
  p.run(r.source, r.rows, *r.ctx);
  ASSERT_TRUE(r.ctx->error);
  EXPECT_EQ(r.ctx->error->line, 4);
  EXPECT_TRUE(r.rows.aborted);
  // The scans before the bad one, the last of them without its look-ahead.
  EXPECT_EQ(r.rows.index, (std::vector<long>{0, 1, 2}));
  EXPECT_TRUE(std::isnan(r.rows.values[2][1]));
}

}  // namespace
