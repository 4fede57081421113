#!/usr/bin/env bash
# The web build's steps for ./play --web and ./test --web (and CI):
#   web/run.sh build          install what is missing, build build/web (and its host sub-build)
#   web/run.sh test           build, then run the browser end-to-end tests in Debian's chromium
#   web/run.sh serve [PORT]   build, then serve the site on 127.0.0.1 (default port 8080)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export NODE_PATH=/usr/share/nodejs

build() {
    "$root/scripts/setup.sh" web
}

# Debian's npm conflicts with Node builds that bundle their own, so it is installed only if absent.
need_npm() {
    command -v npm >/dev/null && return
    local sudo=()
    [[ $(id -u) -ne 0 ]] && sudo=(sudo)
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends npm
}

case "${1:-build}" in
build)
    build
    ;;
test)
    build
    need_npm
    (cd "$root/web" && npm ci --no-audit --no-fund --loglevel=error)
    cd "$root/web"
    # One file at a time: each starts a chromium of its own, and they would only slow each other down.
    for f in e2e/*.test.mjs; do
        node --test "$f"
    done
    ;;
serve)
    build
    exec node "$root/web/serve.mjs" "$root/build/web/site" "${2:-8080}"
    ;;
*)
    echo "usage: web/run.sh build|test|serve [PORT]" >&2
    exit 2
    ;;
esac
