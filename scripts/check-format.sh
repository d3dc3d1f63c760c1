#!/usr/bin/env bash
# Fails when a C++ file differs from what clang-format (Debian's, with .clang-format) makes of it.
# `bash scripts/check-format.sh --fix` rewrites the files instead.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.hpp')
if [ "${1:-}" = "--fix" ]; then
  clang-format -i "${files[@]}"
  exit 0
fi
if ! clang-format --dry-run --Werror "${files[@]}"; then
  echo "Unformatted C++ above; run: bash scripts/check-format.sh --fix" >&2
  exit 1
fi
