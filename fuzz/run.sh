#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer and runs them one at a time.
#   fuzz/run.sh [SECONDS | --runs N] [TARGET...]
# Each target runs for SECONDS (default 60) or to N executions; with no TARGET, every
# <target>_fuzz.cpp here runs. The committed seeds in fuzz/corpus/<target>/ are read; what a
# run discovers is kept in fuzz/build/corpus/<target>/ and crash artefacts in
# fuzz/build/artifacts/, neither committed. The run ends with a table of executions, rate
# and coverage per target, in the form fuzz/README.md records.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
limit=(-max_total_time=60)
case "${1:-}" in
  --runs) limit=(-runs="${2:?--runs needs a number}"); shift 2 ;;
  --runs=*) limit=(-runs="${1#--runs=}"); shift ;;
  ''|*[!0-9]*) ;;
  *) limit=(-max_total_time="$1"); shift ;;
esac
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for source in "$here"/*_fuzz.cpp; do
    name=$(basename "$source" _fuzz.cpp)
    targets+=("$name")
  done
fi

needed=()
command -v clang++-19 >/dev/null || needed+=(clang-19)
compgen -G '/usr/lib/llvm-19/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a' >/dev/null || needed+=(libclang-rt-19-dev)
for package in cmake libssl-dev libutf8proc-dev libtomlplusplus-dev nlohmann-json3-dev libcli11-dev libboost-dev; do
  dpkg -s "$package" >/dev/null 2>&1 || needed+=("$package")
done
if [ ${#needed[@]} -gt 0 ]; then
  apt-get update
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${needed[@]}"
fi

build="$here/build"
cmake -S "$here" -B "$build" -DCMAKE_CXX_COMPILER=clang++-19 >/dev/null
targets_to_build=()
for target in "${targets[@]}"; do targets_to_build+=("${target}_fuzz"); done
cmake --build "$build" -j"${JOBS:-2}" --target "${targets_to_build[@]}"

# The value of `name: value` in the run's last status line (DONE, or the last before a crash).
stat_of() { grep -E '^#[0-9]+.* cov: ' "$2" | tail -n 1 | grep -oE "$1: [0-9]+" | grep -oE '[0-9]+' || echo '?'; }

# Inputs up to 8 KiB, except argument vectors: a word costs the parser the same work wherever
# it stands, so past about a hundred words a longer vector only repeats what a shorter one
# reaches, at a fraction of the rate. (The parse of 100,000 words stays linear, see README.)
max_len_of() { case "$1" in command_line) echo 1024 ;; *) echo 8192 ;; esac; }

mkdir -p "$build/artifacts"
status=0
summary=()
for target in "${targets[@]}"; do
  mkdir -p "$build/corpus/$target"
  echo "== $target (${limit[*]})"
  # A failure of one target is reported at the end; the others still run.
  outcome=ok
  started=$SECONDS
  # A target may come with a dictionary of its input's tokens.
  dict=()
  [ -f "$here/$target.dict" ] && dict=(-dict="$here/$target.dict")
  "$build/${target}_fuzz" "$build/corpus/$target" "$here/corpus/$target" \
    "${limit[@]}" "${dict[@]}" -timeout=2 -rss_limit_mb=2048 -max_len="$(max_len_of "$target")" -print_final_stats=1 \
    -artifact_prefix="$build/artifacts/${target}-" 2>"$build/$target.log" || { status=1; outcome=FAILED; }
  grep -E 'ERROR|SUMMARY|^artifact_prefix|Test unit written' "$build/$target.log" || true
  executions=$(grep -oE 'stat::number_of_executed_units:[[:space:]]*[0-9]+' "$build/$target.log" | grep -oE '[0-9]+$' || echo '?')
  rate=$(grep -oE 'stat::average_exec_per_sec:[[:space:]]*[0-9]+' "$build/$target.log" | grep -oE '[0-9]+$' || echo '?')
  summary+=("| $target | $executions | $rate | $(stat_of cov "$build/$target.log") | $(stat_of ft "$build/$target.log") | $((SECONDS - started)) s | $outcome |")
done

echo
echo "| target | executions | exec/s | coverage (edges) | features | time | outcome |"
echo "| --- | ---: | ---: | ---: | ---: | ---: | --- |"
printf '%s\n' "${summary[@]}"
exit $status
