#!/usr/bin/env bash
# The findings' rules on generated arenas, in the event log on the MariaDB
# test server and in the hit table on the Firebird test server, every
# document recomputed from the games (findings_rules.py).
set -euo pipefail

usage() {
    echo "usage: $0 QUARNEL_REPORT MARIADB_DIR FIREBIRD_DIR WORK_DIR" >&2
    exit 2
}
[[ $# -eq 4 ]] || usage
here=$(dirname "$(realpath "$0")")
rm -rf "$4"
mkdir -p "$4"
# shellcheck disable=SC1091
source "$2/env"
# shellcheck disable=SC1091
source "$3/env"
# shellcheck source=SCRIPTDIR/../../scripts/test-passwords.sh
source "$here/../../scripts/test-passwords.sh"
export MYSQL_UNIX_PORT QUARNEL_FIREBIRD_PORT mariadb_test_password firebird_test_password
# No bytecode beside the sources.
export PYTHONDONTWRITEBYTECODE=1
exec python3 "$here/findings_rules.py" "$1" "$3" "$4"
