// Several casts into one file (a cruise in one NetCDF file): a writer for
// each cast's run, in order, then the file. A cast's rows are written or
// kept as its run goes; nothing is in place until finish() has succeeded.
#ifndef SEAWATER_CAST_WRITE_CRUISE_HPP
#define SEAWATER_CAST_WRITE_CRUISE_HPP

#include <cstddef>

#include "writer.hpp"

namespace seawater::cast {

class CruiseWriter {
 public:
  virtual ~CruiseWriter() = default;
  CruiseWriter() = default;
  CruiseWriter(const CruiseWriter &) = delete;
  CruiseWriter &operator=(const CruiseWriter &) = delete;

  // The writer of cast i's run, i from 0 in the order the casts were named;
  // each run once.
  virtual Sink &cast(std::size_t i) = 0;
  // After the last cast's run: writes what is left and closes the file; 0
  // or the errno of the failure.
  virtual int finish() = 0;
};

}  // namespace seawater::cast

#endif
