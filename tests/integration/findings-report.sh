#!/usr/bin/env bash
# quarnel-report's findings as a nightly job reads them: JSON and CSV read
# back by Python's parsers and checked against the text report, the digest,
# --check's exit status, a failed run's document, and --since on both
# families through the servers and the embedded engines, with MariaDB's
# general log showing that only the program's own condition reached it.
# Needs the MariaDB test server with vx_system and qt_findings_labels, the
# embedded demo, and the Firebird test server with since-dialect1.fdb and
# since-dialect3.fdb.
set -euo pipefail

usage() {
    echo "usage: $0 QUARNEL_REPORT MARIADB_DIR EMBEDDED_DEMO_DIR FIREBIRD_DIR WORK_DIR" >&2
    exit 2
}
[[ $# -eq 5 ]] || usage
report=$1
server=$2
embedded=$3
firebird=$4
work=$5
here=$(dirname "$(realpath "$0")")
rm -rf "$work"
mkdir -p "$work"
# shellcheck disable=SC1091
source "$server/env"
# shellcheck disable=SC1091
source "$here/checks.sh"
export LC_ALL=C

conf() {  # conf NAME SECTION DATABASE USER PASSWORD
    printf '[%s]\nDatabase=%s\nUser=%s\nPassword=%s\n' "$2" "$3" "$4" "$5" >"$work/$1.conf"
    echo "$work/$1.conf"
}
sample=$(conf sample EventLogSettings vx_system root tulipcar)
labels=$(conf labels EventLogSettings qt_findings_labels root tulipcar)
missing=$(conf missing EventLogSettings qt_missing_table root tulipcar)
demo=$embedded/config/Quarnel/Quarnel.conf
fb_port=$(sed -n 's/^export QUARNEL_FIREBIRD_PORT=//p' "$firebird/env")
fb_host=127.0.0.1/$fb_port
# The server locks the files it opens: the embedded engine reads copies.
for dialect in 1 3; do
    cp "$firebird/db/since-dialect$dialect.fdb" "$work/copy-dialect$dialect.fdb"
    conf "fb$dialect" HitTableSettings "$firebird/db/since-dialect$dialect.fdb" SYSDBA quillbone >/dev/null
    conf "fb$dialect-copy" HitTableSettings "$work/copy-dialect$dialect.fdb" SYSDBA quillbone >/dev/null
done

run() {  # run NAME ARGS...: stdout to NAME.out, stderr to NAME.err, status to NAME.status
    local name=$1
    shift
    local status=0
    "$report" "$@" >"$work/$name.out" 2>"$work/$name.err" || status=$?
    echo "$status" >"$work/$name.status"
}
status_of() { cat "$work/$1.status"; }
py() { python3 - "$work" "$@"; }

# ---- Without the new options nothing changes ------------------------------
run plain --settings "$sample"
check "plain run: exit 0" test "$(status_of plain)" -eq 0
run text --settings "$sample" --format text --dead-after 2
check "--format text is the plain report" cmp -s "$work/plain.out" "$work/text.out"
run digest --settings "$sample" --digest --dead-after 2
check "--digest appends after the plain report" \
    cmp -s "$work/plain.out" <(head -n "$(wc -l <"$work/plain.out")" "$work/digest.out")

# ---- JSON and CSV, read back ------------------------------------------------
run json --settings "$sample" --format json --dead-after 2
run csv --settings "$sample" --format csv --dead-after 2
check "json: exit 0, nothing on stderr" test "$(status_of json)" -eq 0 -a ! -s "$work/json.err"
check "csv: exit 0, nothing on stderr" test "$(status_of csv)" -eq 0 -a ! -s "$work/csv.err"
check "json and csv agree with the text report and the digest" py <<'PY'
import csv, json, re, sys
work = sys.argv[1]
doc = json.loads(open(f"{work}/json.out", "rb").read().decode("utf-8"))
assert doc["version"] == 1 and doc["family"] == "event-log", doc
assert doc["protocol"] == "mysql" and doc["host"] == "localhost", doc
assert doc["threshold"] == 30 and doc["dead_after"] == 2 and doc["since"] is None, doc
assert doc["complete"] is True and doc["error"] is None, doc
packs = doc["packs"]
assert [p["pack"] for p in packs] == sorted(p["pack"] for p in packs) and packs, packs
text = open(f"{work}/plain.out", encoding="utf-8").read().splitlines()
lines = [l for l in text if " hits on the whole pack, but no hits on the " in l]
from_json = [(p["label"], g["game"], g["total"], z)
             for p in packs for g in p["no_hit_games"] for z in g["zones"]]
from_text = []
for l in lines:
    m = re.match(r"(.*): game +(\d+) at .*: (-?\d+) hits on the whole pack, but no hits on the (.*)\.$", l)
    from_text.append((m[1], int(m[2]), int(m[3]), m[4]))
assert from_json == from_text, (from_json[:5], from_text[:5])
# The summary's counts table: label, 7 cells, total.
counts = {}
for l in text[text.index(next(l for l in text if l.startswith(" Pack"))) + 2:]:
    if not l:
        break
    label, numbers = l.rsplit(":", 1)
    counts[label] = [int(n) for n in numbers.split()]
for p in packs:
    if p["total"] > 0:
        assert counts[p["label"]] == p["hits"] + [p["total"]], (p["label"], counts[p["label"]], p["hits"])
    for s in p["sensors"]:
        assert s["games_without_hit"] == sum(s["zone"] in g["zones"] for g in p["no_hit_games"])
        assert s["dead"] == (s["silent_games"] >= 2)
        assert (s["silent_since"] is None) == (s["silent_games"] == 0)
rows = list(csv.reader(open(f"{work}/csv.out", newline="", encoding="utf-8")))
assert rows[0] == ["pack", "label", "zone", "games", "games_above_threshold", "hits",
                   "games_without_hit", "last_hit_game", "last_hit_start", "silent_games",
                   "silent_since", "dead"], rows[0]
expected = []
for p in packs:
    for s in p["sensors"]:
        column = ["weapon", "front", "left front shoulder", "right front shoulder", "", "", "back"].index(s["zone"])
        last = s["last_hit"] or {"game": "", "start": None}
        expected.append([str(p["pack"]), p["label"], s["zone"], str(p["games"]),
                         str(p["games_above_threshold"]), str(p["hits"][column]),
                         str(s["games_without_hit"]), str(last["game"]), last["start"] or "",
                         str(s["silent_games"]), s["silent_since"] or "",
                         "true" if s["dead"] else "false"])
assert rows[1:] == expected, (rows[1:3], expected[:2])
digest = open(f"{work}/digest.out", encoding="utf-8").read().splitlines()[len(text):]
dead = sum(s["dead"] for p in packs for s in p["sensors"])
assert digest[0] == "" and digest[1].endswith(f": {dead}"), digest[:2]
assert len(digest) == dead + 3, digest
silent = [int(re.search(r" silent in (\d+) game", l)[1]) for l in digest[2:-1]]
assert silent == sorted(silent, reverse=True), silent
PY

# ---- --check ----------------------------------------------------------------
run check_dead --settings "$sample" --check --dead-after 1 --format json
check "--check: 3 with a dead sensor" test "$(status_of check_dead)" -eq 3
run check_fine --settings "$sample" --check --dead-after 999999
check "--check: 0 without one" test "$(status_of check_fine)" -eq 0
check "--check: the text report as without it" cmp -s "$work/plain.out" "$work/check_fine.out"
printf '[Findings]\nDeadAfter=999999\n' | cat "$sample" - >"$work/patient.conf"
run check_settings --settings "$work/patient.conf" --check
check "--check: DeadAfter of the settings file" test "$(status_of check_settings)" -eq 0
run check_wins --settings "$work/patient.conf" --check --dead-after 1
check "--check: the command line wins over the settings file" test "$(status_of check_wins)" -eq 3

# ---- A failed run still writes its document whole ------------------------------
run failed --settings "$missing" --format json --check --dead-after 1
check "failed run: exit 1 under --check" test "$(status_of failed)" -eq 1
check "failed run: JSON whole, incomplete, with the error of stderr" py <<'PY'
import json, sys
work = sys.argv[1]
doc = json.load(open(f"{work}/failed.out", encoding="utf-8"))
last = open(f"{work}/failed.err", encoding="utf-8").read().splitlines()[-1]
assert doc["complete"] is False and doc["packs"] == [], doc
assert last == "quarnel-report: " + doc["error"], (last, doc["error"])
PY
run failed_csv --settings "$missing" --format csv
check "failed run: CSV header only" test "$(wc -l <"$work/failed_csv.out")" -eq 1

# ---- Labels the writers must quote or mend ----------------------------------
run labels_json --settings "$labels" --format json --threshold 1 --dead-after 3
run labels_csv --settings "$labels" --format csv --threshold 1 --dead-after 3
check "labels: valid UTF-8, quoted, mended, NULL starts as null" py <<'PY'
import csv, json, sys
work = sys.argv[1]
doc = json.loads(open(f"{work}/labels_json.out", "rb").read().decode("utf-8"))
labels = [p["label"] for p in doc["packs"]]
assert labels == ['Red, "the first"', "Bad \ufffd byte", "Tab\tbell\ufffd", "Caf\u00e9"], labels
p = doc["packs"][0]
assert p["games"] == 4 and p["games_above_threshold"] == 4, p
assert [g["start"] for g in p["no_hit_games"]] == [
    "2026-10-01T10:00:00", None, "2026-10-02T00:00:00", "2026-10-02T12:00:00"], p
weapon = p["sensors"][0]
assert weapon == {"zone": "weapon", "games_without_hit": 4, "last_hit": None, "silent_games": 4,
                  "silent_since": "2026-10-01T10:00:00", "dead": True}, weapon
weapon3 = doc["packs"][3]["sensors"][0]
assert weapon3["last_hit"] == {"game": 4, "start": "2026-10-02T12:00:00"}, weapon3
assert weapon3["silent_games"] == 0 and weapon3["dead"] is False, weapon3
rows = list(csv.reader(open(f"{work}/labels_csv.out", newline="", encoding="utf-8")))
assert [r[1] for r in rows[1::5]] == labels, rows
assert rows[1][7:9] == ["", ""] and rows[1][10] == "2026-10-01T10:00:00", rows[1]
assert rows[2][7:9] == ["4", "2026-10-02T12:00:00"] and rows[2][10] == "", rows[2]
PY

# ---- --since on the event log: server, general log, embedded engine -----------------
sql() { mariadb --no-defaults --socket="$MYSQL_UNIX_PORT" -uroot -ptulipcar -N -e "$1"; }
log=$work/general.log
sql "SET GLOBAL general_log_file = '$log'; SET GLOBAL general_log = ON"
run since_labels --settings "$labels" --format json --threshold 1 --since 2026-10-02
run since_none --settings "$labels" --threshold 1 --since 2027-01-01
run since_hostile --settings "$labels" --since "2026-10-02' OR '1'='1"
sql "SET GLOBAL general_log = OFF"
check "--since: a bad date is a bad option" test "$(status_of since_hostile)" -eq 2
check "--since: the server saw only the program's conditions, the first game's id bounding the packs" py "$log" <<'PY'
import re, sys
# Other tests may share the server: only the sessions on this database count.
entries = [m.groups() for m in (re.search(r"(\d+) (Connect|Query)\t(.*)", l)
           for l in open(sys.argv[2], encoding="utf-8", errors="replace")) if m]
ours = [id for id, kind, text in entries if kind == "Connect" and " on qt_findings_labels " in text]
assert len(ours) == 2, ours
for session, since, bound in zip(ours, ["2026-10-02", "2027-01-01"], [" AND E.Game_ID >= 3", ""]):
    queries = [text.rstrip("\n") for id, kind, text in entries
               if id == session and kind == "Query" and text.startswith("SELECT")]
    condition = f"G.Start_Time >= CAST('{since} 00:00:00' AS DATETIME)"
    assert len(queries) == 61, len(queries)
    assert queries[0] == ("SELECT MIN(G.Game_ID) AS First_Game_ID FROM vx_game_stats G WHERE "
                          + condition), queries[0]
    for n, q in enumerate(queries[1:]):
        assert q == (
            "SELECT E.Game_ID, Player_ID, Event_Type, G.Start_Time, P.Description FROM "
            "vx_player_event_log E JOIN vx_game_stats G ON E.Game_ID = G.Game_ID JOIN vx_packs P "
            f"ON E.Player_ID = P.Pack_ID WHERE Player_ID = {n} AND {condition}{bound} "
            "ORDER BY E.Game_ID"), q
PY
check "--since: only the games from then, none without a start" py <<'PY'
import json, sys
doc = json.load(open(f"{sys.argv[1]}/since_labels.out", encoding="utf-8"))
assert doc["since"] == "2026-10-02", doc["since"]
for p in doc["packs"]:
    assert p["games"] == 2 and [g["game"] for g in p["no_hit_games"]] == [3, 4], p
PY
run since_sample --settings "$sample" --since 2026-10-05T14:40
run since_sample_json --settings "$sample" --since 2026-10-05T14:40 --format json
run since_embedded --settings "$demo" --protocol mysqld-5 --since 2026-10-05T14:40
check "--since: fewer no-hit lines than the whole sample" test \
    "$(grep -c 'no hits' "$work/since_sample.out")" -lt "$(grep -c 'no hits' "$work/plain.out")"
check "--since: the embedded engine gives the server's report" \
    cmp -s "$work/since_sample.out" "$work/since_embedded.out"
check "--since: every game of the sample from then" py <<'PY'
import json, sys
doc = json.load(open(f"{sys.argv[1]}/since_sample_json.out", encoding="utf-8"))
starts = [g["start"] for p in doc["packs"] for g in p["no_hit_games"]]
assert starts and min(starts) >= "2026-10-05T14:40:00", min(starts)
PY
run days --settings "$sample" --days 0 --format json
check "--days 0: since today's midnight" py "$(date +%F)" <<'PY'
import json, sys
doc = json.load(open(f"{sys.argv[1]}/days.out", encoding="utf-8"))
assert doc["since"] == sys.argv[2] and doc["packs"] == [] and doc["complete"], doc
PY

# ---- --since on the hit table: dialects 1 and 3, server and embedded ------------
for dialect in 1 3; do
    for since in 2026-10-02T12:00 2026-10-02; do
        run "fb$dialect" --protocol firebird-2.0 --host "$fb_host" --settings "$work/fb$dialect.conf" \
            --threshold 5 --since "$since" --format json
        run "fb$dialect-embedded" --protocol firebirdd-2.0 --settings "$work/fb$dialect-copy.conf" \
            --threshold 5 --since "$since" --format json
        check "hit table, dialect $dialect, since $since: the games from then" py \
            "$since" "fb$dialect" "fb$dialect-embedded" <<'PY'
import json, sys
work, since = sys.argv[1], sys.argv[2]
expected = [9, 10] if "T" in since else [8, 9, 10]
docs = [json.load(open(f"{work}/{name}.out", encoding="utf-8")) for name in sys.argv[3:]]
for doc in docs:
    assert doc["complete"] and doc["family"] == "hit-table", doc
    assert [g["game"] for g in doc["packs"][0]["no_hit_games"]] == expected, doc
assert docs[0]["packs"] == docs[1]["packs"]
PY
    done
done

checks_done
