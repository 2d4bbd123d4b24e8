#!/usr/bin/env bash
# Builds the Debian package from a configured, built BUILD_DIR, installs it
# into this machine with apt-get (root), checks what a user meets -- the
# programs run, the manual pages are found, bash completes velkaro-cli's
# options and its learn subcommand -- lets lintian look for errors, and
# removes the package again, also when a check fails.
# Usage: package_check.sh BUILD_DIR
set -euo pipefail
build_dir=$(cd "$1" && pwd)

fail=0
check() { # description, command...
  local what=$1; shift
  if "$@"; then echo "ok: $what"; else echo "FAIL: $what"; fail=1; fi
}

rm -f "$build_dir"/velkaro_*.deb
(cd "$build_dir" && cpack -G DEB)
debs=("$build_dir"/velkaro_*_amd64.deb)
deb=${debs[0]}
echo "package: $deb"
dpkg-deb --info "$deb"
dpkg-deb --contents "$deb"

if dpkg -s velkaro >/dev/null 2>&1; then
  echo "FAIL: a velkaro package is installed already; remove it first" >&2
  exit 1
fi
DEBIAN_FRONTEND=noninteractive apt-get install -y "$deb"
trap 'DEBIAN_FRONTEND=noninteractive apt-get remove -y velkaro >/dev/null' EXIT

check "velkaro-cli --version" test "$(/usr/bin/velkaro-cli --version)" = "velkaro-cli $(dpkg-deb -f "$deb" Version)"
check "velkaro --version without a display" \
  test "$(env -u DISPLAY -u WAYLAND_DISPLAY /usr/bin/velkaro --version)" = "Velkaro $(dpkg-deb -f "$deb" Version)"
check "man -w velkaro-cli" test "$(man -w velkaro-cli)" = /usr/share/man/man1/velkaro-cli.1.gz
check "man -w velkaro" test "$(man -w velkaro)" = /usr/share/man/man1/velkaro.1.gz
check "desktop entry takes one file" grep -qx 'Exec=velkaro %f' /usr/share/applications/velkaro.desktop
check "256-pixel icon" test -f /usr/share/icons/hicolor/256x256/apps/velkaro.png

# What bash offers after TAB, as its completion loader finds the script.
complete_words() { # the words typed, the last one being completed
  bash -c '
    source /usr/share/bash-completion/bash_completion
    __load_completion velkaro-cli || exit 1
    COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
    _velkaro_cli velkaro-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
    printf "%s\n" "${COMPREPLY[@]}"' bash "$@"
}
check "completion of an option" test "$(complete_words velkaro-cli --skip)" = --skip-risky
check "completion of --format" test "$(complete_words velkaro-cli --format s | sort | tr '\n' ' ')" = "srt stm "
check "completion of the subcommand" grep -qx learn <(complete_words velkaro-cli le)
check "completion of learn's options" test "$(complete_words velkaro-cli learn --js)" = --json
check "learn's options only after learn" test -z "$(complete_words velkaro-cli learn --skip)"

# Every option the help lists is in the manual page and offered after "--"
# (Qt's own --help-all aside), so that a new option cannot go undocumented.
help_options() { # the command and its arguments, before --help
  "$@" --help | grep -oE '^  (-[a-zA-Z], )?--[a-z-]+' | grep -oE -- '--[a-z-]+' | grep -vx -- --help-all
}
manual=$(zcat /usr/share/man/man1/velkaro-cli.1.gz)
undocumented() { # the command and its arguments; prints what is missing
  local offered option
  offered=$(complete_words "$@" --)
  for option in $(help_options "$@"); do
    grep -qF -- "${option//-/\\-}" <<<"$manual" || echo "$option not in the manual page"
    grep -qx -- "$option" <<<"$offered" || echo "$option not completed"
  done
}
documented() { # the command and its arguments; true when nothing is missing
  local missing
  missing=$(undocumented "$@")
  # Shown through this shell's own standard error: `tee /dev/stderr` would
  # open a log that it goes to afresh, and cut it.
  [ -z "$missing" ] || echo "$missing" >&2
  test -z "$missing"
}
check "velkaro-cli's options documented and completed" documented velkaro-cli
check "learn's options documented and completed" documented velkaro-cli learn

# Errors fail the check; warnings and the rest are shown.
check "lintian finds no error" lintian --fail-on error --display-info "$deb"

exit $fail
