#!/usr/bin/env bash
# Starts or stops a private MariaDB server for the tests: its own data
# directory, a unix socket in DIR and a free loopback port. `start` makes a
# new data directory, `resume` starts the server again on the one in DIR
# (it recovers it if the server was killed). Root's password is
# QUARNEL_TEST_PASSWORD (default: test-passwords.sh's), the InnoDB buffer
# pool QUARNEL_TEST_BUFFER_POOL (default 128M). Both write DIR/env with the
# variables that point the client library at the server.
# `load` creates database DB afresh and runs the SQL FILE in it, from FILE's
# folder, with @games = GAMES (default 240) for the sample arena.
set -euo pipefail
# shellcheck disable=SC1091
source "$(dirname "$(realpath "$0")")/test-server-common.sh"
# shellcheck source=SCRIPTDIR/test-passwords.sh
source "$(dirname "$(realpath "$0")")/test-passwords.sh"

usage() { echo "usage: $0 start|resume|stop DIR | load DIR DB FILE [GAMES]" >&2; exit 2; }
[[ $# -eq 2 || ( $# -ge 4 && $# -le 5 && $1 == load ) ]] || usage
action=$1
dir=$(realpath -m "$2")
password=${QUARNEL_TEST_PASSWORD:-$mariadb_test_password}

stop_server() { stop_pid_file "$dir/mysqld.pid" 30; }

# Starts the server on DIR/data and writes DIR/env.
launch() {
    # A server killed on purpose leaves its socket behind.
    rm -f "$dir/mysqld.sock"
    local port
    port=$(free_port)
    mariadbd --no-defaults --user="$(id -un)" --datadir="$dir/data" \
        --socket="$dir/mysqld.sock" --port="$port" --bind-address=127.0.0.1 \
        --pid-file="$dir/mysqld.pid" --log-error="$dir/error.log" \
        --innodb-buffer-pool-size="${QUARNEL_TEST_BUFFER_POOL:-128M}" --skip-name-resolve \
        >>"$dir/error.log" 2>&1 &
    for _ in $(seq 300); do
        [[ -S $dir/mysqld.sock && -f $dir/mysqld.pid ]] && break
        sleep 0.1
    done
    [[ -S $dir/mysqld.sock ]] || { cat "$dir/error.log" >&2; echo "the server did not start" >&2; exit 1; }
    MYSQL_TCP_PORT=$port
    cat >"$dir/env" <<ENV
export MYSQL_UNIX_PORT=$dir/mysqld.sock
export MYSQL_TCP_PORT=$port
ENV
}

case $action in
load)
    file=$(realpath "$4")
    # From the file's folder, so that a SOURCE in it may name its neighbours.
    (cd "$(dirname "$file")" && mariadb --no-defaults --abort-source-on-error --socket="$dir/mysqld.sock" -uroot \
        -p"$password" <<SQL
DROP DATABASE IF EXISTS \`$3\`;
CREATE DATABASE \`$3\` CHARACTER SET utf8mb4;
USE \`$3\`;
SET @games = ${5:-240};
SOURCE $file;
SQL
    )
    ;;
stop)
    stop_server
    ;;
start)
    stop_server
    rm -rf "$dir"
    mkdir -p "$dir"
    mariadb-install-db --no-defaults --user="$(id -un)" --datadir="$dir/data" \
        --auth-root-authentication-method=normal --skip-test-db >"$dir/install.log" 2>&1 \
        || { cat "$dir/install.log" >&2; exit 1; }
    launch
    mariadb --no-defaults --socket="$dir/mysqld.sock" -uroot <<SQL
ALTER USER root@localhost IDENTIFIED BY '$password';
CREATE OR REPLACE USER root@'127.0.0.1' IDENTIFIED BY '$password';
GRANT ALL ON *.* TO root@'127.0.0.1' WITH GRANT OPTION;
SQL
    echo "MariaDB test server on $dir/mysqld.sock and 127.0.0.1:$MYSQL_TCP_PORT"
    ;;
resume)
    stop_server
    [[ -d $dir/data ]] || { echo "no data directory in $dir" >&2; exit 1; }
    launch
    echo "MariaDB test server on $dir/mysqld.sock and 127.0.0.1:$MYSQL_TCP_PORT"
    ;;
*)
    usage
    ;;
esac
