#!/usr/bin/env bash
# Installs what Quarnel needs to build, run and test on Debian 12, and the
# locales the tests use. Idempotent; uses sudo when not run as root.
set -euo pipefail

usage() { echo "usage: $0" >&2; exit 2; }
[[ $# -eq 0 ]] || usage

# libqt6svg6 brings the plugins that draw the window's SVG icon; the program
# starts without them, with no icon of its own.
packages=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev qt6-qpa-plugins libqt6svg6 libgl-dev
    libmariadb-dev libmariadb3 libmariadbd19
    mariadb-server-core mariadb-client-core
    libfbclient2 firebird-dev firebird3.0-server-core firebird3.0-server firebird3.0-utils
    libboost-math-dev libgtest-dev
    locales xvfb xauth fonts-dejavu-core fonts-dejavu-extra fontconfig
    # The Debian package and its checks (scripts/package.sh, tests/package).
    debhelper lintian desktop-file-utils appstream man-db
)
sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' \
        || missing+=("$package")
done
if [[ ${#missing[@]} -gt 0 ]]; then
    echo "Installing: ${missing[*]}"
    "${sudo[@]}" apt-get update -qq
    # Through env, so that sudo does not drop it.
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq \
        --no-install-recommends "${missing[@]}" >/dev/null
fi

# The tests compare reports under these locales.
wanted=(en_US.UTF-8 de_DE.UTF-8)
have=$(locale -a 2>/dev/null | tr 'A-Z' 'a-z' | sed 's/utf-8/utf8/')
generate=0
for name in "${wanted[@]}"; do
    key=$(echo "$name" | tr 'A-Z' 'a-z' | sed 's/utf-8/utf8/')
    if ! grep -qx "$key" <<<"$have"; then
        "${sudo[@]}" sed -i "s/^# *\(${name} UTF-8\)/\1/" /etc/locale.gen
        grep -q "^${name} UTF-8" /etc/locale.gen \
            || echo "${name} UTF-8" | "${sudo[@]}" tee -a /etc/locale.gen >/dev/null
        generate=1
    fi
done
if [[ $generate -eq 1 ]]; then
    "${sudo[@]}" locale-gen >/dev/null
fi
