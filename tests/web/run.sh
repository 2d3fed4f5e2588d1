#!/usr/bin/env bash
# The browser edition's test: tests/web/test.mjs runs one session on the page
# (BUILD/web/ordwell.html, served on 127.0.0.1, in headless Chromium driven by
# puppeteer-core) and on the native headless desktop (BUILD/ordwell), and
# compares the saved files with the command line's and the screens pixel for
# pixel.
#   tests/web/run.sh [BUILD] [--shot FILE.png]
# FILE.png: a copy of the page's last screenshot (docs/web.png is one).
# Without Chromium, npm or a web build it says why and succeeds: the native
# half still runs when BUILD/ordwell is there. puppeteer-core is installed
# into BUILD/web/node_modules once (it downloads no browser).
set -euo pipefail
src=$(cd "$(dirname "$0")/../.." && pwd)
build=$src/build shot=
while [ $# -gt 0 ]; do
  case $1 in
    --shot) shot=$(realpath -m "$2"); shift 2 ;;
    *) build=$(realpath "$1"); shift ;;
  esac
done
[ -x "$build/ordwell" ] || { echo "web test: no native build in $build"; exit 1; }
web=$build/web
why=
if [ ! -x /usr/bin/chromium ]; then why="/usr/bin/chromium is missing (bash tools/web.sh installs it)"
elif ! command -v npm >/dev/null; then why="npm is missing (apt-get install npm)"
elif [ ! -f "$web/ordwell.html" ]; then why="no web build in $web (bash tools/web.sh builds it)"
fi
if [ -z "$why" ] && [ ! -f "$web/node_modules/puppeteer-core/package.json" ]; then
  # A manifest of its own, so npm installs into BUILD/web and nowhere above it.
  [ -f "$web/package.json" ] || echo '{"private": true}' > "$web/package.json"
  (cd "$web" && PUPPETEER_SKIP_DOWNLOAD=1 npm install --no-audit --no-fund --loglevel=error puppeteer-core@24) ||
    why="puppeteer-core could not be installed from npm"
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ -n "$why" ]; then
  echo "web test: the page is skipped: $why"
  web=
fi
ORDWELL=$build/ordwell ORDWELL_WEB=$web ORDWELL_WORK=$work ORDWELL_SHOT=$shot node "$src/tests/web/test.mjs"
