#include "udunits.hpp"

#include <string>

#ifdef SEAWATER_HAVE_UDUNITS
#include <udunits2.h>

#include <mutex>
#endif

namespace seawater::cast {

#ifdef SEAWATER_HAVE_UDUNITS

bool udunits_parses(std::string_view text) {
  // The library keeps global state unguarded: casts reduced at once
  // (--jobs) take turns. Its database is read once, on the first unit
  // asked about, and kept.
  static std::mutex lock;
  const std::lock_guard<std::mutex> hold(lock);
  static ut_system *const system = [] {
    // What fails is said by our caller, not printed by the library.
    ut_set_error_message_handler(ut_ignore);
    return ut_read_xml(nullptr);
  }();
  const std::string unit(text);
  if (system == nullptr || unit.empty()) return false;
  ut_unit *const parsed = ut_parse(system, unit.c_str(), UT_UTF8);
  if (parsed == nullptr) return false;
  ut_free(parsed);
  return true;
}

#else

bool udunits_parses(std::string_view /*text*/) { return false; }

#endif

}  // namespace seawater::cast
