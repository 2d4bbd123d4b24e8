#!/usr/bin/env bash
# One entry point for a fresh Debian 12 machine (run as root, or with sudo
# available): installs what is missing, builds, then
#   ./build.sh run      opens the Velkaro window (needs a display)
#   ./build.sh run-cli  runs velkaro-cli on the files in examples/, no display
#   ./build.sh test     runs every test through ctest (the window tests draw
#                       off screen, so no display is needed; SCTK is
#                       installed for the test of velkaro-cli --nist)
#   ./build.sh build    only builds
# BUILD_DIR (default: build) and CMAKE_ARGS are passed through;
# EXTRA_PACKAGES names further Debian packages a caller needs.
set -euo pipefail
cd "$(dirname "$0")"

# The X11 and XTest headers build the test that closes the real window; the
# desktop tools let the install check read the desktop entry and .ctm type;
# acl: setfacl, with which the tests give a file an ACL to keep on saving.
# shellcheck disable=SC2206
packages=(cmake ninja-build g++ qt6-base-dev qt6-base-dev-tools libgl-dev libx11-dev libxtst-dev
          desktop-file-utils xdg-utils shared-mime-info libfile-mimeinfo-perl acl ${EXTRA_PACKAGES:-})
# The tests check velkaro-cli's NIST output with SCTK's ctmValidator.pl.
if [ "${1:-build}" = test ]; then
  packages+=(sctk)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""; [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi

build_dir=${BUILD_DIR:-build}
# shellcheck disable=SC2086
cmake -S . -B "$build_dir" -G Ninja ${CMAKE_ARGS:-}
cmake --build "$build_dir" -j "$(nproc)"

case "${1:-build}" in
  run)
    exec "$build_dir/app/velkaro"
    ;;
  run-cli)
    "$build_dir/cli/velkaro-cli" --words examples/Hoofdletters.txt --output "$build_dir/journaal-processed.ctm" examples/journaal.ctm
    echo "Processed transcript: $build_dir/journaal-processed.ctm"
    ;;
  test)
    cd "$build_dir"
    ctest --output-on-failure -j "$(nproc)"
    ;;
  build) ;;
  *) echo "usage: $0 [run|run-cli|test|build]" >&2; exit 2 ;;
esac
