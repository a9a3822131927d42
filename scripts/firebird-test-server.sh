#!/usr/bin/env bash
# A private Firebird 3 server for the tests, or databases for one.
#
#   start DIR              a server of its own on a free port of 127.0.0.1:
#                          its own root in DIR/root (links to the system's
#                          files, its own firebird.conf and databases.conf),
#                          its own security database with the SYSDBA password
#                          QUARNEL_TEST_PASSWORD (default: test-passwords.sh's)
#                          and its own lock folder. Writes DIR/env with the
#                          port and the root. QUARNEL_FIREBIRD_CONF holds
#                          more lines for its firebird.conf.
#   stop DIR               stops it (SIGKILL when it ignores SIGTERM).
#   create DIR FILE SQL    creates the database FILE afresh with the embedded
#                          engine of DIR's root and runs the isql script SQL
#                          in it, from SQL's folder. A dialect-1 database when
#                          the script's first line is "-- dialect 1"; a line
#                          "-- sweep interval N" sets that sweep interval.
#   garbage DIR FILE       through DIR's running server, updates and deletes
#                          rows of FILE's W5Hits and W5Games while another
#                          attachment still sees the old ones, so that their
#                          old record versions stay in the file.
#
# The server runs under a UTF-8 locale, and has a second user ZOE whose
# password is QUARNEL_TEST_UMLAUT_PASSWORD (default: test-passwords.sh's).
#
# The system's own server and security database are never touched.
set -euo pipefail
# shellcheck disable=SC1091
source "$(dirname "$(realpath "$0")")/test-server-common.sh"
# shellcheck source=SCRIPTDIR/test-passwords.sh
source "$(dirname "$(realpath "$0")")/test-passwords.sh"

usage() { echo "usage: $0 start|stop DIR | create DIR FILE SQLFILE | garbage DIR FILE" >&2; exit 2; }
[[ $# -eq 2 || ( $# -eq 4 && $1 == create ) || ( $# -eq 3 && $1 == garbage ) ]] || usage
action=$1
dir=$(realpath -m "$2")
password=${QUARNEL_TEST_PASSWORD:-$firebird_test_password}
umlaut_password=${QUARNEL_TEST_UMLAUT_PASSWORD:-$umlaut_test_password}
# Names and passwords are UTF-8 bytes, whatever the caller's locale.
export LC_ALL=C.UTF-8
system_root=/usr/lib/x86_64-linux-gnu/firebird/3.0

stop_server() { stop_pid_file "$dir/firebird.pid" 10; }

# The root, lock folder and security database; port 0 leaves the port as is.
make_root() {
    local port=$1
    mkdir -p "$dir/root" "$dir/lock"
    local entry
    for entry in "$system_root"/*; do
        case ${entry##*/} in
        firebird.conf | databases.conf) ;;
        *) ln -sfn "$entry" "$dir/root/${entry##*/}" ;;
        esac
    done
    [[ $port -ne 0 ]] || return 0
    cat >"$dir/root/firebird.conf" <<CONF
RemoteServicePort = $port
RemoteBindAddress = 127.0.0.1
SecurityDatabase = $dir/security.fdb
IpcName = quarnel_test_$port
ServerMode = Super
UdfAccess = None
${QUARNEL_FIREBIRD_CONF:-}
CONF
    : >"$dir/root/databases.conf"
}

# isql-fb in-process on DIR's root, reading standard input.
embedded_isql() {
    FIREBIRD=$dir/root FIREBIRD_LOCK=$dir/lock isql-fb -q -b -user SYSDBA "$@"
}

case $action in
start)
    stop_server
    rm -rf "$dir"
    mkdir -p "$dir"
    port=$(free_port)
    make_root "$port"
    # A fresh database serves as the security database: the user manager
    # creates its table there on the first CREATE USER.
    embedded_isql -ch UTF8 >"$dir/setup.log" 2>&1 <<SQL || { cat "$dir/setup.log" >&2; exit 1; }
CREATE DATABASE '$dir/security.fdb';
CREATE OR ALTER USER SYSDBA PASSWORD '$password';
CREATE OR ALTER USER ZOE PASSWORD '$umlaut_password';
COMMIT;
SQL
    FIREBIRD=$dir/root FIREBIRD_LOCK=$dir/lock /usr/sbin/firebird >"$dir/server.log" 2>&1 &
    echo $! >"$dir/firebird.pid"
    for _ in $(seq 300); do
        (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
        kill -0 "$(cat "$dir/firebird.pid")" 2>/dev/null || break
        sleep 0.1
    done
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
        cat "$dir/server.log" >&2
        stop_server
        echo "the Firebird server did not start" >&2
        exit 1
    fi
    cat >"$dir/env" <<ENV
export QUARNEL_FIREBIRD_PORT=$port
export QUARNEL_FIREBIRD_ROOT=$dir/root
export QUARNEL_FIREBIRD_LOCK=$dir/lock
ENV
    echo "Firebird test server on 127.0.0.1:$port"
    ;;
stop)
    stop_server
    ;;
create)
    [[ -d $dir/root ]] || make_root 0
    file=$(realpath -m "$3")
    sql=$(realpath "$4")
    dialect=3
    [[ $(head -n1 "$sql") == "-- dialect 1" ]] && dialect=1
    mkdir -p "$(dirname "$file")"
    rm -f "$file"
    (cd "$(dirname "$sql")" && embedded_isql <<SQL
SET SQL DIALECT $dialect;
CREATE DATABASE '$file' DEFAULT CHARACTER SET UTF8;
INPUT '$sql';
COMMIT;
SQL
    )
    interval=$(sed -n 's/^-- sweep interval \([0-9][0-9]*\)$/\1/p' "$sql")
    if [[ -n $interval ]]; then
        FIREBIRD=$dir/root FIREBIRD_LOCK=$dir/lock gfix -h "$interval" -user SYSDBA "$file"
    fi
    ;;
garbage)
    # shellcheck disable=SC1091
    source "$dir/env"
    file=$(realpath "$3")
    remote=(isql-fb -q -b -user SYSDBA -password "$password" "127.0.0.1/$QUARNEL_FIREBIRD_PORT:$file")
    fifo=$dir/garbage.fifo
    rm -f "$fifo" "$dir/garbage.out"
    mkfifo "$fifo"
    "${remote[@]}" <"$fifo" >"$dir/garbage.out" 2>&1 &
    holder=$!
    exec 4>"$fifo"
    echo "SET TRANSACTION SNAPSHOT; SELECT 'holding' FROM RDB\$DATABASE;" >&4
    for _ in $(seq 300); do grep -q holding "$dir/garbage.out" && break; sleep 0.1; done
    grep -q holding "$dir/garbage.out" || { cat "$dir/garbage.out" >&2; exit 1; }
    "${remote[@]}" <<SQL
DELETE FROM W5Games WHERE MOD(Game_ID, 3) = 0;
UPDATE W5Hits SET Location_1 = Location_1 + 1 WHERE MOD(Game_ID, 2) = 0;
COMMIT;
SQL
    echo "COMMIT;" >&4
    exec 4>&-
    wait "$holder"
    rm -f "$fifo"
    ;;
*)
    usage
    ;;
esac
