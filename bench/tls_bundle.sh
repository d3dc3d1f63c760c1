#!/usr/bin/env bash
# `admin-cli test` over https side by side with the same POST by curl, trusting a private CA
# through SSL_CERT_FILE set to the system bundle with that CA appended (as containers do), and,
# for comparison, through a hashed directory that holds only the CA. Figures are relative:
# read the ratio of wall times.
#   RUNS=300   runs of each command
#   BUNDLE=... the system bundle to extend (default: OpenSSL's default certificate file)
set -euo pipefail
cd "$(dirname "$0")/.."

for p in hyperfine curl openssl; do
  command -v "$p" >/dev/null || { echo "Missing $p (apt-get install -y $p)" >&2; exit 1; }
done
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DADMIN_CLI_TESTS=OFF -DADMIN_CLI_BENCH=ON >/dev/null
cmake --build build-bench -j"$(nproc)" --target admin-cli >/dev/null

system_bundle=${BUNDLE:-$(openssl version -d | sed 's/^OPENSSLDIR: "\(.*\)"$/\1/')/certs/ca-certificates.crt}
[ -r "$system_bundle" ] || { echo "No system bundle at $system_bundle (set BUNDLE)" >&2; exit 1; }
work=$(mktemp -d)
peer_pid=""
cleanup() { [ -n "$peer_pid" ] && kill "$peer_pid" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT

# A private CA and a server certificate for 127.0.0.1 signed by it.
(
  cd "$work"
  openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out ca.key 2>/dev/null
  openssl req -x509 -new -key ca.key -subj "/CN=Bench Private CA" -days 2 -out ca.pem
  openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out server.key 2>/dev/null
  openssl req -new -key server.key -subj "/CN=localhost" -out server.csr
  printf 'subjectAltName=DNS:localhost,IP:127.0.0.1\n' >server.ext
  openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 -extfile server.ext \
    -out server.pem 2>/dev/null
  cat "$system_bundle" ca.pem >bundle.pem
  mkdir hashed && cp ca.pem hashed/ && openssl rehash hashed
)
echo "bundle: $(grep -c 'BEGIN CERTIFICATE' "$work/bundle.pem") certificates, $(wc -c <"$work/bundle.pem") bytes"

/usr/bin/python3 bench/responder.py --tls "$work/server.pem" "$work/server.key" >"$work/url" &
peer_pid=$!
for _ in $(seq 600); do [ -s "$work/url" ] && break; sleep 0.1; done
url=$(head -n 1 "$work/url")
printf 'url = "%s"\nkey_file = "admin.key"\n' "$url" >"$work/client.toml"
cli="build-bench/admin-cli --config $work/client.toml"

# Only the variables under test choose what each program trusts.
clean=(env -u SSL_CERT_DIR -u SSL_CERT_FILE -u CURL_CA_BUNDLE -u HTTPS_PROXY -u https_proxy -u ALL_PROXY -u all_proxy)
"${clean[@]}" SSL_CERT_FILE="$work/bundle.pem" $cli test >/dev/null  # creates the key once, outside the measurement

body='{"jsonrpc":"2.0","id":1,"method":"admin.test","params":{}}'
post="curl -s -X POST -H content-type:application/json -H accept:application/json -o /dev/null -d $body"
"${clean[@]}" SSL_CERT_FILE="$work/bundle.pem" hyperfine --warmup 20 --runs "${RUNS:-300}" -N \
  --export-json "$work/bundle.json" \
  "$cli test" \
  "$post --cacert $work/bundle.pem $url/.holvane/rpc.admin"
"${clean[@]}" SSL_CERT_DIR="$work/hashed" hyperfine --warmup 20 --runs "${RUNS:-300}" -N \
  --export-json "$work/hashed.json" \
  "$cli test" \
  "$post --capath $work/hashed $url/.holvane/rpc.admin"

/usr/bin/python3 - "$work" <<'PY'
import json, sys
work = sys.argv[1]
def row(name):
    mine, curl = json.load(open(f"{work}/{name}.json"))["results"]
    cpu = lambda r: r["user"] + r["system"]
    return (f"| {name} | {mine['mean']*1e3:.1f} ms | {curl['mean']*1e3:.1f} ms | {mine['mean']/curl['mean']:.2f}x | "
            f"{cpu(mine)*1e3:.1f} ms | {cpu(curl)*1e3:.1f} ms | {cpu(mine)/cpu(curl):.2f}x |")
print("\n| trust | admin-cli wall | curl wall | ratio | admin-cli CPU | curl CPU | ratio |")
print("|---|---:|---:|---:|---:|---:|---:|")
print(row("bundle"))
print(row("hashed"))
PY
