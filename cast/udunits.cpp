#include "udunits.hpp"

#include <string>

#ifdef SEAWATER_HAVE_UDUNITS
#include <udunits2.h>

#include <mutex>
#endif

namespace seawater::cast {

#ifdef SEAWATER_HAVE_UDUNITS

namespace {

// The units database, read once, on the first unit asked about, and freed
// at exit.
struct Database {
  Database() {
    // What fails is said by our caller, not printed by the library.
    ut_set_error_message_handler(ut_ignore);
    system = ut_read_xml(nullptr);
  }
  ~Database() { ut_free_system(system); }
  Database(const Database &) = delete;
  Database &operator=(const Database &) = delete;
  ut_system *system = nullptr;
};

}  // namespace

bool udunits_parses(std::string_view text) {
  const std::string unit(text);
  if (unit.empty()) return false;
  // The library keeps global state unguarded: casts reduced at once
  // (--jobs) take turns.
  static std::mutex lock;
  const std::lock_guard<std::mutex> hold(lock);
  static const Database database;
  if (database.system == nullptr) return false;
  ut_unit *const parsed = ut_parse(database.system, unit.c_str(), UT_UTF8);
  if (parsed == nullptr) return false;
  ut_free(parsed);
  return true;
}

#else

bool udunits_parses(std::string_view /*text*/) { return false; }

#endif

}  // namespace seawater::cast
