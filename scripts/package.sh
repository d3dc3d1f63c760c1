#!/usr/bin/env bash
# Builds the Debian package from a Release build and prints its path.
# The package links the system's shared libraries (libssl3, libstdc++6, libgcc-s1, libutf8proc2),
# so their security updates reach it; its Depends are computed by dpkg-shlibdeps.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${ADMIN_CLI_PACKAGE_BUILD_DIR:-build-package}

# Debian's hardening flags (fortify, stack protector, relro, bindnow), as a packaged build uses.
export DEB_BUILD_MAINT_OPTIONS=${DEB_BUILD_MAINT_OPTIONS:-hardening=+all}
cppflags=$(dpkg-buildflags --get CPPFLAGS)
cxxflags=$(dpkg-buildflags --get CXXFLAGS)
ldflags=$(dpkg-buildflags --get LDFLAGS)

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B "$build" "${launcher[@]}" -DCMAKE_BUILD_TYPE=Release -DADMIN_CLI_TESTS=OFF \
  -DADMIN_CLI_DEBIAN_LAYOUT=ON \
  -DCMAKE_CXX_FLAGS="$cppflags $cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" >/dev/null
cmake --build "$build" -j"$(nproc)" >/dev/null
(cd "$build" && cpack -G DEB >/dev/null)
ls "$PWD/$build"/admin-cli_*.deb
