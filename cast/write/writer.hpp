// Writers of a run's rows, one per output format, behind the column schema.
#ifndef SEAWATER_CAST_WRITE_WRITER_HPP
#define SEAWATER_CAST_WRITE_WRITER_HPP

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pipeline.hpp"

namespace seawater::cast {

class Writer {
 public:
  virtual ~Writer() = default;
  Writer() = default;
  Writer(const Writer &) = delete;
  Writer &operator=(const Writer &) = delete;

  // Before the first row of the pass that writes.
  virtual void begin(const Context &ctx) = 0;
  virtual void row(const Scan &scan, const Context &ctx) = 0;
  // After the last row, or after an error (ctx.aborted). Flushes.
  virtual void end(const Context &ctx) = 0;

  // The errno of the first write that failed; 0 while none has.
  int error() const { return errno_; }
  long rows() const { return rows_; }

 protected:
  int errno_ = 0;
  long rows_ = 0;
};

// Where a writer writes: a stream, and the path it was opened on (empty for
// standard output), for a writer that must write by name.
struct Target {
  std::FILE *file = nullptr;
  std::string path;
};

struct OutputFormat {
  const char *name;
  const char *extension;  // of its files, with the dot
  std::unique_ptr<Writer> (*make)(Target &target, const Settings &settings);
};

// Every output format.
const std::vector<OutputFormat> &output_formats();
// The format a file name's extension says; the one named `otherwise` for
// none.
const OutputFormat &output_format_for(std::string_view path, std::string_view otherwise);

}  // namespace seawater::cast

#endif
