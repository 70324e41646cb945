// Units a test declares in its own source, outside the cast layer, to show
// that a step and a derived column are each a declaration and one line of
// registration: the test suite's seawater_test_units program (the command
// with them) and its Python module _cast_test_units register them before
// anything runs.
#ifndef SEAWATER_TESTS_UNITS_TEST_UNITS_HPP
#define SEAWATER_TESTS_UNITS_TEST_UNITS_HPP

// Adds the test's step and derived columns to the registries.
void register_test_units();

#endif
