#include "clock.hpp"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <ctime>
#include <mutex>

#include "text.hpp"

namespace seawater::cast {

std::optional<std::string> read_clock(std::time_t &now) {
  const char *epoch = std::getenv("SOURCE_DATE_EPOCH");  // NOLINT(concurrency-mt-unsafe)
  if (epoch == nullptr) {
    now = std::time(nullptr);
    return std::nullopt;
  }
  const std::string_view t = epoch;
  // Digits alone (leading zeros too); beyond a long long's range, none.
  long long seconds = -1;
  if (!t.empty() && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
      std::from_chars(t.data(), t.data() + t.size(), seconds).ec != std::errc{})
    seconds = -1;
  if (seconds < 0 || seconds > latest_epoch)
    return "SOURCE_DATE_EPOCH: \"" + printable(t) +
           "\" is not a number of seconds since 1970-01-01 00:00:00 UTC (0 to " +
           std::to_string(latest_epoch) + ")";
  now = static_cast<std::time_t>(seconds);
  return std::nullopt;
}

std::string local_date(std::time_t t) {
  // localtime_r need not read TZ again: a zone changed since the first
  // call would be ignored. The C library guards its zone with a lock of
  // its own, which the thread sanitizer cannot see: one lock of ours around
  // both, for the casts of a cruise that start at once.
  std::tm local{};
  {
    static std::mutex zone;
    const std::lock_guard<std::mutex> hold(zone);
    ::tzset();
    ::localtime_r(&t, &local);
  }
  char date[64];
  std::strftime(date, sizeof date, "%b %d %Y %H:%M:%S", &local);
  return date;
}

std::string utc_stamp(std::time_t t) {
  std::tm tm{};
  ::gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

}  // namespace seawater::cast
