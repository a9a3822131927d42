# shellcheck shell=bash
# Sourced by the scripts that install Debian packages (setup.sh, package.sh,
# the benchmarks): the one way they call apt-get, as root, through sudo when
# not run as root.

# apt_get COMMAND ARG...: apt-get COMMAND without questions or recommended
# packages, after refreshing the package lists.
apt_get() {
    local sudo=()
    [[ $(id -u) -eq 0 ]] || sudo=(sudo)
    "${sudo[@]}" apt-get update -qq
    # Through env, so that sudo does not drop it.
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get "$1" -y -qq \
        --no-install-recommends "${@:2}"
}

# is_installed PACKAGE: whether dpkg has PACKAGE installed.
is_installed() {
    dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'
}

# install_missing PACKAGE...: installs those of the packages that are not
# installed yet, saying which; nothing when all are.
install_missing() {
    local package missing=()
    for package in "$@"; do
        is_installed "$package" || missing+=("$package")
    done
    [[ ${#missing[@]} -gt 0 ]] || return 0
    echo "Installing: ${missing[*]}"
    apt_get install "${missing[@]}" >/dev/null
}
