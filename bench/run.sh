#!/usr/bin/env bash
# Whole-process runs of admin-cli side by side with their anchors, then the microbenchmarks.
# Anchors: `curl` making the same POST (same body, same headers' worth) to the same local peer,
# `/bin/true` for bare process start-up, and for large user lists `curl | jq` printing the same
# columns (or the result) from the same reply. Figures are relative: read the ratios.
#   SIZES="10000 100000 1000000"  user list sizes to time (default)
#   RUNS=300                      runs of the start-up comparisons
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/bootstrap.sh
missing=()
for p in hyperfine curl jq libbenchmark-dev; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  [ "$(id -u)" -eq 0 ] || { echo "Run as root: apt-get install -y ${missing[*]}" >&2; exit 1; }
  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
fi

cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DADMIN_CLI_TESTS=OFF -DADMIN_CLI_BENCH=ON >/dev/null
cmake --build build-bench -j"$(nproc)" >/dev/null

sizes=${SIZES:-"10000 100000 1000000"}
work=$(mktemp -d)
peer_pid=""
cleanup() { [ -n "$peer_pid" ] && kill "$peer_pid" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
# shellcheck disable=SC2086  # one argument per size
/usr/bin/python3 bench/responder.py $sizes >"$work/url" &
peer_pid=$!
for _ in $(seq 600); do [ -s "$work/url" ] && break; sleep 0.1; done
url=$(head -n 1 "$work/url")
printf 'url = "%s"\nkey_file = "admin.key"\n' "$url" >"$work/client.toml"
cli="build-bench/admin-cli --config $work/client.toml"
$cli test >/dev/null  # creates the key once, outside the measurement

body='{"jsonrpc":"2.0","id":1,"method":"admin.test","params":{}}'
post="curl -s -X POST -H content-type:application/json -H accept:application/json"
hyperfine --warmup 20 --runs "${RUNS:-300}" -N --export-json "$work/startup.json" \
  "build-bench/admin-cli version" \
  "/bin/true" \
  "$cli test" \
  "$post -o /dev/null -d $body $url/.holvane/rpc.admin"

# Large user lists: the table against jq printing the same columns as tab-separated text, and
# --json against jq printing the result. Each list has its own base URL on the same peer.
columns='.result[] | [.login, (if .active != 0 then "Y" else "" end), .kind, (.groups | join(",")),
  (.created / 1e9 | floor | todate), (.last_login / 1e9 | floor | todate)] | @tsv'
list_body='{"jsonrpc":"2.0","id":1,"method":"admin.user.list","params":null}'
for n in $sizes; do
  printf 'url = "%s/users/%s"\nkey_file = "admin.key"\n' "$url" "$n" >"$work/client-$n.toml"
  list_cli="build-bench/admin-cli --config $work/client-$n.toml"
  fetch="$post -d '$list_body' $url/users/$n/.holvane/rpc.admin"
  runs=$(( n >= 1000000 ? 2 : (n >= 100000 ? 5 : 10) ))
  hyperfine --warmup 1 --runs "$runs" --export-json "$work/list-$n.json" \
    "$list_cli user list" \
    "$fetch | jq -r '$columns'" \
    "$list_cli -j user list" \
    "$fetch | jq .result"
  # Peak resident memory of one run of each (for a pipeline: its largest process).
  for form in "" "-j"; do
    /usr/bin/time -f "%M" -o "$work/rss-$n$form" $list_cli $form user list >/dev/null
  done
  /usr/bin/time -f "%M" -o "$work/rss-$n-jq" sh -c "$fetch | jq -r '$columns' >/dev/null"
  /usr/bin/time -f "%M" -o "$work/rss-$n-jq-j" sh -c "$fetch | jq .result >/dev/null"
done

/usr/bin/python3 - "$work" $sizes <<'PY'
import json, sys
work, sizes = sys.argv[1], [int(s) for s in sys.argv[2:]]
def cpu(result): return result["user"] + result["system"]
startup = json.load(open(f"{work}/startup.json"))["results"]
base = cpu(startup[2])  # admin-cli test: the fixed cost of a run
print(f"\nadmin-cli test {startup[2]['mean']*1e3:.1f} ms vs curl POST {startup[3]['mean']*1e3:.1f} ms: "
      f"{startup[2]['mean']/startup[3]['mean']:.2f}x wall, {cpu(startup[2])/cpu(startup[3]):.2f}x CPU")
print("\n| users | form | admin-cli CPU | anchor CPU | ratio | CPU per user | peak RSS admin-cli | peak RSS anchor |")
print("|---:|---|---:|---:|---:|---:|---:|---:|")
for n in sizes:
    r = json.load(open(f"{work}/list-{n}.json"))["results"]
    for form, mine, anchor, rss, rss_anchor in (("table", r[0], r[1], "", "-jq"), ("-j", r[2], r[3], "-j", "-jq-j")):
        per_user = (cpu(mine) - base) / n * 1e6
        own = int(open(f"{work}/rss-{n}{rss}").read()) / 1024
        other = int(open(f"{work}/rss-{n}{rss_anchor}").read()) / 1024
        print(f"| {n:,} | {form} | {cpu(mine)*1e3:,.0f} ms | {cpu(anchor)*1e3:,.0f} ms | "
              f"{cpu(mine)/cpu(anchor):.3f}x | {per_user:.2f} µs | {own:.1f} MiB | {other:.1f} MiB |")
PY

build-bench/bench/micro_bench --benchmark_min_time=0.2
