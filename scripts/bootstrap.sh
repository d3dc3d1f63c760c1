#!/usr/bin/env bash
# Installs every Debian package that the build, the tests and the demo need. Idempotent.
set -euo pipefail

packages=(
  g++ cmake make pkg-config
  libcli11-dev libtomlplusplus-dev nlohmann-json3-dev libboost-dev libssl-dev libutf8proc-dev libidn2-dev
  libgtest-dev
  python3 python3-pytest python3-cryptography openssl
  # the URL differential test compares with Node's URL parser
  nodejs
  # the system bundle that the TLS trust tests extend with a throwaway CA
  ca-certificates
  # the generated man page and completions, checked in their real tools and shells
  groff-base man-db bash-completion zsh fish
  # the Debian package: dpkg-shlibdeps, dpkg-buildflags, lintian
  dpkg-dev lintian
  # the C++ formatting check
  clang-format
  # the access review's HTML page, loaded in a real browser
  chromium
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages: ${missing[*]}" >&2
  echo "Run as root: apt-get update && apt-get install -y ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
