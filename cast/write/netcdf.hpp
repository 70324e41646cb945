// NetCDF out (netCDF-4, classic model): a cast as a CF-1.8 profile, and a
// cruise as one file of profiles, written by the netCDF-C library on the
// path the output was opened on. See cf.hpp for what the file holds.
#ifndef SEAWATER_CAST_WRITE_NETCDF_HPP
#define SEAWATER_CAST_WRITE_NETCDF_HPP

#include <memory>
#include <string>
#include <vector>

#include "cruise.hpp"
#include "writer.hpp"

namespace seawater::cast {

std::unique_ptr<Sink> netcdf_writer(Target &target, const Settings &settings);

// Binned casts (--bin) in the orthogonal multidimensional representation,
// (profile, bin_pressure) on the union of the bin centres; casts of scans in
// a contiguous ragged array along obs, with each profile's rowSize.
std::unique_ptr<CruiseWriter> netcdf_cruise(Target &target, const Settings &settings,
                                            const std::vector<std::string> &casts);

// The format, when this build has netCDF-C; else write/formats.cpp's, which
// says so.
const OutputFormat &netcdf_output();

}  // namespace seawater::cast

#endif
