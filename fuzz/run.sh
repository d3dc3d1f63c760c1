#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer and runs each for a while, one at a time.
#   fuzz/run.sh [SECONDS_PER_TARGET] [TARGET...]
# The committed seeds in fuzz/corpus/<target>/ are read; what a run discovers is kept in
# fuzz/build/corpus/<target>/ and crash artefacts in fuzz/build/artifacts/, neither committed.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(config_file key_text key_der reply url_proxy value_text)

needed=()
command -v clang++-14 >/dev/null || needed+=(clang-14)
compgen -G '/usr/lib/llvm-14/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a' >/dev/null || needed+=(libclang-rt-14-dev)
for package in cmake libssl-dev libutf8proc-dev libtomlplusplus-dev nlohmann-json3-dev; do
  dpkg -s "$package" >/dev/null 2>&1 || needed+=("$package")
done
if [ ${#needed[@]} -gt 0 ]; then
  apt-get update
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${needed[@]}"
fi

build="$here/build"
cmake -S "$here" -B "$build" -DCMAKE_CXX_COMPILER=clang++-14 >/dev/null
targets_to_build=()
for target in "${targets[@]}"; do targets_to_build+=("${target}_fuzz"); done
cmake --build "$build" -j"${JOBS:-2}" --target "${targets_to_build[@]}"

mkdir -p "$build/artifacts"
status=0
for target in "${targets[@]}"; do
  mkdir -p "$build/corpus/$target"
  echo "== $target for ${seconds}s"
  # A failure of one target is reported at the end; the others still run.
  "$build/${target}_fuzz" "$build/corpus/$target" "$here/corpus/$target" \
    -max_total_time="$seconds" -timeout=2 -rss_limit_mb=2048 -max_len=8192 -print_final_stats=1 \
    -artifact_prefix="$build/artifacts/${target}-" 2>"$build/$target.log" || status=1
  grep -E '^#[0-9]+.*(DONE|INITED)|stat::number_of_executed_units|stat::average_exec_per_sec|ERROR|SUMMARY' \
    "$build/$target.log" || true
done
exit $status
