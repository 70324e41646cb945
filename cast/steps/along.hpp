// The stage of the quantities along the cast (the geopotential anomaly and
// N^2), over the scans or the bins that reach it, one row of look-ahead.
#ifndef SEAWATER_CAST_STEPS_ALONG_HPP
#define SEAWATER_CAST_STEPS_ALONG_HPP

#include <memory>
#include <optional>

#include "along_cast.hpp"
#include "derived.hpp"
#include "inputs.hpp"
#include "pipeline.hpp"

namespace seawater::cast {

class AlongStage final : public Stage {
 public:
  AlongStage(std::shared_ptr<const InputColumns> in, std::shared_ptr<const DerivedColumns> derived)
      : in_(std::move(in)), derived_(std::move(derived)) {}
  void configure(Context & /*ctx*/) override {}
  void begin(Context & /*ctx*/) override;
  void push(Scan *scan, Context &ctx, Next &next) override;
  void finish(Context &ctx, Next &next) override;
  std::size_t lookahead() const override { return 1; }

 private:
  void emit(const AlongValues &v, Next &next);

  std::shared_ptr<const InputColumns> in_;
  std::shared_ptr<const DerivedColumns> derived_;
  std::optional<AlongCast> along_;
  Scan *waiting_ = nullptr;  // the row whose successor has not come yet
};

}  // namespace seawater::cast

#endif
