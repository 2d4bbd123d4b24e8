#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what a desktop reads
# from it: the desktop entry is valid, a .ctm file is of the type text/x-ctm
# that the installed shared-mime-info package declares, and velkaro.desktop
# is the application for that type. Usage: install_check.sh BUILD_DIR
# Exits 77 (skipped) when the desktop tools are not installed.
set -euo pipefail
build_dir=$1

for tool in desktop-file-validate xdg-mime update-mime-database update-desktop-database mimetype; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed (build.sh installs it)"
    exit 77
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
cmake --install "$build_dir" --prefix "$prefix" >/dev/null

fail=0
check() { # description, expected, actual
  if [ "$2" = "$3" ]; then echo "ok: $1"; else echo "FAIL: $1: expected '$2', got '$3'"; fail=1; fi
}

rc=0; desktop-file-validate "$prefix/share/applications/velkaro.desktop" || rc=$?
check "desktop entry valid" 0 $rc
check "desktop entry takes one file a window" "velkaro %f" "$(sed -n 's/^Exec=//p' "$prefix/share/applications/velkaro.desktop")"
for size in 16 32 48 64 128 256; do
  rc=0; test -f "$prefix/share/icons/hicolor/${size}x${size}/apps/velkaro.png" || rc=$?
  check "icon ${size}x${size} installed" 0 $rc
done

# Only the installed prefix and the system's own data, with an empty home:
# no user setting can give the answer.
printf 'journaal 1 0.10 0.30 utrecht 0.99\n' > "$work/journaal.ctm"
query() {
  env -u XDG_CURRENT_DESKTOP XDG_DATA_DIRS="$prefix/share:/usr/share" XDG_DATA_HOME="$work/home/data" \
    XDG_CONFIG_HOME="$work/home/config" xdg-mime query "$@"
}
check "type of a .ctm file" text/x-ctm "$(query filetype "$work/journaal.ctm")"
check "application for text/x-ctm" velkaro.desktop "$(query default text/x-ctm)"

exit $fail
