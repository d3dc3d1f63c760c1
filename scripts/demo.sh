#!/usr/bin/env bash
# A tour of admin-cli against the local gateway double: installs what is missing, builds,
# starts the double on a free loopback port with a throwaway key and configuration, runs the
# commands an operator uses every day, then stops the double and removes its files.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/bootstrap.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target admin-cli >/dev/null

work=$(mktemp -d)
gateway_pid=""
cleanup() {
  [ -n "$gateway_pid" ] && kill "$gateway_pid" 2>/dev/null && wait "$gateway_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# The double reads the admin key file when a request arrives, so admin-cli can create it.
/usr/bin/python3 tests/gateway/gateway_double.py --key-file "$work/admin.key" >"$work/url" &
gateway_pid=$!
for _ in $(seq 50); do [ -s "$work/url" ] && break; sleep 0.1; done
url=$(head -n 1 "$work/url")
[ -n "$url" ] || { echo "the gateway double did not start" >&2; exit 1; }

cat >"$work/client.toml" <<TOML
url = "$url"
key_file = "admin.key"
timeout = "5s"
TOML

cli=build/admin-cli
step() {
  printf '\n$ admin-cli %s\n' "$*"
  "$cli" --config "$work/client.toml" "$@"
}

echo "gateway double at $url; configuration in $work/client.toml"
step test
echo "(the first run created the admin key: $(stat -c '%s bytes, mode %a' "$work/admin.key"))"
step user create deploy-bot --service
step user list
step group create ops
step group add-user ops deploy-bot
step group list
step app list
step user issue-app-token --user deploy-bot --app wiki.example.test --exp 30
step -j user issue-app-token --user deploy-bot --app wiki.example.test --app metrics.example.test
step -j group list
step config check
step doctor

# Groups and service users kept in a file: export today's, edit, review the plan, apply it.
printf '\n$ admin-cli export > %s\n' "$work/state.toml"
"$cli" --config "$work/client.toml" export >"$work/state.toml"
cat "$work/state.toml"
cat >>"$work/state.toml" <<'TOML'

[groups.ci]
members = ["ci-runner"]
TOML
sed -i 's/^service_users = \[$/service_users = [\n  "ci-runner",/' "$work/state.toml"
step plan --detailed-exitcode "$work/state.toml" || echo "(exit status $?: changes to make)"
step apply --yes "$work/state.toml"
step plan --detailed-exitcode "$work/state.toml"
printf '\n$ admin-cli user issue-app-token --user deploy-bot   # no --app: refused before sending\n'
"$cli" --config "$work/client.toml" user issue-app-token --user deploy-bot 2>&1 || echo "(exit status $?)"
