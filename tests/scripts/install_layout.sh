#!/usr/bin/env bash
# `cmake --install` into a scratch prefix, then the installed program as a
# user meets it:  install_layout.sh BUILD_DIR SOURCE_DIR
# The checks by other tools (desktop-file-validate, man) are skipped one by
# one, with the reason, when the tool is missing.
set -uo pipefail
build=$(realpath "$1") src=$(realpath "$2")
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null || { echo "cmake --install failed"; exit 1; }
status=0
fail() { echo "$*"; status=1; }
for f in bin/ordwell lib/ordwell/libordwell_desktop.so share/ordwell/oxl.ini share/man/man1/ordwell.1 \
         share/applications/ordwell.desktop share/icons/hicolor/scalable/apps/ordwell.svg \
         share/mime/packages/ordwell.xml; do
  [ -f "$prefix/$f" ] || fail "not installed: $f"
done
[ -x "$prefix/bin/ordwell" ] || fail "bin/ordwell is not executable"

# Started from elsewhere, with no settings of the user's: the desktop module
# comes from lib/ordwell and the settings from the installed default, so no
# missing-file box appears.
work=$prefix/work
mkdir -p "$work"
cd "$work"
out=$(HOME="$work" XDG_CONFIG_HOME="$work/.config" "$prefix/bin/ordwell" --version) || fail "--version failed"
[ "$out" = "ordwell $(sed -nE 's/^project\(Ordwell VERSION ([0-9.]+).*/\1/p' "$src/CMakeLists.txt")" ] ||
  fail "--version printed: $out"
printf 'key Enter\nquit\n' > s.script
out=$(HOME="$work" XDG_CONFIG_HOME="$work/.config" "$prefix/bin/ordwell" --headless --script s.script 2>&1) ||
  fail "the installed desktop did not run: $out"
case $out in *"initialization file"*) fail "the installed default settings were not found: $out" ;; esac

# The entry names the types it opens.
grep -q '^MimeType=.*image/png;' "$prefix/share/applications/ordwell.desktop" || fail "no MIME types in the entry"

if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$prefix/share/applications/ordwell.desktop" || fail "desktop-file-validate refused the entry"
else
  echo "skipped: desktop-file-validate is missing (Debian desktop-file-utils)"
fi
if command -v man >/dev/null; then
  page=$(MANWIDTH=80 man --warnings -l "$prefix/share/man/man1/ordwell.1" 2>warnings.txt) || fail "man -l failed"
  [ -s warnings.txt ] && { cat warnings.txt; fail "the manual page has troff warnings"; }
  for section in NAME SYNOPSIS COMMANDS FILES "EXIT STATUS"; do
    grep -q "^$section" <<< "$page" || fail "the manual page has no $section section"
  done
else
  echo "skipped: man is missing (Debian man-db)"
fi
[ $status -eq 0 ] && echo "installed layout good under $prefix"
exit $status
