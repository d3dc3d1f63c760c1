#!/usr/bin/env bash
# Whole-process runs of admin-cli side by side with their anchors, then the microbenchmarks.
# Anchors: `curl` making the same POST (same body, same headers' worth) to the same local peer,
# and `/bin/true` for bare process start-up. Figures are relative: read the ratios.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/bootstrap.sh
missing=()
for p in hyperfine curl libbenchmark-dev; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  [ "$(id -u)" -eq 0 ] || { echo "Run as root: apt-get install -y ${missing[*]}" >&2; exit 1; }
  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
fi

cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DADMIN_CLI_TESTS=OFF -DADMIN_CLI_BENCH=ON >/dev/null
cmake --build build-bench -j"$(nproc)" >/dev/null

work=$(mktemp -d)
peer_pid=""
cleanup() { [ -n "$peer_pid" ] && kill "$peer_pid" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
/usr/bin/python3 bench/responder.py >"$work/url" &
peer_pid=$!
for _ in $(seq 50); do [ -s "$work/url" ] && break; sleep 0.1; done
url=$(head -n 1 "$work/url")
printf 'url = "%s"\nkey_file = "admin.key"\n' "$url" >"$work/client.toml"
cli="build-bench/admin-cli --config $work/client.toml"
$cli test >/dev/null  # creates the key once, outside the measurement

body='{"jsonrpc":"2.0","id":1,"method":"admin.test","params":{}}'
hyperfine --warmup 20 --runs "${RUNS:-300}" -N \
  "build-bench/admin-cli version" \
  "/bin/true" \
  "$cli test" \
  "curl -s -o /dev/null -X POST -H content-type:application/json -H accept:application/json -d $body $url/.holvane/rpc.admin"

build-bench/bench/micro_bench --benchmark_min_time=0.2
