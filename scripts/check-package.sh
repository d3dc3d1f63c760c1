#!/usr/bin/env bash
# Builds the Debian package, lints it, and runs the packaged program from the unpacked files.
set -euo pipefail
cd "$(dirname "$0")/.."

deb=$(bash scripts/package.sh)
echo "package: $deb"

# --pedantic shows every tag; --fail-on error,warning: an error or a warning fails the check.
# `lintian-explain-tags TAG` says what a tag means; overrides need a reason.
lintian --pedantic --fail-on error,warning --tag-display-limit 0 "$deb"

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"
# Outputs are taken whole before matching: with pipefail, `grep -q` quitting early can fail a
# pipeline whose writer then dies of SIGPIPE.
depends=$(dpkg-deb -f "$deb" Depends)
for package in libssl3 libstdc++6 libgcc-s1 libutf8proc2; do
  grep -q "$package" <<<"$depends" || { echo "Depends lacks $package" >&2; exit 1; }
done
# The libraries come from the system, not from static copies inside the binary, so their
# security updates reach it.
libraries=$(ldd "$root/usr/bin/admin-cli")
for library in libssl.so.3 libcrypto.so.3 libstdc++.so.6 libgcc_s.so.1 libutf8proc.so; do
  grep -qF "$library" <<<"$libraries" || { echo "not linked to the shared $library" >&2; exit 1; }
done
# A position-independent executable: its own image is randomised too.
elf_type=$(readelf -h "$root/usr/bin/admin-cli")
grep -q 'Type:[[:space:]]*DYN' <<<"$elf_type" || { echo "not position-independent" >&2; exit 1; }

test "$("$root/usr/bin/admin-cli" version)" = "holvane cli $(dpkg-deb -f "$deb" Version)"
help=$("$root/usr/bin/admin-cli" --help)
test "${help%%$'\n'*}" = 'Usage: admin-cli [OPTIONS] <COMMAND>'
status=0
"$root/usr/bin/admin-cli" --config /nonexistent/client.toml config check 2>/dev/null || status=$?
test "$status" -ne 0 && test "$status" -ne 2
for f in usr/share/man/man1/admin-cli.1.gz usr/share/bash-completion/completions/admin-cli \
         usr/share/zsh/vendor-completions/_admin-cli usr/share/fish/vendor_completions.d/admin-cli.fish \
         usr/share/doc/admin-cli/examples/client.toml usr/share/doc/admin-cli/copyright \
         usr/share/doc/admin-cli/changelog.gz; do
  test -s "$root/$f" || { echo "missing from the package: $f" >&2; exit 1; }
done
page=$(MANWIDTH=80 man --warnings -l "$root/usr/share/man/man1/admin-cli.1.gz")
wide=$(awk 'length > 80' <<<"$page")
test -z "$wide" || { printf 'man page lines wider than 80 columns:\n%s\n' "$wide" >&2; exit 1; }
# No shipped file may lead a run to write under /usr: the example names an absolute key file.
key_line=$(grep '^key_file' "$root/usr/share/doc/admin-cli/examples/client.toml")
test "$key_line" = 'key_file = "/etc/holvane/admin.key"' || { echo "example key_file: $key_line" >&2; exit 1; }
echo "package checked: $deb"
