#!/usr/bin/env bash
# The browser edition's program against the native one, session by session:
# every desktop script of tests/scripts runs twice from the same fixtures,
# once by the native executable and once by build/web/ordwell.js under node
# (headless.js), and both runs must end with the same status, print the same
# lines and leave the same files byte for byte (saved images, screenshots).
# The kernel, window system and desktop are one source; this shows the
# WebAssembly build computes and draws what the native one does.
#   tests/web_scripts/run.sh [BUILD] [SCRIPT...]
# BUILD (default build/) holds the native ordwell and web/ordwell.js.
# ORDWELL_JOBS sessions run at a time (default 4).
set -uo pipefail
src=$(cd "$(dirname "$0")/../.." && pwd)
build=$src/build
if [ $# -gt 0 ] && [ -d "$1" ]; then build=$(realpath "$1"); shift; fi
ordwell=$build/ordwell web=$build/web
[ -x "$ordwell" ] || { echo "web scripts: no native build in $build"; exit 1; }
[ -f "$web/ordwell.js" ] || { echo "web scripts: no web build in $web (bash tools/web.sh builds it)"; exit 1; }
scripts=("$@")
[ ${#scripts[@]} -gt 0 ] || scripts=("$src"/tests/scripts/*.script)

# same_files A B: every regular file of A is in B with the same bytes, and
# B has no others (FIFOs and the like a fixture makes are no results).
same_files() {
  local a=$1 b=$2 f status=0
  diff <(cd "$a" && find . -type f | sort) <(cd "$b" && find . -type f | sort) || status=1
  while IFS= read -r f; do
    [ -f "$b/$f" ] && ! cmp -s "$a/$f" "$b/$f" && { echo "$f differs"; status=1; }
  done < <(cd "$a" && find . -type f)
  return $status
}

# one SCRIPT: prints "ok NAME" or what differs.
one() {
  local script=$1 name work extra=() files_line rc_native rc_web status=0
  name=$(basename "$script" .script)
  work=$(mktemp -d)
  mkdir "$work/fixtures"
  cp "$src/oxl.ini" "$work/fixtures/"
  cp "$script" "$work/fixtures/session.script"
  while IFS= read -r line; do
    case $line in
      '#! '*) (cd "$work/fixtures" && ORDWELL=$ordwell bash -c "${line#\#! }") >/dev/null 2>&1 ||
                { echo "FAIL $name: fixture failed: ${line#\#! }"; rm -rf "$work"; return 1; } ;;
    esac
  done < "$script"
  files_line=$(grep -m1 '^#files ' "$script" || true)
  [ -n "$files_line" ] && read -ra extra <<< "${files_line#\#files }"
  # Both runs in the same directory, one after the other: paths the desktop
  # shows (the Open dialog's, Image Info's) are the same.
  cp -a "$work/fixtures" "$work/s"
  (cd "$work/s" && HOME="$work/s" XDG_CONFIG_HOME="$work/s/.config" \
    "$ordwell" --headless --script session.script "${extra[@]}" >../native.out 2>../native.err)
  rc_native=$?
  mv "$work/s" "$work/native"
  cp -a "$work/fixtures" "$work/s"
  node --no-experimental-fetch "$src/tests/web_scripts/headless.js" "$web" "$work/s" \
    --headless --script session.script "${extra[@]}" >"$work/web.out" 2>"$work/web.err"
  rc_web=$?
  mv "$work/s" "$work/web"
  if [ $rc_native -ne $rc_web ]; then
    echo "FAIL $name: the native run ended $rc_native, the web run $rc_web"
    status=1
  fi
  if ! diff -u --label native "$work/native.out" --label web "$work/web.out" >"$work/out.diff"; then
    echo "FAIL $name: the printed lines differ:"
    head -n 20 "$work/out.diff"
    status=1
  fi
  if ! same_files "$work/native" "$work/web" >"$work/files.diff"; then
    echo "FAIL $name: the files differ (< native, > web):"
    head -n 20 "$work/files.diff"
    [ -n "${ORDWELL_WEB_KEEP:-}" ] && cp -a "$work" "$ORDWELL_WEB_KEEP/$name"
    status=1
  fi
  if [ $status -ne 0 ]; then
    echo "--- web stderr"; head -n 20 "$work/web.err"
  else
    echo "ok $name"
  fi
  rm -rf "$work"
  return $status
}
export -f one same_files
export src ordwell web
printf '%s\n' "${scripts[@]}" | xargs -P "${ORDWELL_JOBS:-4}" -I{} bash -c 'one "$1"' _ {} >"${TMPDIR:-/tmp}/web_scripts.$$" 2>&1
status=$?
cat "${TMPDIR:-/tmp}/web_scripts.$$"
passed=$(grep -c '^ok ' "${TMPDIR:-/tmp}/web_scripts.$$")
rm -f "${TMPDIR:-/tmp}/web_scripts.$$"
echo "web scripts: $passed of ${#scripts[@]} sessions the same on the web build as native"
[ $status -eq 0 ]
