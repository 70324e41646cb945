#!/bin/sh
# Static checks: formatting, clang-tidy and cppcheck on the library and the
# tool. Needs the compile commands of the test build (build/test).
set -eu
cd "$(dirname "$0")/.."

echo "-- clang-format"
files=$(git ls-files '*.c' '*.h' '*.cpp' '*.hpp' 2>/dev/null || find include src tools tests bench fuzz python -name '*.[ch]pp' -o -name '*.[ch]')
# shellcheck disable=SC2086
clang-format --dry-run --Werror $files

echo "-- clang-tidy"
# One file a process, on every core.
ls src/exports.cpp cast/*.cpp tools/*.cpp |
  xargs -P "$(nproc)" -n 1 clang-tidy --quiet -p build/test

echo "-- cppcheck"
cppcheck --quiet --enable=warning,performance,portability,style --std=c++17 --language=c++ \
  --error-exitcode=1 --inline-suppr --suppress=missingIncludeSystem -I include -I src -I cast -I tools src cast tools
echo "static checks clean"
