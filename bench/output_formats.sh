#!/usr/bin/env bash
# The -o formats and --sort-by on one large user list, against the table of the same list: CPU
# time (user + system) and peak resident memory of whole runs, the median of RUNS each.
# Figures are relative: read the ratios to the table.
#   BUILD=build-bench    the tree whose admin-cli is timed (built as Release when missing)
#   USERS=1000000        users in the list
#   RUNS=3               runs of each form
set -euo pipefail
cd "$(dirname "$0")/.."

build=${BUILD:-build-bench}
users=${USERS:-1000000}
runs=${RUNS:-3}
if [ ! -x "$build/admin-cli" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DADMIN_CLI_TESTS=OFF >/dev/null
  cmake --build "$build" -j"$(nproc)" --target admin-cli >/dev/null
fi

work=$(mktemp -d)
peer_pid=""
cleanup() { [ -n "$peer_pid" ] && kill "$peer_pid" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
/usr/bin/python3 bench/responder.py "$users" >"$work/url" &
peer_pid=$!
for _ in $(seq 600); do [ -s "$work/url" ] && break; sleep 0.1; done
url=$(head -n 1 "$work/url")
printf 'url = "%s/users/%s"\nkey_file = "admin.key"\n' "$url" "$users" >"$work/client.toml"
cli="$build/admin-cli --config $work/client.toml"
$cli user list >/dev/null  # creates the key and has the peer make its reply, outside the measurement

forms=("user list" "-o csv user list" "-o tsv user list" "-o jsonl user list" "-o name user list"
       "user list --sort-by login" "-o csv user list --sort-by login")
for i in "${!forms[@]}"; do
  for r in $(seq "$runs"); do
    # shellcheck disable=SC2086  # the form is several words
    /usr/bin/time -f "%U %S %M" -a -o "$work/form-$i" $cli ${forms[$i]} >/dev/null
  done
done

/usr/bin/python3 - "$work" "$users" "${forms[@]}" <<'PY'
import statistics, sys
work, users, forms = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
def measured(i):
    rows = [line.split() for line in open(f"{work}/form-{i}") if line.strip()]
    return (statistics.median(float(u) + float(s) for u, s, _ in rows) * 1e3,
            statistics.median(int(m) for _, _, m in rows) / 1024)
table_cpu, table_rss = measured(0)
print(f"\n{users:,} users; CPU and peak RSS are medians; ratios are to the table (`user list`)")
print("\n| form | CPU | ratio | peak RSS | ratio |")
print("|---|---:|---:|---:|---:|")
for i, form in enumerate(forms):
    cpu, rss = measured(i)
    print(f"| `{form}` | {cpu:,.0f} ms | {cpu / table_cpu:.2f}x | {rss:,.1f} MiB | {rss / table_rss:.2f}x |")
PY
