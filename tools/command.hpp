// The seawater command, as a function of its arguments: main.cpp's, and a
// test's program that first adds units of its own to the cast layer's
// registries (add_step, add_derived_column).
#ifndef SEAWATER_TOOLS_COMMAND_HPP
#define SEAWATER_TOOLS_COMMAND_HPP

namespace seawater::tool {

// The exit status: 0, 1 (output) or 2 (usage or input).
int run(int argc, char **argv);

}  // namespace seawater::tool

#endif
