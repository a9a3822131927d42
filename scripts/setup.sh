#!/usr/bin/env bash
# Installs what Quarnel needs on Debian 12. Idempotent; uses sudo when not
# run as root.
#   setup.sh         everything: the programs, the demo, the tests, the
#                    package's checks and the benchmarks, and the locales
#                    the tests use
#   setup.sh --demo  only what building and running the two programs and
#                    creating the demo databases need (scripts/run-demo.sh)
set -euo pipefail
# shellcheck source=SCRIPTDIR/install-common.sh
source "$(dirname "$(realpath "$0")")/install-common.sh"

usage() { echo "usage: $0 [--demo]" >&2; exit 2; }
demo=0
case $# in
0) ;;
1) [[ $1 == --demo ]] || usage; demo=1 ;;
*) usage ;;
esac

# Building the programs, then running them on the demo databases, then
# making those databases.
packages=(
    build-essential cmake ninja-build
    qt6-base-dev libgl-dev libboost-math-dev libmariadb-dev firebird-dev
    # The sensor map's chart; Qt Charts' CMake files need Qt OpenGL's, which
    # its package does not bring.
    qt6-charts-dev libqt6opengl6-dev
    # libqt6svg6 brings the plugins that draw the window's SVG icon; the
    # program starts without them, with no icon of its own.
    qt6-qpa-plugins libqt6svg6 fonts-dejavu-core
    # The client libraries and both embedded engines.
    libmariadb3 libmariadbd19 libfbclient2 firebird3.0-server-core
    # mariadbd and mariadb fill the event log's data directory, isql-fb the
    # hit table's file.
    mariadb-server-core mariadb-client-core firebird3.0-utils
)
if [[ $demo -eq 0 ]]; then
    packages+=(
        # The tests: a Firebird server (with its system service), GoogleTest,
        # a display for the window tests, the benchmarks' pkg-config.
        pkg-config libgtest-dev firebird3.0-server
        locales xvfb xauth fonts-dejavu-extra fontconfig
        # The Debian package and its checks (scripts/package.sh, tests/package).
        debhelper lintian desktop-file-utils appstream man-db
        # The monitoring systems that read quarnel-report's output, started
        # by the tests on their own ports and folders: node_exporter's
        # textfile collector and Prometheus, and Nagios; mailutils gives
        # Nagios the mailx it depends on without a mail server.
        prometheus prometheus-node-exporter nagios4-core mailutils
    )
fi
install_missing "${packages[@]}"
[[ $demo -eq 0 ]] || exit 0

sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)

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
