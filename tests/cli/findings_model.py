"""The findings of a run written again from their rules, apart from the
program: given every game that a run reads (per pack, its counters and its
start), what the JSON document, the CSV table, the digest and --check's
exit status must say. Dead and silent from the silence's chance, weak
against the peers (binomial tail, weak-below, lower fence) and faded against
the sensor's own days (likelihood ratio over every split), weeks and states.

Pure Python, no database: the tests that load the same games into a server
compare its output with what this module predicts.
"""
import datetime
import math
from dataclasses import dataclass, field
from decimal import ROUND_HALF_EVEN, Decimal, localcontext

FALSE_ALARM = 0.001


@dataclass(frozen=True)
class Family:
    id: str
    # The summary's column of each of the scan's counters.
    counter_columns: tuple
    # (counter, name, column) of each tested zone, in the report's order.
    zones: tuple


EVENT_LOG = Family("event-log", (0, 1, 2, 3, 4, 5, 6),
                   ((0, "weapon", 0), (1, "front", 1), (2, "left front shoulder", 2),
                    (3, "right front shoulder", 3), (6, "back", 6)))
HIT_TABLE = Family("hit-table", (1, 2, 3, 4, 5),
                   ((0, "chest", 1), (1, "back", 2), (2, "left shoulder", 3),
                    (3, "right shoulder", 4), (4, "laser", 5)))


@dataclass
class Game:
    game: int
    start: datetime.datetime | None
    counts: list  # per counter of the family, as the rows sum them

    @property
    def total(self):
        return sum(self.counts)


@dataclass
class Pack:
    pack: int
    label: str
    games: list = field(default_factory=list)  # in the order of their ids


@dataclass
class Run:
    family: Family
    protocol: str
    host: str
    threshold: int = 30
    dead_after: int = 5
    weak_below: int = 50
    since: str | None = None  # as the document shows it
    start_bound: datetime.datetime | None = None  # the first start read
    complete: bool = True


# ---- Statistics ------------------------------------------------------------------
def median(values):
    values = sorted(values)
    n = len(values)
    if n % 2:
        return values[n // 2]
    return (values[n // 2 - 1] + values[n // 2]) / 2


def lower_fence(values):
    """Q1 - 1.5 (Q3 - Q1), the quartiles the medians of the lower and the
    upper half (an odd count's middle value in neither); None below two."""
    values = sorted(values)
    n = len(values)
    if n < 2:
        return None
    q1 = median(values[:n // 2])
    q3 = median(values[(n + 1) // 2:])
    return q1 - 1.5 * (q3 - q1)


def binomial_lower_tail(k, n, p):
    """P(X <= k) for X ~ Binomial(n, p), summed in logarithms."""
    if k >= n:
        return 1.0
    if p <= 0:
        return 1.0
    if p >= 1:
        return 0.0
    logs = [math.lgamma(n + 1) - math.lgamma(i + 1) - math.lgamma(n - i + 1)
            + i * math.log(p) + (n - i) * math.log1p(-p) for i in range(k + 1)]
    top = max(logs)
    return math.exp(top) * sum(math.exp(x - top) for x in logs)


def _xlogy(x, y):
    return 0.0 if x == 0 else x * math.log(y)


def likelihood_ratio(k1, t1, k2, t2):
    """G of two binomial sides against their pooled share."""
    q = (k1 + k2) / (t1 + t2)
    g = 0.0
    for k, t in ((k1, t1), (k2, t2)):
        g += _xlogy(k, k / (t * q)) + _xlogy(t - k, (t - k) / (t * (1 - q)))
    return 2 * g


# ---- The findings ------------------------------------------------------------------
def games_read(pack, run):
    if run.start_bound is None:
        return list(pack.games)
    return [g for g in pack.games if g.start is not None and g.start >= run.start_bound]


def _mark(game):
    if game is None:
        return None
    return {"game": game.game, "start": _start(game.start)}


def _start(start):
    return None if start is None else start.strftime("%Y-%m-%dT%H:%M:%S")


def _monday(day):
    return day - datetime.timedelta(days=day.weekday())


def _add_columns(cells, game, family):
    """Adds a game's counters to the summary's seven columns."""
    for counter, count in enumerate(game.counts):
        cells[family.counter_columns[counter]] += count


def _pack_base(pack, run):
    """The pack's fields and its sensors' unjudged ones, from its games read."""
    family = run.family
    games = games_read(pack, run)
    hits = [0] * 7
    for g in games:
        _add_columns(hits, g, family)
    weeks = {}
    for g in games:
        if g.start is None:
            continue
        week = weeks.setdefault(_monday(g.start.date()), {"games": 0, "total": 0, "hits": [0] * 7})
        week["games"] += 1
        week["total"] += g.total
        _add_columns(week["hits"], g, family)
    no_hit_games = []
    for g in games:
        if run.threshold < g.total:
            zones = [name for counter, name, _ in family.zones if g.counts[counter] == 0]
            if zones:
                no_hit_games.append({"game": g.game, "start": _start(g.start), "total": g.total,
                                     "zones": zones})
    # Days: games with a start, hits and no negative count, by start date.
    days = {}
    for g in games:
        if g.start is None or g.total <= 0 or min(g.counts) < 0:
            continue
        day = days.setdefault(g.start.date(), [0, [0] * len(g.counts)])
        day[0] += g.total
        for counter, count in enumerate(g.counts):
            day[1][counter] += count
    sensors = []
    for counter, name, column in family.zones:
        hit_games = [i for i, g in enumerate(games) if g.counts[counter] > 0]
        last = hit_games[-1] if hit_games else -1
        silent_at = [i for i in range(last + 1, len(games)) if games[i].total > 0]
        silence = [games[i] for i in silent_at]
        before = games[:silent_at[0]] if silent_at else games
        sensors.append({
            "zone": name, "counter": counter, "column": column,
            "games_without_hit": sum(name in g["zones"] for g in no_hit_games),
            "last_hit": games[last] if hit_games else None,
            "silent_games": len(silence),
            "silent_hits": sum(g.total for g in silence),
            "silent_since": silence[0] if silence else None,
            "hits_before": sum(g.counts[counter] for g in before),
            "total_before": sum(g.total for g in before),
        })
    return {
        "pack": pack.pack, "label": pack.label, "games": len(games),
        "games_above_threshold": sum(run.threshold < g.total for g in games),
        "hits": hits, "total": sum(hits),
        "weeks": [{"week": monday.isoformat(), **weeks[monday]} for monday in sorted(weeks)],
        "no_hit_games": no_hit_games,
        "days": [(day, *days[day]) for day in sorted(days)],
        "games_with_hits": sum(g.total > 0 for g in games),
        "sensors": sensors,
    }


def _fade(days, counter, weak_below, bound):
    """The split of the sensor's days with the largest G among the
    candidates, when it makes the sensor faded."""
    m = len(days)
    best = None
    k_all = sum(d[2][counter] for d in days)
    t_all = sum(d[1] for d in days)
    k1 = t1 = 0
    for j in range(1, m):  # day j (0-based) is the first one since
        k1 += days[j - 1][2][counter]
        t1 += days[j - 1][1]
        k2, t2 = k_all - k1, t_all - t1
        if not (t1 > 0 and t2 > 0 and k1 > 0 and k2 / t2 < weak_below / 100 * (k1 / t1)):
            continue
        g = likelihood_ratio(k1, t1, k2, t2)
        if best is None or g > best[0]:
            best = (g, j, k1, t1, k2, t2)
    if best is None:
        return None
    g, j, k1, t1, k2, t2 = best
    chance = math.erfc(math.sqrt(g / 2))
    if not (chance * (m - 1) < bound and k2 > 0):
        return None
    return {"since": days[j][0].isoformat(), "share_before": k1 / t1, "share_since": k2 / t2,
            "hits_since": k2, "total_since": t2}


class Peers:
    """What a sensor is judged against, from each pack's seven cells and
    total (dicts with "hits" and "total", as the JSON's packs): the compared
    packs (total above 0, no negative cell), the zone's peer share and lower
    fence over them, and the bound, 0.001 over the sensors compared."""

    def __init__(self, packs):
        self.compared = [p["total"] > 0 and min(p["hits"]) >= 0 for p in packs]
        self._packs = packs
        count = sum(self.compared)
        self.bound = FALSE_ALARM / (5 * count) if count else None

    def shares(self, column):
        return [p["hits"][column] / p["total"] for p, c in zip(self._packs, self.compared) if c]

    def peer(self, column):
        shares = self.shares(column)
        return median(shares) if shares else None

    def share(self, index, column):
        p = self._packs[index]
        return p["hits"][column] / p["total"] if self.compared[index] else None

    def weak(self, index, column, weak_below, dead, hit):
        """Weak against its peers: compared, not dead, hit, the peer share
        above 0, below weak-below percent of it and below the lower fence,
        and the binomial lower tail below the bound."""
        if not self.compared[index] or dead or not hit:
            return False
        peer, share, fence = self.peer(column), self.share(index, column), lower_fence(self.shares(column))
        p = self._packs[index]
        return (peer > 0 and share < weak_below / 100 * peer and fence is not None and share < fence
                and binomial_lower_tail(p["hits"][column], p["total"], peer) < self.bound)


def judge(packs, run):
    """Every pack's fields as the JSON document has them, plus what the
    digest reads (under keys that start with an underscore)."""
    bases = [_pack_base(p, run) for p in packs]
    bases = [b for b in bases if b["games"] > 0]
    peers = Peers(bases)
    bound = peers.bound
    out = []
    for index, b in enumerate(bases):
        sensors = []
        for s in b["sensors"]:
            column = s["column"]
            peer = peers.peer(column)
            chance = q = None
            if s["silent_games"] > 0 and peer is not None:
                q = peer
                if s["total_before"] > 0 and s["hits_before"] / s["total_before"] < peer:
                    q = s["hits_before"] / s["total_before"]
                chance = (1 - q) ** s["silent_hits"]
            dead = (chance is not None and q > 0 and s["silent_games"] >= run.dead_after
                    and chance < bound)
            silent = not dead and chance is not None and chance < FALSE_ALARM
            hit = s["last_hit"] is not None
            weak_peers = peers.weak(index, column, run.weak_below, dead, hit)
            faded = None
            if bound is not None and not dead and hit:
                faded = _fade(b["days"], s["counter"], run.weak_below, bound)
            sensors.append({
                "zone": s["zone"], "games_without_hit": s["games_without_hit"],
                "last_hit": _mark(s["last_hit"]), "silent_games": s["silent_games"],
                "silent_since": _mark(s["silent_since"]), "dead": dead,
                "share": peers.share(index, column), "peer_share": peer,
                "weak": weak_peers or faded is not None,
                "silent_hits": s["silent_hits"], "silence_chance": chance, "faded": faded,
                "_silent": silent, "_weak_peers": weak_peers, "_column": column,
                "_hits_before": s["hits_before"], "_total_before": s["total_before"],
                "_silent_since_game": s["silent_since"],
            })
        out.append({
            "pack": b["pack"], "label": b["label"], "games": b["games"],
            "games_above_threshold": b["games_above_threshold"], "hits": b["hits"],
            "total": b["total"], "weeks": b["weeks"], "no_hit_games": b["no_hit_games"],
            "sensors": sensors, "_games_with_hits": b["games_with_hits"],
        })
    return out


def _public(value):
    if isinstance(value, dict):
        return {k: _public(v) for k, v in value.items() if not k.startswith("_")}
    if isinstance(value, list):
        return [_public(v) for v in value]
    return value


def games_read_in_all(packs, run):
    """The distinct games read, over every pack."""
    return len({g.game for pack in packs for g in games_read(pack, run)})


def newest_game(packs):
    """The game of the highest id in the games table, whatever the period:
    every game of these arenas has a pack's rows."""
    games = [g for pack in packs for g in pack.games]
    return _mark(max(games, key=lambda g: g.game)) if games else None


def document(packs, run):
    """The JSON document, as Python's json module reads it."""
    return {
        "version": 2, "family": run.family.id, "protocol": run.protocol, "host": run.host,
        "threshold": run.threshold, "dead_after": run.dead_after, "weak_below": run.weak_below,
        "since": run.since, "games_read": games_read_in_all(packs, run),
        "newest_game": newest_game(packs), "packs": _public(judge(packs, run)),
        "complete": run.complete, "error": None,
    }


CSV_HEADER = ["pack", "label", "zone", "games", "games_above_threshold", "hits",
              "games_without_hit", "last_hit_game", "last_hit_start", "silent_games",
              "silent_since", "dead", "share", "peer_share", "weak", "silent_hits",
              "silence_chance", "faded_since", "share_before", "share_since",
              "silent_since_game"]


def csv_rows(packs, run):
    """The CSV's rows after its header, as values (None for an empty field)."""
    return document_csv_rows(document(packs, run))


def document_csv_rows(doc):
    """The same rows from a JSON document: the CSV says what the JSON says."""
    family = EVENT_LOG if doc["family"] == EVENT_LOG.id else HIT_TABLE
    columns = {name: column for _, name, column in family.zones}
    rows = []
    for p in doc["packs"]:
        for s in p["sensors"]:
            last = s["last_hit"] or {"game": None, "start": None}
            silence = s["silent_since"] or {"game": None, "start": None}
            faded = s["faded"] or {"since": None, "share_before": None, "share_since": None}
            rows.append([p["pack"], p["label"], s["zone"], p["games"],
                         p["games_above_threshold"], p["hits"][columns[s["zone"]]],
                         s["games_without_hit"], last["game"], last["start"],
                         s["silent_games"], silence["start"], s["dead"], s["share"],
                         s["peer_share"], s["weak"], s["silent_hits"], s["silence_chance"],
                         faded["since"], faded["share_before"], faded["share_since"],
                         silence["game"]])
    return rows


def state(pack, sensor):
    if pack["_games_with_hits"] == 0:
        return "no games"
    if sensor["dead"]:
        return "dead"
    if sensor["weak"]:
        return "weak"
    if sensor["_silent"]:
        return "silent"
    return "fine"


def check_status(packs, run):
    if games_read_in_all(packs, run) == 0:
        return 5
    judged = judge(packs, run)
    if any(s["dead"] for p in judged for s in p["sensors"]):
        return 3
    if any(s["weak"] for p in judged for s in p["sensors"]):
        return 4
    return 0


# ---- The digest --------------------------------------------------------------------
def percent(share, separator="."):
    """One decimal as the summary prints it: the value's 18 significant
    digits, then halves away from zero."""
    with localcontext() as context:
        context.prec = 2000
        value = Decimal(share) * 100
        if value == 0:
            return f"0{separator}0 %"
        rounded = value.quantize(Decimal(1).scaleb(value.adjusted() - 17), rounding=ROUND_HALF_EVEN)
        tenths = int(abs(rounded) * 10)
        if int(abs(rounded) * 100) % 10 >= 5:
            tenths += 1
    sign = "-" if rounded < 0 and tenths else ""
    return f"{sign}{tenths // 10}{separator}{tenths % 10} %"


def _when(game):
    if game.start is None:
        return f"game {game.game} (no start time)"
    return f"game {game.game} ({game.start.strftime('%Y-%m-%d %H:%M')})"


def _count(n, one, many):
    return f"{n} {one if n == 1 else many}"


def _silence(sensor, first_day):
    """'dead since game …: no hit in its last …' and its kin."""
    words = []
    if sensor["last_hit"] is not None or first_day is None:
        words.append(f" since {_when(sensor['_silent_since_game'])}")
    if sensor["last_hit"] is not None:
        what = "no hit in its last "
    elif first_day is not None:
        what = f"no hit since {first_day.isoformat()}, in its "
    else:
        what = "never hit, in its "
    return (f"{''.join(words)}: {what}{_count(sensor['silent_games'], 'game', 'games')}, "
            f"which took {_count(sensor['silent_hits'], 'hit', 'hits')} on the pack")


def digest_line(pack, sensor, first_day, separator="."):
    head = f"{pack['label']} {sensor['zone']}: "
    st = state(pack, sensor)
    if st == "dead":
        peer = sensor["peer_share"] or 0
        own = (sensor["_hits_before"] / sensor["_total_before"] if sensor["_total_before"] > 0
               else peer)
        tail = (f"it took {percent(own, separator)} of the pack's hits before" if own < peer
                else f"the zone takes {percent(peer, separator)} of a pack's hits")
        return f"{head}dead{_silence(sensor, first_day)}; {tail}."
    if st == "weak":
        line = f"{head}weak"
        if sensor["share"] is not None and sensor["peer_share"] is not None:
            line += (f": {percent(sensor['share'], separator)} of the pack's hits, the packs' "
                     f"median {percent(sensor['peer_share'], separator)} "
                     f"({pack['hits'][sensor['_column']]} of {pack['total']} hits)")
        if f := sensor["faded"]:
            line += (f"; since {f['since']}: {percent(f['share_since'], separator)} of the pack's "
                     f"hits, {percent(f['share_before'], separator)} before "
                     f"({f['hits_since']} of {f['total_since']} hits since)")
        return line + "."
    if st == "silent":
        return f"{head}silent{_silence(sensor, first_day)}."
    return head + ("fine." if st == "fine" else "no game with hits.")


def _weakness(sensor):
    measure = 1.0
    if sensor["_weak_peers"]:
        measure = sensor["share"] / sensor["peer_share"]
    f = sensor["faded"]
    if f and f["share_before"] > 0:
        measure = min(measure, f["share_since"] / f["share_before"])
    return measure


def digest(packs, run, separator="."):
    """The lines that --digest adds after the plain report."""
    judged = judge(packs, run)
    first_day = run.start_bound.date() if run.start_bound else None
    listed = {"dead": [], "weak": [], "silent": []}
    for p in judged:
        for s in p["sensors"]:
            st = state(p, s)
            if st in listed:
                measure = _weakness(s) if st == "weak" else s["silence_chance"]
                listed[st].append((measure, p, s))
    for entries in listed.values():
        entries.sort(key=lambda e: e[0])  # stable: the run's order on ties
    read = {g.game for pack in packs for g in games_read(pack, run)}
    period = f"since {run.since}" if run.since else "all games"
    lines = ["", f"Period: {period}; {_count(len(read), 'game', 'games')} read.",
             f"Dead sensors (no hit for longer than chance allows): {len(listed['dead'])}"]
    lines += [digest_line(p, s, first_day, separator) for _, p, s in listed["dead"]]
    lines.append("Weak sensors (far below the same zone on the other packs, or below their "
                 f"own past): {len(listed['weak'])}")
    lines += [digest_line(p, s, first_day, separator) for _, p, s in listed["weak"]]
    if listed["silent"]:
        names = ", ".join(f"{p['label']} {s['zone']}" for _, p, s in listed["silent"])
        lines.append("Silent sensors (no hit for longer than usual, not yet dead): "
                     f"{len(listed['silent'])}: {names}.")
    return lines


# ---- Reading back ----------------------------------------------------------------------
def same_values(expected, actual, where="document"):
    """Mismatches between an expected value and one read back: integers,
    texts, booleans and None exactly, floats to 1e-12 relative; objects key
    for key in the same order."""
    if isinstance(expected, dict):
        if not isinstance(actual, dict):
            return [f"{where}: expected an object, got {actual!r}"]
        if list(expected) != list(actual):
            return [f"{where}: keys {list(actual)}, expected {list(expected)}"]
        return [m for k in expected for m in same_values(expected[k], actual[k], f"{where}.{k}")]
    if isinstance(expected, list):
        if not isinstance(actual, list) or len(actual) != len(expected):
            return [f"{where}: {actual!r}, expected {expected!r}"]
        return [m for i, (e, a) in enumerate(zip(expected, actual))
                for m in same_values(e, a, f"{where}[{i}]")]
    if isinstance(expected, float):
        ok = (isinstance(actual, (int, float)) and not isinstance(actual, bool)
              and close(expected, actual))
    else:
        ok = type(actual) is type(expected) and actual == expected
    return [] if ok else [f"{where}: {actual!r}, expected {expected!r}"]


def close(expected, actual):
    if expected == actual:
        return True
    return abs(actual - expected) <= 1e-12 * max(abs(expected), abs(actual))


def csv_mismatches(expected_rows, rows):
    """The CSV's rows (strings, after the header) against csv_rows()."""
    problems = []
    if len(rows) != len(expected_rows):
        return [f"csv: {len(rows)} rows, expected {len(expected_rows)}"]
    for r, (expected, row) in enumerate(zip(expected_rows, rows)):
        if len(row) != len(expected):
            problems.append(f"csv row {r + 1}: {len(row)} fields, expected {len(expected)}")
            continue
        for name, e, a in zip(CSV_HEADER, expected, row):
            if e is None:
                ok = a == ""
            elif isinstance(e, bool):
                ok = a == ("true" if e else "false")
            elif isinstance(e, float):
                try:
                    ok = close(e, float(a))
                except ValueError:
                    ok = False
            else:
                ok = a == str(e)
            if not ok:
                problems.append(f"csv row {r + 1} ({row[1]} {row[2]}), {name}: {a!r}, expected {e!r}")
    return problems


def same_share(actual, expected):
    return actual is None if expected is None else actual is not None and close(expected, actual)


def peer_mismatches(doc):
    """A document's share, peer_share and weak of every sensor against the
    peers of its own packs' cells; weak may also come from a fade, which
    the document alone cannot recompute. Returns the problems and the
    (label, zone) of the sensors weak against their peers."""
    family = EVENT_LOG if doc["family"] == EVENT_LOG.id else HIT_TABLE
    columns = {name: column for _, name, column in family.zones}
    peers = Peers(doc["packs"])
    problems, weak = [], []
    for index, p in enumerate(doc["packs"]):
        for s in p["sensors"]:
            column = columns[s["zone"]]
            share, peer = peers.share(index, column), peers.peer(column)
            if not (same_share(s["share"], share) and same_share(s["peer_share"], peer)):
                problems.append(f"{p['label']} {s['zone']}: share {s['share']} and peer_share "
                                f"{s['peer_share']}, expected {share} and {peer}")
            against_peers = peers.weak(index, column, doc["weak_below"], s["dead"],
                                       s["last_hit"] is not None)
            if s["weak"] != (against_peers or s["faded"] is not None):
                problems.append(f"{p['label']} {s['zone']}: weak {s['weak']}, against the peers "
                                f"{against_peers}, faded {s['faded']}")
            if against_peers:
                weak.append((p["label"], s["zone"]))
    return problems, weak
