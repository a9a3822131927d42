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
# shellcheck source=SCRIPTDIR/../../scripts/test-passwords.sh
source "$here/../../scripts/test-passwords.sh"
export LC_ALL=C

conf() {  # conf NAME SECTION DATABASE USER PASSWORD
    printf '[%s]\nDatabase=%s\nUser=%s\nPassword=%s\n' "$2" "$3" "$4" "$5" >"$work/$1.conf"
    chmod 600 "$work/$1.conf"  # it holds a password
    echo "$work/$1.conf"
}
sample=$(conf sample EventLogSettings vx_system root "$mariadb_test_password")
labels=$(conf labels EventLogSettings qt_findings_labels root "$mariadb_test_password")
missing=$(conf missing EventLogSettings qt_missing_table root "$mariadb_test_password")
demo=$embedded/config/Quarnel/Quarnel.conf
fb_port=$(sed -n 's/^export QUARNEL_FIREBIRD_PORT=//p' "$firebird/env")
fb_host=127.0.0.1/$fb_port
# The server locks the files it opens: the embedded engine reads copies.
for dialect in 1 3; do
    cp "$firebird/db/since-dialect$dialect.fdb" "$work/copy-dialect$dialect.fdb"
    conf "fb$dialect" HitTableSettings "$firebird/db/since-dialect$dialect.fdb" SYSDBA "$firebird_test_password" >/dev/null
    conf "fb$dialect-copy" HitTableSettings "$work/copy-dialect$dialect.fdb" SYSDBA "$firebird_test_password" >/dev/null
done

# The weak rule comes from the model of the rules (findings_model.py); no
# bytecode beside the sources.
py() { PYTHONPATH=$here PYTHONDONTWRITEBYTECODE=1 python3 - "$work" "$@"; }

# ---- Without the new options nothing changes ------------------------------
run_report plain --settings "$sample"
check "plain run: exit 0" test "$(status_of plain)" -eq 0
run_report text --settings "$sample" --format text --dead-after 2
check "--format text is the plain report" cmp -s "$work/plain.out" "$work/text.out"
run_report digest --settings "$sample" --digest --dead-after 2
check "--digest appends after the plain report" \
    cmp -s "$work/plain.out" <(head -n "$(wc -l <"$work/plain.out")" "$work/digest.out")

# ---- JSON and CSV, read back ------------------------------------------------
run_report json --settings "$sample" --format json --dead-after 2
run_report csv --settings "$sample" --format csv --dead-after 2
check "json: exit 0, nothing on stderr" test "$(status_of json)" -eq 0 -a ! -s "$work/json.err"
check "csv: exit 0, nothing on stderr" test "$(status_of csv)" -eq 0 -a ! -s "$work/csv.err"
check "json and csv agree with the text report and the digest" py <<'PY'
import csv, json, re, sys
work = sys.argv[1]
doc = json.loads(open(f"{work}/json.out", "rb").read().decode("utf-8"))
assert doc["version"] == 2 and doc["family"] == "event-log", doc
assert doc["protocol"] == "mysql" and doc["host"] == "localhost", doc
assert doc["threshold"] == 30 and doc["dead_after"] == 2 and doc["since"] is None, doc
assert doc["weak_below"] == 50 and list(doc).index("weak_below") == list(doc).index("dead_after") + 1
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
import findings_model as model
bound = model.Peers(packs).bound
for p in packs:
    if p["total"] > 0:
        assert counts[p["label"]] == p["hits"] + [p["total"]], (p["label"], counts[p["label"]], p["hits"])
    # Every game of the sample has a start: each is in one week.
    assert sum(w["games"] for w in p["weeks"]) == p["games"], p["weeks"]
    assert [w["week"] for w in p["weeks"]] == sorted({w["week"] for w in p["weeks"]}), p["weeks"]
    for s in p["sensors"]:
        assert s["games_without_hit"] == sum(s["zone"] in g["zones"] for g in p["no_hit_games"])
        chance = s["silence_chance"]
        # The silence's chance judged at the peer share or lower.
        assert (chance is None) == (s["silent_games"] == 0), s
        assert chance is None or chance >= (1 - s["peer_share"]) ** s["silent_hits"] * (1 - 1e-12), s
        assert s["dead"] == (chance is not None and s["silent_games"] >= 2 and chance < bound), s
        assert (s["silent_since"] is None) == (s["silent_games"] == 0)
rows = list(csv.reader(open(f"{work}/csv.out", newline="", encoding="utf-8")))
assert rows[0] == model.CSV_HEADER, rows[0]
problems = model.csv_mismatches(model.document_csv_rows(doc), rows[1:])
assert not problems, problems[:5]
problems, weak = model.peer_mismatches(doc)
assert not problems, problems[:5]
digest = open(f"{work}/digest.out", encoding="utf-8").read().splitlines()[len(text):]
dead = [(p["label"], s) for p in packs for s in p["sensors"] if s["dead"]]
assert digest[0] == "" and digest[1] == "Period: all games; 120 games read.", digest[:2]
assert digest[2] == f"Dead sensors (no hit for longer than chance allows): {len(dead)}", digest[2]
# Worst first: the least likely silence.
dead.sort(key=lambda d: d[1]["silence_chance"])
for line, (label, s) in zip(digest[3:], dead):
    assert line.startswith(f"{label} {s['zone']}: dead since game {s['silent_since']['game']} ("), line
assert digest[3 + len(dead)].startswith("Weak sensors (") and digest[3 + len(dead)].endswith(": 0")
assert len(digest) == 4 + len(dead), digest
# Dead after 2 games: the sample's five sensors that died, none weak.
assert sorted(label + " " + s["zone"] for label, s in dead) == [
    "Blue 03 left front shoulder", "Blue 07 back", "Yellow 09 weapon", "Yellow 15 front",
    "Yellow 18 right front shoulder"], dead
assert not weak, weak
PY

# ---- --check ----------------------------------------------------------------
run_report sample_weak --settings "$sample" --format json --dead-after 999999
check "the sample's worn sensors: dead after 2 games, weak when never dead but once hit" py <<'PY'
import json, sys, findings_model as model
doc = json.load(open(f"{sys.argv[1]}/sample_weak.out", encoding="utf-8"))
problems, weak = model.peer_mismatches(doc)
assert not problems, problems[:5]
# Blue 03's left front shoulder, never hit, is not weak.
assert weak == [("Blue 07", "back"), ("Yellow 15", "front")], weak
PY
run_report check_dead --settings "$sample" --check --dead-after 1 --format json
check "--check: 3 with a dead sensor" test "$(status_of check_dead)" -eq 3
run_report check_fine --settings "$sample" --check --dead-after 999999
check "--check: 4 without a dead sensor, with the sample's weak ones" \
    test "$(status_of check_fine)" -eq 4
check "--check: the text report as without it" cmp -s "$work/plain.out" "$work/check_fine.out"
printf '[Findings]\nDeadAfter=999999\n' | cat "$sample" - >"$work/patient.conf"
run_report check_settings --settings "$work/patient.conf" --check
check "--check: DeadAfter of the settings file" test "$(status_of check_settings)" -eq 4
run_report check_wins --settings "$work/patient.conf" --check --dead-after 1
check "--check: the command line wins over the settings file" test "$(status_of check_wins)" -eq 3

# ---- A failed run still writes its document whole ------------------------------
run_report failed --settings "$missing" --format json --check --dead-after 1
check "failed run: exit 1 under --check" test "$(status_of failed)" -eq 1
check "failed run: JSON whole, incomplete, with the error of stderr" py <<'PY'
import json, sys
work = sys.argv[1]
doc = json.load(open(f"{work}/failed.out", encoding="utf-8"))
last = open(f"{work}/failed.err", encoding="utf-8").read().splitlines()[-1]
assert doc["complete"] is False and doc["packs"] == [], doc
assert last == "quarnel-report: " + doc["error"], (last, doc["error"])
PY
run_report failed_csv --settings "$missing" --format csv
check "failed run: CSV header only" test "$(wc -l <"$work/failed_csv.out")" -eq 1

# ---- Labels the writers must quote or mend ----------------------------------
run_report labels_json --settings "$labels" --format json --threshold 1 --dead-after 3
run_report labels_csv --settings "$labels" --format csv --threshold 1 --dead-after 3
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
# Game 2 has no start: in no week.
assert p["weeks"] == [{"week": "2026-09-28", "games": 3, "total": 6, "hits": [0, 6, 0, 0, 0, 0, 0]}], p
# Only one pack hits a weapon: the zone's peer share is 0, and no silence there is dead.
weapon = p["sensors"][0]
assert weapon == {"zone": "weapon", "games_without_hit": 4, "last_hit": None, "silent_games": 4,
                  "silent_since": {"game": 1, "start": "2026-10-01T10:00:00"}, "dead": False,
                  "share": 0, "peer_share": 0, "weak": False, "silent_hits": 8,
                  "silence_chance": 1, "faded": None}, weapon
weapon3 = doc["packs"][3]["sensors"][0]
assert weapon3["last_hit"] == {"game": 4, "start": "2026-10-02T12:00:00"}, weapon3
assert weapon3["silent_games"] == 0 and weapon3["dead"] is False, weapon3
rows = list(csv.reader(open(f"{work}/labels_csv.out", newline="", encoding="utf-8")))
assert [r[1] for r in rows[1::5]] == labels, rows
assert rows[1][7:9] == ["", ""] and rows[1][10] == "2026-10-01T10:00:00", rows[1]
assert rows[2][7:9] == ["4", "2026-10-02T12:00:00"] and rows[2][10] == "", rows[2]
PY

# ---- --since on the event log: server, general log, embedded engine -----------------
sql() { mariadb --no-defaults --socket="$MYSQL_UNIX_PORT" -uroot -p"$mariadb_test_password" -N -e "$1"; }
log=$work/general.log
sql "SET GLOBAL general_log_file = '$log'; SET GLOBAL general_log = ON"
run_report since_labels --settings "$labels" --format json --threshold 1 --since 2026-10-02
run_report since_none --settings "$labels" --threshold 1 --since 2027-01-01
run_report since_hostile --settings "$labels" --since "2026-10-02' OR '1'='1"
sql "SET GLOBAL general_log = OFF"
check "--since: a bad date is a bad option" test "$(status_of since_hostile)" -eq 2
check "--since: the server saw only the program's conditions, the first game's id bounding the packs" py "$log" <<'PY'
import re, sys
# Other tests may share the server: only the sessions on this database count.
entries = [m.groups() for m in (re.search(r"(\d+) (Connect|Query)\t(.*)", l)
           for l in open(sys.argv[2], encoding="utf-8", errors="replace")) if m]
ours = [id for id, kind, text in entries if kind == "Connect" and " on qt_findings_labels " in text]
assert len(ours) == 2, ours
# The JSON run reads the newest game first; the plain report does not.
for session, since, bound, findings in zip(ours, ["2026-10-02", "2027-01-01"],
                                           [" AND E.Game_ID >= 3", ""], [True, False]):
    queries = [text.rstrip("\n") for id, kind, text in entries
               if id == session and kind == "Query" and text.startswith("SELECT")]
    condition = f"G.Start_Time >= CAST('{since} 00:00:00' AS DATETIME)"
    if findings:
        assert queries.pop(0) == (
            "SELECT G.Game_ID AS Newest_Game_ID, G.Start_Time AS Newest_Start_Time "
            "FROM vx_game_stats G WHERE G.Game_ID = (SELECT MAX(Game_ID) FROM vx_game_stats)")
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
run_report since_sample --settings "$sample" --since 2026-10-05T14:40
run_report since_sample_json --settings "$sample" --since 2026-10-05T14:40 --format json
run_report since_embedded --settings "$demo" --protocol mysqld-5 --since 2026-10-05T14:40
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
run_report days --settings "$sample" --days 0 --format json
check "--days 0: since today's midnight" py "$(date +%F)" <<'PY'
import json, sys
doc = json.load(open(f"{sys.argv[1]}/days.out", encoding="utf-8"))
assert doc["since"] == sys.argv[2] and doc["packs"] == [] and doc["complete"], doc
PY

# ---- --since on the hit table: dialects 1 and 3, server and embedded ------------
for dialect in 1 3; do
    for since in 2026-10-02T12:00 2026-10-02; do
        run_report "fb$dialect" --protocol firebird-2.0 --host "$fb_host" --settings "$work/fb$dialect.conf" \
            --threshold 5 --since "$since" --format json
        run_report "fb$dialect-embedded" --protocol firebirdd-2.0 --settings "$work/fb$dialect-copy.conf" \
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

# ---- Weak sensors: a fixture per family, --check 0/3/4, --weak-below ------------
# Six packs, twenty games of 40 hits, 8 on each tested zone, except: Red 03's
# front takes 2 a game (weak); Red 05's weapon 2 a game, none in the last 8
# games (weak, and dead up to --dead-after 8: such a silence is far beyond
# chance at its own share of 5 % before; silent when neither).
mariadb --no-defaults --socket="$MYSQL_UNIX_PORT" -uroot -p"$mariadb_test_password" <<'SQL'
DROP DATABASE IF EXISTS qt_findings_weak;
CREATE DATABASE qt_findings_weak;
USE qt_findings_weak;
CREATE TABLE vx_packs (Pack_ID INT PRIMARY KEY, Description VARCHAR(40));
CREATE TABLE vx_game_stats (Game_ID INT PRIMARY KEY, Start_Time DATETIME);
CREATE TABLE vx_player_event_log (Game_ID INT, Player_ID INT, Event_Type INT, KEY (Player_ID));
INSERT INTO vx_packs SELECT seq, CONCAT('Red 0', seq + 1) FROM seq_0_to_5;
INSERT INTO vx_game_stats SELECT seq, '2026-10-01 10:00:00' + INTERVAL seq HOUR FROM seq_1_to_20;
INSERT INTO vx_player_event_log
    SELECT g.seq, p.seq,
           ELT(1 + k.seq MOD 5, IF(p.seq = 4 AND (k.seq > 10 OR g.seq > 12), 19, 14),
               IF(p.seq = 2 AND k.seq > 10, 18, 15), 16, 17, 20)
    FROM seq_1_to_20 g, seq_0_to_5 p, seq_1_to_40 k;
SQL
weak=$(conf weak EventLogSettings qt_findings_weak root "$mariadb_test_password")
printf '[Findings]\nWeakBelow=1\nDeadAfter=9\n' | cat "$weak" - >"$work/weak-settings.conf"
conf fb-weak HitTableSettings "$firebird/db/weak-hits.fdb" SYSDBA "$firebird_test_password" >/dev/null
fb_weak=(--protocol firebird-2.0 --host "$fb_host" --settings "$work/fb-weak.conf")
# name | --check's status | the weak sensors (label zone;...) | the dead ones | the
# silent ones | arguments
weakCases=(
    "weak|4|Red 03 front;Red 05 weapon|||--settings $weak --dead-after 9"
    "weak_dead|3|Red 03 front|Red 05 weapon||--settings $weak"
    "weak_below|0|||Red 05 weapon|--settings $weak --dead-after 9 --weak-below 1"
    "weak_settings|0|||Red 05 weapon|--settings $work/weak-settings.conf"
    "weak_wins|4|Red 03 front;Red 05 weapon|||--settings $work/weak-settings.conf --weak-below=50"
    "fb_weak|4|Yel  1 chest||Red  2 laser|${fb_weak[*]}"
    "fb_weak_dead|3|Yel  1 chest|Red  2 laser||${fb_weak[*]} --dead-after 4"
)
for case in "${weakCases[@]}"; do
    IFS='|' read -r name status weak_ones dead_ones silent_ones arguments <<<"$case"
    # shellcheck disable=SC2086
    {
        run_report "$name" $arguments --check --format json
        run_report "$name-csv" $arguments --check --format csv
        run_report "$name-digest" $arguments --check --digest
    }
    for output in "$name" "$name-csv" "$name-digest"; do
        check "$output: --check gives $status" test "$(status_of "$output")" -eq "$status"
    done
    check "$name: the weak, dead and silent sensors, in JSON, CSV and the digest" \
        py "$name" "$weak_ones" "$dead_ones" "$silent_ones" <<'PY'
import csv, json, re, sys, findings_model as model
work, name, weak_ones, dead_ones, silent_ones = sys.argv[1:]
doc = json.load(open(f"{work}/{name}.out", encoding="utf-8"))
problems, _ = model.peer_mismatches(doc)
assert not problems, problems[:5]
named = lambda test: sorted(f"{p['label']} {s['zone']}" for p in doc["packs"] for s in p["sensors"]
                            if test(s))
listed = lambda names: sorted(n for n in names.split(";") if n)
weak, dead = named(lambda s: s["weak"]), named(lambda s: s["dead"])
assert weak == listed(weak_ones) and dead == listed(dead_ones), (weak, dead)
assert all(s["faded"] is None for p in doc["packs"] for s in p["sensors"]), doc
rows = list(csv.DictReader(open(f"{work}/{name}-csv.out", newline="", encoding="utf-8")))
sensors = [(p, s) for p in doc["packs"] for s in p["sensors"]]
assert len(rows) == len(sensors)
for row, (p, s) in zip(rows, sensors):
    assert float(row["share"]) == s["share"] and float(row["peer_share"]) == s["peer_share"], row
    assert row["weak"] == ("true" if s["weak"] else "false"), row
digest = open(f"{work}/{name}-digest.out", encoding="utf-8").read().splitlines()
at = next(i for i, l in enumerate(digest) if l.startswith("Weak sensors ("))
assert digest[at] == ("Weak sensors (far below the same zone on the other packs, or below their "
                      f"own past): {len(weak)}"), digest[at]
# Worst first: the share against the peers', as the lines give them.
names, ratios = [], []
for l in digest[at + 1:at + 1 + len(weak)]:
    m = re.fullmatch(r"(.*): weak: (\d+\.\d) % of the pack's hits, the packs' median "
                     r"(\d+\.\d) % \((\d+) of (\d+) hits\)\.", l)
    assert m, l
    names.append(m[1])
    ratios.append(float(m[2]) / float(m[3]))
assert sorted(names) == weak and ratios == sorted(ratios), digest[at:]
rest = digest[at + 1 + len(weak):]
silent = listed(silent_ones)
assert rest == ([] if not silent else [
    f"Silent sensors (no hit for longer than usual, not yet dead): {len(silent)}: {', '.join(silent)}."]), rest
PY
done
check "weak: the digest's line, worst first, in the pack's words" grep -qxF \
    "Red 05 weapon: weak: 3.0 % of the pack's hits, the packs' median 20.0 % (24 of 800 hits)." \
    "$work/weak-digest.out"
check "weak: Red 05's weapon comes before Red 03's front" test \
    "$(grep ": weak: " "$work/weak-digest.out" | cut -d: -f1 | tr '\n' ';')" = \
    "Red 05 weapon;Red 03 front;"
check "weak_dead: dead since its first silent game, at its own share before" grep -qxF \
    "Red 05 weapon: dead since game 13 (2026-10-01 23:00): no hit in its last 8 games, which took 320 hits on the pack; it took 5.0 % of the pack's hits before." \
    "$work/weak_dead-digest.out"
LC_ALL=de_DE.UTF-8 run_report weak_de --settings "$weak" --digest
check "weak: percentages in the user's LC_NUMERIC, dates ISO 8601 whatever the locale" grep -qxF \
    "Red 03 front: weak: 5,0 % of the pack's hits, the packs' median 20,0 % (40 of 800 hits)." \
    "$work/weak_de.out"
check "dead: dates ISO 8601 whatever the locale" grep -qxF \
    "Red 05 weapon: dead since game 13 (2026-10-01 23:00): no hit in its last 8 games, which took 320 hits on the pack; it took 5,0 % of the pack's hits before." \
    "$work/weak_de.out"
for bad in 0 100 50.5 ""; do
    run_report weak_bad --settings "$weak" --weak-below "$bad"
    check "--weak-below '$bad': exit 2" test "$(status_of weak_bad)" -eq 2
    check "--weak-below '$bad': the reason" grep -qF \
        "quarnel-report: --weak-below must be a whole number of percent from 1 to 99" \
        "$work/weak_bad.err"
done
run_report weak_help --help
check "--help lists --weak-below" grep -qE -- "^  --weak-below P " "$work/weak_help.out"
check "--help names exit status 4" grep -qF "4 under --check: none is dead but one is weak" \
    "$work/weak_help.out"

checks_done
