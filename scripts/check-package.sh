#!/usr/bin/env bash
# Builds the Debian package, lints it, and runs the packaged program from the unpacked files.
set -euo pipefail
cd "$(dirname "$0")/.."

deb=$(bash scripts/package.sh)
echo "package: $deb"

# --fail-on error,warning: an error or a warning fails the check; overrides need a reason.
lintian --fail-on error,warning --tag-display-limit 0 "$deb"

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"
# Outputs are taken whole before matching: with pipefail, `grep -q` quitting early can fail a
# pipeline whose writer then dies of SIGPIPE.
depends=$(dpkg-deb -f "$deb" Depends)
grep -q 'libssl3' <<<"$depends" || { echo "Depends lacks libssl3" >&2; exit 1; }
# OpenSSL comes from the system, not from a static copy inside the binary.
libraries=$(ldd "$root/usr/bin/admin-cli")
grep -q 'libssl\.so\.3' <<<"$libraries" || { echo "not linked to libssl.so.3" >&2; exit 1; }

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
MANWIDTH=80 man --warnings -l "$root/usr/share/man/man1/admin-cli.1.gz" >/dev/null
echo "package checked: $deb"
