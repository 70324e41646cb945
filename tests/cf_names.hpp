// The CF standard names the NetCDF writer gives, each an entry of the CF
// standard-name table, version 83 (the version the CF checker's tables in
// ../shared have; a test holds this list against that table where it is
// there). A name the writer gives that is not here is not known to be in
// the table.
#ifndef SEAWATER_TESTS_CF_NAMES_HPP
#define SEAWATER_TESTS_CF_NAMES_HPP

#include <set>
#include <string>

namespace cf_names {

constexpr int kTableVersion = 83;

inline const std::set<std::string> &standard_names() {
  static const std::set<std::string> names = {
      "depth",
      "latitude",
      "longitude",
      "sea_water_density",
      "sea_water_electrical_conductivity",
      "sea_water_potential_temperature",
      "sea_water_practical_salinity",
      "sea_water_pressure",
      "sea_water_sigma_t",
      "sea_water_sigma_theta",
      "sea_water_temperature",
      "speed_of_sound_in_sea_water",
      "square_of_brunt_vaisala_frequency_in_sea_water",
      "time",
  };
  return names;
}

}  // namespace cf_names

#endif
