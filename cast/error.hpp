// A problem with an input, and where it is.
#ifndef SEAWATER_CAST_ERROR_HPP
#define SEAWATER_CAST_ERROR_HPP

#include <string>
#include <utility>

namespace seawater::cast {

// 1-based line (0 for none), the column's name (empty for none), and why;
// the file, when it is another than the input (a calibration file).
struct Error {
  Error() = default;
  Error(long at, std::string name, std::string why, std::string other = {})
      : line(at), column(std::move(name)), message(std::move(why)), file(std::move(other)) {}

  long line = 0;
  std::string column;
  std::string message;
  std::string file;
};

// "NAME: line L, column C: message", as far as the error says where; NAME
// the error's file, else the input's.
inline std::string format_error(const std::string &input_name, const Error &error) {
  std::string out = error.file.empty() ? input_name : error.file;
  if (error.line > 0) out += ": line " + std::to_string(error.line);
  if (!error.column.empty()) out += (error.line > 0 ? ", column " : ": column ") + error.column;
  return out + ": " + error.message;
}

}  // namespace seawater::cast

#endif
