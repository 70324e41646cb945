// The run's clock: one instant for every date a run writes, the vendor's
// module lines in local time (as the vendor's modules write them) and the
// NetCDF history in UTC. SOURCE_DATE_EPOCH, when set, is that instant, so
// that a run's files can be made again byte for byte.
#ifndef SEAWATER_CAST_CLOCK_HPP
#define SEAWATER_CAST_CLOCK_HPP

#include <ctime>
#include <optional>
#include <string>

namespace seawater::cast {

// The latest SOURCE_DATE_EPOCH taken: the last second of 9999, the last
// year the dates' four digits hold.
constexpr long long latest_epoch = 253402300799LL;

// The instant of a run: SOURCE_DATE_EPOCH's, else now. A SOURCE_DATE_EPOCH
// that is not a plain number of seconds since 1970 in [0, latest_epoch] is
// refused: the result is why, naming it.
std::optional<std::string> read_clock(std::time_t &now);

// "Jan 02 1970 00:00:00": the vendor's date, in the local time zone as it
// stands now (TZ read again).
std::string local_date(std::time_t t);
// "1970-01-02T00:00:00Z".
std::string utc_stamp(std::time_t t);

}  // namespace seawater::cast

#endif
