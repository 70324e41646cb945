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
  bool process(Scan &scan, const Window &ahead, Context &ctx) override;
  // N^2 at a row needs the row after it.
  std::size_t lookahead() const override { return 1; }

 private:
  Point point(const Scan &scan) const;

  std::shared_ptr<const InputColumns> in_;
  std::shared_ptr<const DerivedColumns> derived_;
  std::optional<AlongCast> along_;
  bool first_ = true;  // no row in yet
};

}  // namespace seawater::cast

#endif
