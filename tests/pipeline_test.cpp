// The pipeline that runs stages over scans: look-ahead, survey passes over
// the input read again, scans dropped and made, errors mid-cast.
#include "pipeline.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "options.hpp"
#include "read/source.hpp"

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
class Rows final : public Sink {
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
  bool process(Scan &scan, const Window &ahead, Context &) override {
    if (ahead.size() > 0) scan.v[out_] = scan.v[0] + ahead[1].v[0];
    return true;
  }
  std::size_t lookahead() const override { return 1; }

 private:
  std::size_t out_ = 0;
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
  bool process(Scan &scan, const Window &, Context &) override {
    ++pushed;
    return scan.v[0] >= mean_;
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
  bool process(Scan &scan, const Window &, Context &ctx) override {
    if (scan.v[0] == bad_) ctx.fail(Error{scan.line, "x", "bad"});
    return true;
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
    bool process(Scan &scan, const Window &, Context &) override {
      scan.v[0] = scan.v[1];
      return true;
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

// A cast of two columns, x and y = 10 x, that reads only the columns a
// pass asks for, and the rest of the scan it read last when asked.
class Pairs final : public Source {
 public:
  explicit Pairs(std::vector<double> x) : x_(std::move(x)) {
    header_.format = "test";
    header_.columns = {{"x", "", "", ""}, {"y", "", "", ""}};
  }
  bool next(Scan &scan) override {
    if (i_ == x_.size()) return false;
    scan.cell.assign(2, Cell::blank);
    scan.line = static_cast<long>(++i_);
    for (std::size_t c = 0; c < 2; ++c)
      if (read_only_.empty() || read_only_[c]) fill(scan, c);
    return true;
  }
  void read_rest(Scan &scan) override {
    if (scan.line == static_cast<long>(i_) && !read_only_.empty() && !read_only_[1]) fill(scan, 1);
  }
  bool rewind() override {
    i_ = 0;
    return true;
  }

 private:
  void fill(Scan &scan, std::size_t c) const {
    scan.cell[c] = Cell::number;
    scan.v[c] = x_[i_ - 1] * (c == 0 ? 1.0 : 10.0);
  }
  std::vector<double> x_;
  std::size_t i_ = 0;
};

// Surveys the largest x, and records the y of each scan it sees; needs y
// only of a scan whose x is the largest so far.
class LargestX final : public Stage {
 public:
  void configure(Context &) override {}
  bool surveys() const override { return true; }
  bool reads_first(std::vector<bool> &columns) const override {
    columns[0] = true;
    return true;
  }
  bool wants_all(const Scan &scan) const override { return !(scan.v[0] <= largest_); }
  void survey(const Scan &scan, Context &) override {
    largest_ = std::max(largest_, scan.v[0]);
    y.push_back(scan.v[1]);
  }
  bool process(Scan &, const Window &, Context &) override { return true; }
  std::vector<double> y;

 private:
  double largest_ = -1.0;
};

TEST(Pipeline, ASurveyReadsTheRestOfAScanOnlyWhereItWantsIt) {
  const double nan = std::nan("");
  // Ahead of the survey, a stage of one scan of look-ahead that reads x.
  class Ahead final : public Stage {
   public:
    void configure(Context &) override {}
    std::size_t lookahead() const override { return 1; }
    void reads(std::vector<bool> &columns) const override { columns[0] = true; }
    bool process(Scan &, const Window &, Context &) override { return true; }
  };
  for (const bool ahead : {false, true}) {
    Settings settings;
    Pairs source({1, 3, 2, 4, 0});
    Rows rows;
    Context ctx(settings, source.header());
    for (const char *name : {"x", "y"}) {
      ColumnInfo c;
      c.name = name;
      ctx.schema.add_input(c);
    }
    Pipeline p;
    if (ahead) p.add(std::make_unique<Ahead>());
    auto survey = std::make_unique<LargestX>();
    LargestX *s = survey.get();
    p.add(std::move(survey));
    p.run(source, rows, ctx);
    ASSERT_FALSE(ctx.error);
    ASSERT_EQ(s->y.size(), 5u);
    // Held back a scan, a scan reaches the survey once the next is read:
    // the pass reads what reads() says, every column.
    const std::vector<double> want =
        ahead ? std::vector<double>{10, 30, 20, 40, 0} : std::vector<double>{10, 30, nan, 40, nan};
    for (std::size_t i = 0; i < want.size(); ++i) {
      if (std::isnan(want[i]))
        EXPECT_TRUE(std::isnan(s->y[i])) << ahead << " " << i;
      else
        EXPECT_EQ(s->y[i], want[i]) << ahead << " " << i;
    }
    EXPECT_EQ(rows.values.size(), 5u);
    EXPECT_EQ(rows.values[2][1], 20.0);  // the writing pass reads everything
  }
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

// Records what the pipeline shows it of each scan: the scans ahead, their
// values, and whether the cast ends with them; fails on arrival of `bad`.
class Looks final : public Stage {
 public:
  explicit Looks(std::size_t ahead, double bad = -1.0) : ahead_(ahead), bad_(bad) {}
  void configure(Context &) override {}
  std::size_t lookahead() const override { return ahead_; }
  bool arrive(Scan &scan, Context &ctx) override {
    arrived.push_back(scan.v[0]);
    if (scan.v[0] == bad_) ctx.fail(Error{scan.line, "x", "bad"});
    return scan.v[0] != bad_;
  }
  bool process(Scan &scan, const Window &ahead, Context &) override {
    std::vector<double> seen{scan.v[0]};
    for (std::size_t j = 1; j <= ahead.size(); ++j) seen.push_back(ahead[j].v[0]);
    windows.push_back(seen);
    finals.push_back(ahead.final());
    return true;
  }
  std::vector<double> arrived;
  std::vector<std::vector<double>> windows;
  std::vector<bool> finals;

 private:
  std::size_t ahead_;
  double bad_;
};

// Drops the scans of odd value.
class DropOdd final : public Stage {
 public:
  void configure(Context &) override {}
  bool process(Scan &scan, const Window &, Context &) override {
    return static_cast<long>(scan.v[0]) % 2 == 0;
  }
};

TEST(Pipeline, AStageSeesTheLookAheadItDeclaredAndNoDroppedScan) {
  Fixture r({0, 1, 2, 3, 4, 6, 7, 8, 10});
  Pipeline p;
  p.add(std::make_unique<DropOdd>());
  auto looks = std::make_unique<Looks>(2);
  Looks *l = looks.get();
  p.add(std::move(looks));
  p.add(std::make_unique<PlusNext>());
  p.run(r.source, r.rows, *r.ctx);
  ASSERT_FALSE(r.ctx->error);
  EXPECT_EQ(l->arrived, (std::vector<double>{0, 2, 4, 6, 8, 10}));
  EXPECT_EQ(l->windows, (std::vector<std::vector<double>>{
                            {0, 2, 4}, {2, 4, 6}, {4, 6, 8}, {6, 8, 10}, {8, 10}, {10}}));
  // The last two see the end of the cast coming: no scan after theirs.
  EXPECT_EQ(l->finals, (std::vector<bool>{false, false, false, false, true, true}));
  EXPECT_EQ(r.rows.index, (std::vector<long>{0, 2, 4, 5, 7, 8}));
  ASSERT_EQ(r.rows.values.size(), 6u);
  EXPECT_EQ(r.rows.values[0][1], 2.0);  // 0 + the next kept, 2
  EXPECT_EQ(r.rows.values[4][1], 18.0);
}

// Behind a stage with a look-ahead, a stage works on the scans in the ring:
// the scans it drops leave it while those older than them wait for the
// stages after it, and a failure there ends the cast before the failing
// scan, as at the head of the chain.
TEST(Pipeline, InTheRingDroppedScansLeaveAndAFailureEndsTheCast) {
  {
    Fixture r({0, 1, 2, 3, 4, 6, 7, 8, 10});
    Pipeline p;
    p.add(std::make_unique<PlusNext>());
    p.add(std::make_unique<DropOdd>());
    auto looks = std::make_unique<Looks>(2);
    Looks *l = looks.get();
    p.add(std::move(looks));
    p.run(r.source, r.rows, *r.ctx);
    ASSERT_FALSE(r.ctx->error);
    EXPECT_EQ(l->windows, (std::vector<std::vector<double>>{
                              {0, 2, 4}, {2, 4, 6}, {4, 6, 8}, {6, 8, 10}, {8, 10}, {10}}));
    EXPECT_EQ(r.rows.index, (std::vector<long>{0, 2, 4, 5, 7, 8}));
    ASSERT_EQ(r.rows.values.size(), 6u);
    EXPECT_EQ(r.rows.values[1][1], 5.0);  // 2 + the next read, 3 (dropped after)
  }
  {
    Fixture r({1, 2, 3, 4, 5});
    Pipeline p;
    p.add(std::make_unique<PlusNext>());
    p.add(std::make_unique<FailAt>(4.0));
    p.run(r.source, r.rows, *r.ctx);
    ASSERT_TRUE(r.ctx->error);
    EXPECT_EQ(r.ctx->error->line, 4);
    EXPECT_TRUE(r.rows.aborted);
    EXPECT_EQ(r.rows.index, (std::vector<long>{0, 1, 2}));
  }
}

// A stage that fails on a scan as it reaches it ends the cast before that
// scan: the scans it holds before it go on as the end of the cast.
TEST(Pipeline, AFailureOnArrivalEndsTheCastBeforeThatScan) {
  Fixture r({1, 2, 3, 4, 5, 6});
  Pipeline p;
  auto looks = std::make_unique<Looks>(3, 5.0);
  Looks *l = looks.get();
  p.add(std::move(looks));
  p.add(std::make_unique<PlusNext>());
  p.run(r.source, r.rows, *r.ctx);
  ASSERT_TRUE(r.ctx->error);
  EXPECT_EQ(r.ctx->error->line, 5);
  EXPECT_EQ(l->arrived, (std::vector<double>{1, 2, 3, 4, 5}));
  EXPECT_EQ(l->windows, (std::vector<std::vector<double>>{{1, 2, 3, 4}, {2, 3, 4}, {3, 4}, {4}}));
  EXPECT_EQ(r.rows.index, (std::vector<long>{0, 1, 2, 3}));
  EXPECT_TRUE(r.rows.aborted);
  EXPECT_TRUE(std::isnan(r.rows.values[3][1]));
}

// Holds every scan and makes the rows of the cast at its finish: one for
// each scan held, its value ten times, counting the rows it has made.
class Collects final : public Stage {
 public:
  void configure(Context &) override {}
  bool process(Scan &scan, const Window &, Context &) override {
    held_.push_back(scan.v[0]);
    return false;
  }
  void finish(Context &ctx, Emit &emit) override {
    for (const double x : held_) {
      Scan *row = ctx.pool.get();
      row->v[0] = 10.0 * x;
      ++made;
      emit(row);
    }
  }
  long made = 0;

 private:
  std::vector<double> held_;
};

// Records, for each scan, how many rows the stage before it had made.
class Counts final : public Stage {
 public:
  explicit Counts(const Collects &before) : before_(before) {}
  void configure(Context &) override {}
  bool process(Scan &, const Window &, Context &) override {
    seen.push_back(before_.made);
    return true;
  }
  std::vector<long> seen;

 private:
  const Collects &before_;
};

// A row a stage makes at its finish goes on through the stages after it
// as it is made, not once the stage is done.
TEST(Pipeline, ARowMadeAtTheFinishGoesOnAtOnce) {
  Fixture r({1, 2, 3});
  Pipeline p;
  auto collects = std::make_unique<Collects>();
  auto counts = std::make_unique<Counts>(*collects);
  Counts *c = counts.get();
  p.add(std::move(collects));
  p.add(std::move(counts));
  p.run(r.source, r.rows, *r.ctx);
  ASSERT_FALSE(r.ctx->error);
  EXPECT_EQ(c->seen, (std::vector<long>{1, 2, 3}));
  ASSERT_EQ(r.rows.values.size(), 3u);
  EXPECT_EQ(r.rows.values[2][0], 30.0);
}

}  // namespace
