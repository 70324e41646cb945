// Texts the processing steps share: their parameters in the forms the
// vendor's header lines use, and their messages.
#ifndef SEAWATER_CAST_STEPS_STEP_TEXT_HPP
#define SEAWATER_CAST_STEPS_STEP_TEXT_HPP

#include <cstddef>
#include <string>

#include "error.hpp"
#include "pipeline.hpp"

namespace seawater::cast {

// The shortest text that reads back as v, with a point: "2.0", "20.0", "2.25".
std::string decimal_text(double v);
// %.3e with a three-digit exponent, right-aligned in 11: " 0.000e+000".
std::string exponent_text(double v);
// "the columns are a, b, c" (the input's).
std::string column_list(const Context &ctx);
// An error for a field of column c that is not a number.
Error not_a_number(const Scan &scan, std::size_t c, const Context &ctx, const char *step);

}  // namespace seawater::cast

#endif
