#!/bin/sh
# Everything the browser tests need, installed only when missing, then the web
# page built:  setup.sh SOURCE_DIR PAGE_BUILD_DIR
#              setup.sh --install-only
# A second run installs nothing and rebuilds only what changed.
set -eu
here=$(cd "$(dirname "$0")" && pwd)

as_root() {
  if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi
}

# Debian packages: the compiler for the page, what draws its PNG icons, the
# browser for the tests with the page's first font (the browser only
# recommends a font, and recommended packages are not installed here), and
# node with npm unless a node is there already (which may bring its own npm).
missing=""
need() {  # need PACKAGE [COMMAND]
  if { [ -z "${2:-}" ] || ! command -v "$2" >/dev/null 2>&1; } &&
     ! dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $1"
  fi
}
need emscripten emcc
need librsvg2-bin rsvg-convert
need chromium chromium
need fonts-dejavu-core
need nodejs node
need npm npm
if [ -n "$missing" ] && { ! command -v apt-get >/dev/null 2>&1 ||
                          { [ "$(id -u)" != 0 ] && ! command -v sudo >/dev/null 2>&1; }; }; then
  # Exit status 77: ctest counts this, and the browser tests after it, as skipped.
  echo "setup:$missing not installed and cannot be installed here (apt-get install$missing): the browser tests are skipped"
  exit 77
fi
if [ -n "$missing" ]; then
  echo "setup: installing$missing"
  as_root apt-get update
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $missing
fi

# npm packages as pinned in the lock file; installed again only when the lock
# file changed since the last install. puppeteer-core uses the system browser
# and downloads none.
stamp="$here/node_modules/.korvalen-lock"
want=$(sha256sum "$here/package-lock.json" | cut -d' ' -f1)
if [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "$want" ]; then
  echo "setup: npm ci"
  (cd "$here" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund)
  echo "$want" > "$stamp"
fi

[ "${1:-}" = "--install-only" ] && exit 0

src=$1
build=$2
emcmake cmake -S "$src" -B "$build" -DCMAKE_BUILD_TYPE=MinSizeRel -DKORVALEN_WEB_TESTS=ON >/dev/null
cmake --build "$build"
test -f "$build/web/index.html" && test -f "$build/web-fatal/korvalen.js"
