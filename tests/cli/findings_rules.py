#!/usr/bin/env python3
"""The findings' rules on generated arenas, one per case a technician meets:
a rarely hit zone with an ordinary silence, a dead zone whose pack drops
below the threshold, a second model of pack, a sensor never hit on a new
pack, a fading sensor, a sensor last hit before --since/--days, and a
silence that starts at a game without a start time; then odd values, the
exact edges of the fence and the weak-below line, and no pack compared.
Each arena goes into the event log on the MariaDB test server and the hit
table on the Firebird test server; quarnel-report's JSON, CSV, digest and
--check status are read back and compared with findings_model.py's,
computed from the same games, and each case's own claim is checked on the
program's document.

Fixed seeds: the same games every run. Prints one line per failed check
and exits 1 if any failed.

usage: findings_rules.py QUARNEL_REPORT FIREBIRD_DIR WORK_DIR
  (MYSQL_UNIX_PORT, QUARNEL_FIREBIRD_PORT, mariadb_test_password and
  firebird_test_password in the environment)
"""
import csv
import datetime
import io
import json
import os
import random
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

import findings_model as model
from findings_model import EVENT_LOG, HIT_TABLE, Game, Pack, Run

HERE = os.path.dirname(os.path.realpath(__file__))
FIREBIRD_SCRIPT = os.path.join(HERE, "..", "..", "scripts", "firebird-test-server.sh")

failures = []
passed = 0


def check(name, problems):
    """Records a check: `problems` is a list of texts, empty when it held."""
    global passed
    if problems:
        failures.append(name)
        print(f"FAILED: {name}", file=sys.stderr)
        for problem in problems[:12]:
            print(f"    {problem}", file=sys.stderr)
        if len(problems) > 12:
            print(f"    ... and {len(problems) - 12} more", file=sys.stderr)
    else:
        passed += 1


# ---- Arenas ---------------------------------------------------------------------------
# Each family's counters: its share of a pack's hits on a working pack.
BASE_SHARES = {EVENT_LOG: [0.06, 0.22, 0.15, 0.15, 0.10, 0.10, 0.22],
               HIT_TABLE: [0.30, 0.25, 0.17, 0.17, 0.11]}
# The zone each case is about, as each family's counter.
RARE, SHOULDER, FRONT, NEW, BACK = "rare", "shoulder", "front", "new", "back"
ROLES = {EVENT_LOG: {RARE: 0, SHOULDER: 2, FRONT: 1, NEW: 3, BACK: 6},
         HIT_TABLE: {RARE: 4, SHOULDER: 2, FRONT: 0, NEW: 3, BACK: 1}}


def label_of(family, pack_id):
    if family is HIT_TABLE:
        return f"{('Red', 'Blu', 'Yel')[pack_id % 3]} {pack_id // 3 + 1:2d}"
    return f"Pack {pack_id:02d}"


class Arena:
    """Games and packs as a run reads them, with the rows that hold them."""

    def __init__(self, name, family):
        self.name = name
        self.family = family
        self.rng = random.Random(f"{name}/{family.id}")
        self.starts = {}  # game id: start or None
        self.packs = {}

    def role(self, role):
        return ROLES[self.family][role]

    def shares(self, **changed):
        """The base shares with some roles' changed, the others scaled to
        fill the rest."""
        shares = list(BASE_SHARES[self.family])
        fixed = {self.role(role): share for role, share in changed.items()}
        rest = 1 - sum(fixed.values())
        free = sum(s for i, s in enumerate(shares) if i not in fixed)
        return [fixed.get(i, s * rest / free) for i, s in enumerate(shares)]

    def draw(self, hits, shares):
        counts = [0] * len(shares)
        for counter in self.rng.choices(range(len(shares)), weights=shares, k=hits):
            counts[counter] += 1
        return counts

    def schedule(self, games, first_day, per_day, no_start=()):
        """Games 1..games, per_day a day from first_day at 14:00, two hours apart."""
        for i in range(games):
            start = datetime.datetime.combine(first_day + datetime.timedelta(days=i // per_day),
                                              datetime.time(14 + 2 * (i % per_day)))
            self.starts[i + 1] = None if i + 1 in no_start else start

    def play_all(self, packs, games, last_hit=None):
        """Packs 0..packs-1 in every game at the base shares, 36 to 44 hits
        a game; last_hit (pack, counter, game): that sensor's last hit is
        one in that game."""
        for pack in range(packs):
            for game in range(1, games + 1):
                counts = self.draw(self.rng.randint(36, 44), self.shares())
                if last_hit and pack == last_hit[0] and game >= last_hit[2]:
                    counts[last_hit[1]] = 1 if game == last_hit[2] else 0
                self.play(pack, game, counts)

    def start_day(self, game):
        return self.starts[game].date()

    def play(self, pack_id, game, counts):
        pack = self.packs.setdefault(pack_id, Pack(pack_id, label_of(self.family, pack_id)))
        pack.games.append(Game(game, self.starts[game], counts))

    def model_packs(self):
        """The packs in the run's order, their games in the order of their ids."""
        order = (lambda p: (p % 3, p // 3)) if self.family is HIT_TABLE else (lambda p: p)
        packs = [self.packs[p] for p in sorted(self.packs, key=order)]
        for pack in packs:
            pack.games.sort(key=lambda g: g.game)
        return packs

    # -- Rows --------------------------------------------------------------------
    def mariadb_sql(self, database):
        rng = random.Random(f"{self.name}/rows")
        lines = [f"DROP DATABASE IF EXISTS {database};", f"CREATE DATABASE {database};",
                 f"USE {database};",
                 "CREATE TABLE vx_packs (Pack_ID INT PRIMARY KEY, Description VARCHAR(40));",
                 "CREATE TABLE vx_game_stats (Game_ID INT PRIMARY KEY, Start_Time DATETIME);",
                 "CREATE TABLE vx_player_event_log (Game_ID INT, Player_ID INT, Event_Type INT, "
                 "KEY (Player_ID));"]
        lines.append("INSERT INTO vx_packs VALUES " + ", ".join(
            f"({p.pack}, '{p.label}')" for p in self.packs.values()) + ";")
        lines.append("INSERT INTO vx_game_stats VALUES " + ", ".join(
            f"({g}, {sql_time(s)})" for g, s in sorted(self.starts.items())) + ";")
        events = []
        for pack in self.packs.values():
            for game in pack.games:
                # A hit is an event type 14 to 27, its zone the type modulo 7;
                # other events are no hit, and keep a game without hits read.
                for counter, count in enumerate(game.counts):
                    events += [(game.game, pack.pack, rng.choice((14, 21)) + counter)
                               for _ in range(count)]
                if game.total == 0 or rng.random() < 0.1:
                    events.append((game.game, pack.pack, rng.choice((3, 9, 30))))
        rng.shuffle(events)
        for i in range(0, len(events), 5000):
            lines.append("INSERT INTO vx_player_event_log VALUES " + ", ".join(
                f"({g}, {p}, {t})" for g, p, t in events[i:i + 5000]) + ";")
        return "\n".join(lines) + "\n"

    def firebird_sql(self):
        rng = random.Random(f"{self.name}/rows")
        lines = ["CREATE TABLE W5Games (Game_ID INTEGER NOT NULL, Start_Time TIMESTAMP);",
                 "CREATE TABLE W5Hits (Game_ID INTEGER NOT NULL, HitOn_ID INTEGER NOT NULL, "
                 "Location_1 INTEGER, Location_2 INTEGER, Location_3 INTEGER, "
                 "Location_4 INTEGER, Location_5 INTEGER);"]
        lines += [f"INSERT INTO W5Games VALUES ({g}, {sql_time(s)});"
                  for g, s in sorted(self.starts.items())]
        for pack in self.packs.values():
            for game in pack.games:
                # A game's hits in one or two rows; a 0 sometimes as NULL.
                first = [rng.randint(0, c) if rng.random() < 0.3 and c > 0 else c
                         for c in game.counts]
                rows = [first, [c - f for c, f in zip(game.counts, first)]]
                for row in rows if any(rows[1]) else rows[:1]:
                    cells = ", ".join("NULL" if c == 0 and rng.random() < 0.3 else str(c)
                                      for c in row)
                    lines.append(f"INSERT INTO W5Hits VALUES ({game.game}, {pack.pack}, {cells});")
        lines.append("COMMIT;")
        return "\n".join(lines) + "\n"


def sql_time(start):
    return "NULL" if start is None else f"'{start:%Y-%m-%d %H:%M:%S}'"


def pack_of(doc, pack_id):
    return next(p for p in doc["packs"] if p["pack"] == pack_id)


def sensor_of(doc, pack_id, zone):
    return next(s for s in pack_of(doc, pack_id)["sensors"] if s["zone"] == zone)


def zone_name(family, counter):
    return next(name for c, name, _ in family.zones if c == counter)


def column_of(family, counter):
    return family.counter_columns[counter]


def expect(problems, condition, text):
    if not condition:
        problems.append(text)


# ---- The cases --------------------------------------------------------------------------
# Each returns the arena and a claim: what the case is about, checked on the
# program's document, digest and --check status whatever the model says.
# A claim gets (doc, digest lines, status) and returns its problems.

def rare_zone(family):
    """Every pack's rare zone takes 2 % of the hits and works; one pack's has
    no hit in its last 8 games (an ordinary silence for such a zone). Under
    the old rule, silent in dead-after games above the threshold, it was
    dead."""
    arena = Arena("rare-zone", family)
    arena.schedule(80, datetime.date(2026, 10, 1), 2)
    rare = arena.role(RARE)
    for pack in range(12):
        for game in range(1, 81):
            silent = pack == 4 and game > 72
            arena.play(pack, game, arena.draw(arena.rng.randint(34, 46),
                                              arena.shares(rare=0 if silent else 0.02)))
    zone = zone_name(family, rare)

    def claim(doc, digest, status):
        problems = []
        dead = [(p["label"], s["zone"]) for p in doc["packs"] for s in p["sensors"] if s["dead"]]
        expect(problems, not dead, f"dead sensors on working packs: {dead}")
        long_silences = [s for p in doc["packs"] for s in p["sensors"]
                         if s["zone"] == zone and s["silent_games"] >= doc["dead_after"]]
        expect(problems, long_silences, "no rare zone silent in dead-after games: not the case")
        expect(problems, status != 3, f"--check {status}")
        return problems

    return arena, claim


def dead_shoulder(family):
    """A shoulder sensor dead in its pack's last 20 games, whose lost hits
    keep most of those games at or below the threshold: dead, not weak."""
    arena = Arena("dead-shoulder", family)
    arena.schedule(60, datetime.date(2026, 10, 1), 2)
    shoulder = arena.role(SHOULDER)
    for pack in range(10):
        for game in range(1, 61):
            counts = arena.draw(arena.rng.randint(31, 36), arena.shares())
            if pack == 3 and game > 40:
                counts[shoulder] = 0
            arena.play(pack, game, counts)
    zone = zone_name(family, shoulder)
    label = label_of(family, 3)

    def claim(doc, digest, status):
        problems = []
        s = sensor_of(doc, 3, zone)
        expect(problems, s["dead"] and not s["weak"], f"not dead, or weak: {s}")
        expect(problems, s["silent_games"] == 20 and s["silent_since"]["game"] == 41, s)
        above = [g for g in pack_of(doc, 3)["no_hit_games"] if zone in g["zones"]]
        expect(problems, len(above) < doc["dead_after"],
               f"{len(above)} silent games above the threshold: not the case")
        expect(problems, status == 3, f"--check {status}")
        expect(problems, any(l.startswith(f"{label} {zone}: dead since game 41 (") for l in digest),
               "no dead line in the digest")
        return problems

    return arena, claim


def second_model(family):
    """25 of 60 packs are an older model whose front takes 7 % of the hits
    against 18 % on the rest: a second model, not 25 faults."""
    arena = Arena("second-model", family)
    arena.schedule(20, datetime.date(2026, 10, 1), 2)
    front = arena.role(FRONT)
    older = [p for p in range(60) if p % 12 < 5]
    for pack in range(60):
        shares = arena.shares(front=0.07 if pack in older else 0.18)
        for game in range(1, 21):
            arena.play(pack, game, arena.draw(arena.rng.randint(36, 44), shares))
    zone = zone_name(family, front)

    def claim(doc, digest, status):
        problems = []
        weak = [(p["label"], s["zone"]) for p in doc["packs"] for s in p["sensors"] if s["weak"]]
        expect(problems, not weak, f"weak: {weak}")
        expect(problems, status == 0, f"--check {status}")
        # Without the fence, the old rule: (nearly) every older front is weak.
        compared = len(doc["packs"])
        old_rule = [p for p in doc["packs"] for s in p["sensors"] if s["zone"] == zone
                    and s["share"] < doc["weak_below"] / 100 * s["peer_share"]
                    and model.binomial_lower_tail(p["hits"][column_of(family, front)],
                                                  p["total"], s["peer_share"])
                    < model.FALSE_ALARM / (5 * compared)]
        expect(problems, len(old_rule) >= 20, f"{len(old_rule)} weak by the old rule: not the case")
        return problems

    return arena, claim


def new_pack(family):
    """A pack added three games ago: 150 hits, none on one zone. Not weak;
    silent (unusual) but not dead after 3 games, dead from --dead-after 3."""
    arena = Arena("new-pack", family)
    arena.schedule(40, datetime.date(2026, 10, 1), 2)
    new = arena.role(NEW)
    arena.play_all(10, 40)
    for game in (38, 39, 40):
        counts = arena.draw(50, arena.shares(new=0))
        arena.play(10, game, counts)
    zone = zone_name(family, new)
    label = label_of(family, 10)

    def claim(doc, digest, status):
        problems = []
        s = sensor_of(doc, 10, zone)
        expect(problems, s["last_hit"] is None and s["silent_hits"] == 150 and not s["weak"], s)
        dead = s["silent_games"] >= doc["dead_after"]
        expect(problems, s["dead"] == dead, f"dead {s['dead']} after {doc['dead_after']}")
        silent_line = next((l for l in digest if l.startswith("Silent sensors")), "")
        expect(problems, (f"{label} {zone}" in silent_line) != dead,
               f"silent list: {silent_line!r}")
        expect(problems, status == (3 if dead else 0), f"--check {status}")
        return problems

    return arena, claim


def fading(family):
    """Back sensors at 24 %; pack 1's falls to 3 % and pack 5's (hit far
    more) to 1 % over the last 40 of 400 games, 4 games a day: faded since
    the day of game 361, though not weak against the peers. Game 200 has no
    start time: in no day and no week; games 100 and 390 swapped their
    starts: days go by the calendar, not by the games' ids."""
    arena = Arena("fading", family)
    arena.schedule(400, datetime.date(2026, 7, 1), 4, no_start={200})
    arena.starts[100], arena.starts[390] = arena.starts[390], arena.starts[100]
    back = arena.role(BACK)
    for pack in range(6):
        for game in range(1, 401):
            hits = arena.rng.randint(140, 160) if pack == 5 else arena.rng.randint(18, 22)
            share = {1: 0.03, 5: 0.01}.get(pack, 0.24) if game > 360 else 0.24
            arena.play(pack, game, arena.draw(hits, arena.shares(back=share)))
    zone = zone_name(family, back)
    since = arena.start_day(361).isoformat()

    def claim(doc, digest, status):
        problems = []
        for pack in range(6):
            s = sensor_of(doc, pack, zone)
            if pack in (1, 5):
                expect(problems, s["faded"] and s["faded"]["since"] == since and s["weak"]
                       and not s["dead"], f"pack {pack}: {s}")
                expect(problems, s["share"] > doc["weak_below"] / 100 * s["peer_share"],
                       f"pack {pack}: weak against the peers too: not the case")
            else:
                expect(problems, s["faded"] is None, f"pack {pack}: {s}")
        expect(problems, status == 4, f"--check {status}")
        label = label_of(family, 1)
        expect(problems, any(l.startswith(f"{label} {zone}: weak: ") and f"; since {since}: " in l
                             for l in digest), "no weak line with since in the digest")
        return problems

    return arena, claim


def since_window(family):
    """Games over the last 40 days, two a day; pack 2's front is last hit in
    game 50, 16 days ago. Read from 10 days ago, it was not hit in the
    window: the digest says since when it has no hit, never "never hit"."""
    arena = Arena("since-window", family)
    today = datetime.date.today()
    arena.schedule(80, today - datetime.timedelta(days=40), 2)
    front = arena.role(FRONT)
    arena.play_all(8, 80, last_hit=(2, front, 50))
    zone = zone_name(family, front)
    label = label_of(family, 2)
    first_day = (today - datetime.timedelta(days=10)).isoformat()

    def claim(doc, digest, status):
        problems = []
        s = sensor_of(doc, 2, zone)
        expect(problems, s["dead"], s)
        expect(problems, not any("never hit" in l for l in digest), "never hit in the digest")
        line = next((l for l in digest if l.startswith(f"{label} {zone}: ")), "")
        if doc["since"] is None:
            expect(problems, s["last_hit"]["game"] == 50 and s["silent_since"]["game"] == 51, s)
            expect(problems, line.startswith(f"{label} {zone}: dead since game 51 (")
                   and ": no hit in its last 30 games, " in line, line)
        else:
            expect(problems, s["last_hit"] is None and s["silent_since"]["game"] == 61, s)
            expect(problems, line.startswith(f"{label} {zone}: dead: no hit since {first_day}, "
                                             "in its 20 games, which took "), line)
        expect(problems, status == 3, f"--check {status}")
        return problems

    return arena, claim


def no_start(family):
    """Pack 1's front is last hit in game 30; game 31 has no start time.
    Its silence starts there: silent_since is that game with a null start."""
    arena = Arena("no-start", family)
    arena.schedule(40, datetime.date(2026, 10, 1), 2, no_start={12, 31})
    front = arena.role(FRONT)
    arena.play_all(6, 40, last_hit=(1, front, 30))
    zone = zone_name(family, front)
    label = label_of(family, 1)

    def claim(doc, digest, status):
        problems = []
        s = sensor_of(doc, 1, zone)
        expect(problems, s["silent_since"] == {"game": 31, "start": None} and s["dead"], s)
        expect(problems, any(l.startswith(f"{label} {zone}: dead since game 31 (no start time): "
                                          "no hit in its last 10 games, ") for l in digest),
               "no dead line since game 31 (no start time)")
        return problems

    return arena, claim


def odd_values(family):
    """What the rules must get right beside the common case, on 7 packs (an
    odd count): pack 0's shoulder far below the rest (weak); pack 1's front
    took 10 % before it died (judged at 10 %, dead, never weak); pack 2's
    back last hit before two games without hits (its silence starts after
    them); pack 3 plays on one day only, pack 4 only games without a start
    time, below the threshold. Game ids are not in the order of the starts.
    In the hit table, pack 5's laser adds up to a negative count (not
    compared), its chest dies and its back fades (judged against its own
    past all the same); pack 6 has a game with a negative count and one with
    a negative total."""
    arena = Arena("odd-values", family)
    arena.schedule(30, datetime.date(2026, 10, 1), 2, no_start={17, 29, 30})
    arena.starts[9], arena.starts[12] = arena.starts[12], arena.starts[9]
    shoulder, front, back = arena.role(SHOULDER), arena.role(FRONT), arena.role(BACK)
    zeros = [0] * len(BASE_SHARES[family])
    for pack in (0, 1, 2, 5, 6):
        for game in range(1, 31):
            if pack == 0:
                counts = arena.draw(arena.rng.randint(36, 44), arena.shares(shoulder=0.03))
            elif pack == 1:
                counts = arena.draw(arena.rng.randint(36, 44),
                                    arena.shares(front=0.10 if game < 19 else 0))
            elif pack == 2 and game in (10, 11):
                counts = list(zeros)
            else:
                counts = arena.draw(arena.rng.randint(36, 44), arena.shares())
            if pack == 2 and game >= 10:
                counts[back] = 0
            if family is HIT_TABLE and pack == 5:
                counts[arena.role(RARE)] = -3 if game == 20 else 0
                if game >= 16:
                    counts[front] = 0
                if game > 20:
                    counts[back] = min(counts[back], 1)
            if family is HIT_TABLE and pack == 6 and game in (25, 26):
                counts = [-2] + counts[1:] if game == 25 else [-1] + zeros[1:]
            arena.play(pack, game, counts)
    # Few hits: at the zones' base shares, so that they move no quartile.
    for game in (1, 2):
        arena.play(3, game, [round(40 * share) for share in arena.shares()])
    for game in (17, 29, 30):
        arena.play(4, game, [round(25 * share) for share in arena.shares()])
    names = {role: zone_name(family, arena.role(role)) for role in (SHOULDER, FRONT, BACK)}

    def claim(doc, digest, status):
        problems = []
        s = sensor_of(doc, 0, names[SHOULDER])
        expect(problems, s["weak"] and s["faded"] is None and not s["dead"], f"pack 0: {s}")
        s = sensor_of(doc, 1, names[FRONT])
        expect(problems, s["dead"] and not s["weak"], f"pack 1: {s}")
        expect(problems, any(l.startswith(f"{label_of(family, 1)} {names[FRONT]}: dead since game 19 (")
                             and "; it took 1" in l for l in digest), "pack 1: no dead line at its own share")
        s = sensor_of(doc, 2, names[BACK])
        expect(problems, s["silent_since"]["game"] == 12 and s["last_hit"]["game"] == 9, f"pack 2: {s}")
        expect(problems, all(s["faded"] is None for s in pack_of(doc, 3)["sensors"]), "pack 3 faded")
        expect(problems, pack_of(doc, 4)["weeks"] == [] and pack_of(doc, 4)["games_above_threshold"] == 0,
               f"pack 4: {pack_of(doc, 4)}")
        if family is HIT_TABLE:
            p5 = pack_of(doc, 5)
            expect(problems, all(s["share"] is None for s in p5["sensors"]), "pack 5 compared")
            s = sensor_of(doc, 5, names[BACK])
            expect(problems, s["faded"] and s["weak"], f"pack 5: {s}")
        return problems

    return arena, claim


def edges(family):
    """Exact edges, 7 packs of 2048 hits (shares exact in binary): pack 0's
    front sits on the zone's lower fence (64 of 2048, Q1 256, Q3 384): not
    weak; its left front shoulder one hit below it: weak; its back on the
    weak-below line at --weak-below 20 (64 against a median 320): weak at 21
    and at the default 50, not at 20. 16 games each, two a day."""
    arena = Arena("edges", family)
    arena.schedule(16, datetime.date(2026, 10, 1), 2)
    front, back, shoulder = arena.role(FRONT), arena.role(BACK), arena.role(SHOULDER)
    fronts = [64, 256, 280, 320, 340, 384, 400]
    backs = [64, 300, 310, 320, 330, 340, 350]
    shoulders = [63] + fronts[1:]
    # The rest where nothing is judged: the event log's back shoulders, its
    # weapon and right front shoulder hit alike on every pack; the hit
    # table's right shoulder and laser.
    fixed, rest = ({0: 100, 3: 300}, (4, 5)) if family is EVENT_LOG else ({}, (3, 4))
    for pack in range(7):
        cells = [0] * len(BASE_SHARES[family])
        cells[front], cells[back], cells[shoulder] = fronts[pack], backs[pack], shoulders[pack]
        for counter, count in fixed.items():
            cells[counter] = count
        left = 2048 - sum(cells)
        cells[rest[0]] += left // 2
        cells[rest[1]] += left - left // 2
        for game in range(16):
            arena.play(pack, game + 1, [c // 16 + (game < c % 16) for c in cells])
    names = {role: zone_name(family, arena.role(role)) for role in (FRONT, BACK, SHOULDER)}

    def claim(doc, digest, status):
        weak = sorted(s["zone"] for s in pack_of(doc, 0)["sensors"] if s["weak"])
        expected = sorted([names[SHOULDER]] + ([names[BACK]] if doc["weak_below"] > 20 else []))
        others = [(p["label"], s["zone"]) for p in doc["packs"][1:] for s in p["sensors"] if s["weak"]]
        return ([f"pack 0 weak: {weak}, expected {expected}"] if weak != expected else []) + (
            [f"weak: {others}"] if others else [])

    return arena, claim


def none_compared(family):
    """No pack is compared: in the hit table every pack's laser adds up to a
    negative count; in the event log no game has a hit. Pack 1's chest (or
    front) is never hit, pack 2's fades: nothing is dead, weak or faded, and
    no silence has a chance."""
    arena = Arena("none-compared", family)
    arena.schedule(20, datetime.date(2026, 10, 1), 2)
    front, back = arena.role(FRONT), arena.role(BACK)
    for pack in range(4):
        for game in range(1, 21):
            counts = [0] * len(BASE_SHARES[family])
            if family is HIT_TABLE:
                counts = arena.draw(40, arena.shares(back=0.02 if pack == 2 and game > 10 else 0.25))
                counts[arena.role(RARE)] = -1 if game == 1 else 0
                if pack == 1:
                    counts[front] = 0
            arena.play(pack, game, counts)

    def claim(doc, digest, status):
        sensors = [s for p in doc["packs"] for s in p["sensors"]]
        problems = [f"{s}" for s in sensors if s["dead"] or s["weak"] or s["faded"]
                    or s["silence_chance"] is not None or s["share"] is not None
                    or s["peer_share"] is not None]
        expect(problems, status == 0, f"--check {status}")
        expect(problems, len(sensors) == 20, f"{len(sensors)} sensors")
        return problems

    return arena, claim


# name, arena maker, runs: (name, extra options, the model's run fields)
CASES = [
    ("rare-zone", rare_zone, [("all", [], {})]),
    ("dead-shoulder", dead_shoulder, [("all", [], {})]),
    ("second-model", second_model, [("all", [], {})]),
    ("new-pack", new_pack, [("all", [], {}), ("dead-after-3", ["--dead-after", "3"],
                                              {"dead_after": 3})]),
    ("fading", fading, [("all", [], {})]),
    ("since-window", since_window, [("all", [], {}), ("days", ["--days", "10"], {"days": 10}),
                                    ("since", ["--since", "{first_day}T12:00"], {"noon": True})]),
    ("no-start", no_start, [("all", [], {})]),
    ("odd-values", odd_values, [("all", [], {}),
                                ("options", ["--threshold", "35", "--dead-after", "8",
                                             "--weak-below", "40"],
                                 {"threshold": 35, "dead_after": 8, "weak_below": 40})]),
    ("edges", edges, [("all", [], {}),
                      ("weak-below-20", ["--weak-below", "20"], {"weak_below": 20}),
                      ("weak-below-21", ["--weak-below", "21"], {"weak_below": 21})]),
    ("none-compared", none_compared, [("all", [], {})]),
]


# ---- Running the program -------------------------------------------------------------------
def mariadb(sql):
    subprocess.run(["mariadb", "--no-defaults", f"--socket={os.environ['MYSQL_UNIX_PORT']}",
                    "-uroot", f"-p{os.environ['mariadb_test_password']}"],
                   input=sql, text=True, check=True)


def load(arena, work, firebird_dir):
    """Puts the arena's rows in a database of its own; returns the options
    that read it and the SQL that drops it afterwards, if any."""
    base = os.path.join(work, f"{arena.name}-{arena.family.id}")
    if arena.family is EVENT_LOG:
        database = "qt_rules_" + arena.name.replace("-", "_")
        mariadb(arena.mariadb_sql(database))
        section, user, password = "EventLogSettings", "root", os.environ["mariadb_test_password"]
        options, cleanup = [], f"DROP DATABASE {database};"
    else:
        with open(base + ".sql", "w", encoding="utf-8") as script:
            script.write(arena.firebird_sql())
        database = base + ".fdb"
        subprocess.run(["nice", FIREBIRD_SCRIPT, "create", firebird_dir, database, base + ".sql"],
                       check=True, stdout=subprocess.DEVNULL)
        section, user, password = "HitTableSettings", "SYSDBA", os.environ["firebird_test_password"]
        options, cleanup = ["--protocol", "firebird-2.0", "--host", firebird_host()], None
    # Private, as a settings file with a password must be.
    with open(os.open(base + ".conf", os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600), "w",
              encoding="utf-8") as conf:
        conf.write(f"[{section}]\nDatabase={database}\nUser={user}\nPassword={password}\n")
    return options + ["--settings", base + ".conf"], cleanup


def firebird_host():
    return f"127.0.0.1/{os.environ['QUARNEL_FIREBIRD_PORT']}"


def run_report(report, options):
    result = subprocess.run(["nice", report, *options], capture_output=True,
                            env=dict(os.environ, LC_ALL="C"))
    return result.returncode, result.stdout.decode("utf-8"), result.stderr.decode("utf-8")


def model_run(family, fields):
    """The model's run for a variant's fields, and the options it adds."""
    protocol, host = ("mysql", "localhost") if family is EVENT_LOG else ("firebird-2.0",
                                                                       firebird_host())
    run = Run(family, protocol, host, **{k: v for k, v in fields.items()
                                         if k in ("threshold", "dead_after", "weak_below")})
    first_day = datetime.date.today() - datetime.timedelta(days=10)
    if "days" in fields:
        run.since = first_day.isoformat()
        run.start_bound = datetime.datetime.combine(first_day, datetime.time())
    elif fields.get("noon"):
        run.since = f"{first_day.isoformat()}T12:00"
        run.start_bound = datetime.datetime.combine(first_day, datetime.time(12))
    return run


OUTPUTS = {"json": ["--format", "json", "--check"], "csv": ["--format", "csv", "--check"],
           "digest": ["--digest", "--check"]}


def compare(name, packs, run, claim, outputs):
    """Checks one variant's three outputs against the model and the claim."""
    expected_status = model.check_status(packs, run)
    check(f"{name}: --check's status, nothing on stderr", [
        f"{what}: exit {status}, expected {expected_status}; stderr {err!r}"
        for what, (status, _, err) in outputs.items() if status != expected_status or err])

    doc = json.loads(outputs["json"][1])
    check(f"{name}: JSON recomputed from the rows",
          model.same_values(model.document(packs, run), doc))

    rows = list(csv.reader(io.StringIO(outputs["csv"][1], newline=""), strict=True))
    header = [] if rows and rows[0] == model.CSV_HEADER else [f"header {rows[:1]}"]
    check(f"{name}: CSV recomputed from the rows",
          header + model.csv_mismatches(model.csv_rows(packs, run), rows[1:]))

    # The digest: from the empty line before its period to the end.
    text = outputs["digest"][1]
    at = text.rfind("\n\nPeriod: ")
    digest = text[at + 1:].split("\n")[:-1] if at >= 0 and text.endswith("\n") else []
    expected = model.digest(packs, run)
    check(f"{name}: the digest recomputed from the rows",
          [f"line {i}: {a!r}, expected {e!r}" for i, (e, a) in enumerate(zip(expected, digest))
           if e != a]
          + ([f"{len(digest)} lines, expected {len(expected)}"]
             if len(digest) != len(expected) else []))
    check(f"{name}: the case's claim", claim(doc, digest, outputs["json"][0]))


def main():
    if len(sys.argv) != 4:
        print(__doc__.strip().split("usage: ")[1], file=sys.stderr)
        return 2
    report, firebird_dir, work = sys.argv[1:]
    os.makedirs(work, exist_ok=True)
    arenas = [(case_name, runs, *make(family)) for family in (EVENT_LOG, HIT_TABLE)
              for case_name, make, runs in CASES]
    # Creating a database mostly waits: all of them at once.
    with ThreadPoolExecutor(max_workers=len(arenas)) as pool:
        loaded = list(pool.map(lambda a: load(a[2], work, firebird_dir), arenas))
    # The runs two at a time, the machine's cores.
    first_day = (datetime.date.today() - datetime.timedelta(days=10)).isoformat()
    with ThreadPoolExecutor(max_workers=2) as pool:
        variants = []
        for (case_name, runs, arena, claim), (options, _) in zip(arenas, loaded):
            for run_name, extra, fields in runs:
                extra = [o.format(first_day=first_day) for o in extra]
                futures = {what: pool.submit(run_report, report, options + extra + more)
                           for what, more in OUTPUTS.items()}
                variants.append((f"{case_name}/{arena.family.id}/{run_name}", arena, claim,
                                 model_run(arena.family, fields), futures))
        for name, arena, claim, run, futures in variants:
            compare(name, arena.model_packs(), run, claim,
                    {what: future.result() for what, future in futures.items()})
    mariadb("\n".join(cleanup for _, cleanup in loaded if cleanup))
    print(f"{passed} passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
