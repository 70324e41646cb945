// A problem with an input, and where it is.
#ifndef SEAWATER_CAST_ERROR_HPP
#define SEAWATER_CAST_ERROR_HPP

#include <string>

namespace seawater::cast {

// 1-based line (0 for none), the column's name (empty for none), and why.
struct Error {
  long line = 0;
  std::string column;
  std::string message;
};

// "NAME: line L, column C: message", as far as the error says where.
inline std::string format_error(const std::string &input_name, const Error &error) {
  std::string out = input_name;
  if (error.line > 0) out += ": line " + std::to_string(error.line);
  if (!error.column.empty()) out += (error.line > 0 ? ", column " : ": column ") + error.column;
  return out + ": " + error.message;
}

}  // namespace seawater::cast

#endif
