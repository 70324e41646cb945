// seawater_test_units: the seawater command with the test's own units.
#include "command.hpp"
#include "test_units.hpp"

int main(int argc, char **argv) {
  register_test_units();
  return seawater::tool::run(argc, argv);
}
