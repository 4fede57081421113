#!/usr/bin/env bash
# Installs the Debian packages of the named groups in scripts/packages/ that are missing (through sudo
# when not root). Usage: scripts/packages.sh GROUP...   (groups: game test fuzz web)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

missing=()
for group in "$@"; do
    list="$root/scripts/packages/$group.txt"
    if [[ ! -f "$list" ]]; then
        echo "error: no package group '$group' (scripts/packages/$group.txt)" >&2
        exit 2
    fi
    while read -r pkg; do
        [[ -z "$pkg" || "$pkg" == \#* ]] && continue
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
    done <"$list"
done
((${#missing[@]})) || exit 0

echo "Installing missing Debian packages: ${missing[*]}"
if [[ $(id -u) -eq 0 ]]; then
    sudo=()
elif command -v sudo >/dev/null; then
    sudo=(sudo)
else
    echo "error: these packages are missing and neither root nor sudo is available: ${missing[*]}" >&2
    exit 1
fi
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
