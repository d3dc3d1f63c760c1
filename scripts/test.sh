#!/usr/bin/env bash
# Sets up a fresh machine, builds, and runs every test (unit and black-box) through CTest twice:
# on the optimised build in build/, then on a Debug build with AddressSanitizer and
# UndefinedBehaviorSanitizer in build-asan/, whose black-box tests run its sanitized binary.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/bootstrap.sh
bash scripts/check-format.sh
werror=OFF
[ "${CI:-}" = "true" ] && werror=ON
jobs=$(nproc)
# A compiler cache, where the machine has one, makes a rebuild of unchanged sources free.
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

# build_and_test DIR CMAKE_ARGUMENTS...
build_and_test() {
  local dir=$1
  shift
  cmake -S . -B "$dir" "${launcher[@]}" -DADMIN_CLI_WERROR="$werror" "$@" >/dev/null
  cmake --build "$dir" -j"$jobs"
  ctest --test-dir "$dir" --output-on-failure -j"$jobs"
}

build_and_test build -DCMAKE_BUILD_TYPE=RelWithDebInfo

# A finding ends the process that met it with a report on standard error, so the test that
# ran it fails; a leak counts as a finding.
export ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1
export UBSAN_OPTIONS=print_stacktrace=1
build_and_test build-asan -DCMAKE_BUILD_TYPE=Debug -DADMIN_CLI_SANITIZE=ON
