// Split as the vendor's program makes it: the downcast is the scans from
// the first to imax inclusive, the upcast the scans after it, imax being
// the first scan at the greatest pressure. With flagged scans excluded (the
// default), imax is sought among the unflagged scans only, but flagged
// scans stay in either part with their flag. Rows are copied unchanged; no
// loop of the instrument is removed (that is Loop Edit's work).
#ifndef SEAWATER_CAST_STEPS_SPLIT_HPP
#define SEAWATER_CAST_STEPS_SPLIT_HPP

#include <memory>
#include <string>
#include <vector>

#include "bins.hpp"
#include "inputs.hpp"
#include "options.hpp"
#include "pipeline.hpp"

namespace seawater::cast {

class SplitStage final : public Stage {
 public:
  SplitStage(Part part, std::shared_ptr<const InputColumns> in) : part_(part), in_(std::move(in)) {}
  void configure(Context &ctx) override;
  bool surveys() const override { return true; }
  void survey(const Scan &scan, Context &ctx) override;
  void begin(Context & /*ctx*/) override { kept_ = left_ = 0; }
  bool process(Scan &scan, const Window &ahead, Context &ctx) override;

  // The line for the user on where the cast was split.
  std::vector<std::string> notes() const;

 private:
  Part part_;
  std::shared_ptr<const InputColumns> in_;
  ScanRule rule_;
  bool include_flagged_ = false;
  Deepest deepest_;
  long kept_ = 0, left_ = 0;
};

}  // namespace seawater::cast

#endif
