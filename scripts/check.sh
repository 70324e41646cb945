#!/bin/sh
# Builds and runs every test suite. Assumes scripts/deps.sh test has run.
set -eu
cd "$(dirname "$0")/.."
cmake --workflow --preset test
