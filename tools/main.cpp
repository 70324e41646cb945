// seawater: the command line (command.cpp).
#include "command.hpp"

int main(int argc, char **argv) { return seawater::tool::run(argc, argv); }
