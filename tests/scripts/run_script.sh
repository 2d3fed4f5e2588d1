#!/usr/bin/env bash
# Runs one headless desktop script as a person's session and checks it:
#   run_script.sh ORDWELL SHOTCHECK SCRIPT
# In a fresh temporary directory (holding the shipped oxl.ini), the script's
# "#! COMMAND" lines run first to make its fixtures; then the desktop runs
# the script; its standard output must equal SCRIPT's .expected file, and
# every "#= FILE.png X Y RRGGBB" line must hold for that screenshot, and
# every "#? COMMAND" or "#@ COMMAND" line, run in the same directory after the
# session, must succeed (fixture and check lines reach the executable as $ORDWELL).
# With ORDWELL_SCRIPT_UPDATE=1
# the run's output becomes the .expected file (to be read before committing).
set -uo pipefail
ordwell=$(realpath "$1") shotcheck=$(realpath "$2") script=$(realpath "$3")
export ORDWELL=$ordwell
expected=${script%.script}.expected
src=$(cd "$(dirname "$script")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$src/oxl.ini" "$work/"
cp "$script" "$work/session.script"
cd "$work"
while IFS= read -r line; do
  case $line in
    '#! '*) bash -c "${line#\#! }" || { echo "fixture failed: ${line#\#! }"; exit 1; } ;;
  esac
done < session.script
extra=()
files_line=$(grep -m1 '^#files ' session.script || true)
[ -n "$files_line" ] && read -ra extra <<< "${files_line#\#files }"
# HOME is the session's own directory, so no user settings or folders reach it.
HOME="$work" XDG_CONFIG_HOME="$work/.config" "$ordwell" --headless --script session.script "${extra[@]}" > out.txt 2> err.txt
rc=$?
status=0
if [ $rc -ne 0 ]; then echo "ordwell exited $rc"; cat err.txt; status=1; fi
[ "${ORDWELL_SCRIPT_UPDATE:-}" = 1 ] && cp out.txt "$expected"
if ! diff -u "$expected" out.txt; then status=1; fi
while IFS= read -r line; do
  case $line in
    '#= '*) read -ra check <<< "${line#\#= }"
            "$shotcheck" "${check[@]}" || status=1 ;;
  esac
done < session.script
while IFS= read -r line; do
  case $line in
    '#? '*) bash -c "${line#\#? }" || { echo "check failed: ${line#\#? }"; status=1; } ;;
    '#@ '*) bash -c "${line#\#@ }" || { echo "after the session, failed: ${line#\#@ }"; status=1; } ;;
  esac
done < session.script
[ $status -ne 0 ] && [ -s err.txt ] && { echo "--- stderr"; cat err.txt; }
exit $status
