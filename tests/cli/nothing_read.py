#!/usr/bin/env python3
"""A run that read no game is not all clear, on both families.

For a window with no game (--days 0, --since after the last game) and for a
database whose games table is empty, each through its server: --check
exits 5 (text or document), the digest's first line names the period and
the newest game in the database (or that it holds none), --quiet prints
that line alone and exits 5, and JSON gives games_read 0 and newest_game.
Beside them, runs that read games: the digest's first line counts them,
JSON's newest_game is the same, --quiet prints nothing when all is well
and the digest's problems when not, exiting as --check does, and nothing
but the reason on stderr when the run failed.

usage: nothing_read.py QUARNEL_REPORT MARIADB_DIR FIREBIRD_DIR WORK_DIR
"""
import datetime
import json
import sys

from report_checks import Checks, TestSetting, run


def digest_head(report_text):
    """The digest's first line: the one after the empty line that opens it."""
    lines = report_text.splitlines()
    for i, line in enumerate(lines):
        if line.startswith("Dead sensors (") and i >= 2 and lines[i - 2] == "":
            return lines[i - 1]
    return None


def main():
    t = TestSetting(__doc__)
    c = Checks()
    report, env, event_log, hit_table = t.report, t.env, t.event_log, t.hit_table

    today = datetime.date.today().isoformat()
    sample_newest = (120, "2026-10-10 21:20")
    # name | arguments | the period --since or --days stand for (None: all
    # games) | the newest game in the database (None: it holds none)
    nothing = [
        ("event log, --days 0", event_log("vx_system") + ["--days", "0"], today, sample_newest),
        ("event log, no game at all", event_log("qt_empty_games"), None, None),
        ("event log, no game at all, --days 7", event_log("qt_empty_games") + ["--days", "7"],
         (datetime.date.today() - datetime.timedelta(days=7)).isoformat(), None),
        ("hit table, --since after the last game",
         hit_table("arena") + ["--since", "2027-01-01"], "2027-01-01", sample_newest),
        ("hit table, dialect 1, --since after the last game",
         hit_table("since-dialect1") + ["--since", "2026-11-01T08:00"], "2026-11-01T08:00",
         (10, "2026-10-03 08:00")),
        ("hit table, no game at all", hit_table("empty-games"), None, None),
    ]
    for name, arguments, since, newest in nothing:
        head = f"No game since {since}" if since else "No game read"
        if newest:
            head += f"; the newest, game {newest[0]}, started {newest[1]}."
        else:
            head += "; the database holds no game."
        for extra in (["--check"], ["--check", "--format", "json"], ["--check", "--format", "csv"]):
            result = run([report] + arguments + extra, env=env)
            c.check(f"{name}, {' '.join(extra)}: exit 5", result.returncode == 5,
                    (result.returncode, result.stderr))
        digest = run([report, "--digest"] + arguments, env=env)
        c.check(f"{name}: the digest's first line", digest.returncode == 0 and
                digest_head(digest.stdout.decode()) == head,
                (digest_head(digest.stdout.decode()), head))
        quiet = run([report, "--quiet"] + arguments, env=env)
        c.check(f"{name}: --quiet prints that line alone, exit 5",
                quiet.returncode == 5 and quiet.stdout.decode() == head + "\n" and
                quiet.stderr == b"", (quiet.returncode, quiet.stdout, quiet.stderr))
        doc = json.loads(run([report, "--format", "json"] + arguments, env=env).stdout)
        expected = {"game": newest[0], "start": newest[1].replace(" ", "T") + ":00"} \
            if newest else None
        c.check(f"{name}: JSON's games_read and newest_game",
                doc["games_read"] == 0 and doc["newest_game"] == expected and doc["complete"],
                {k: doc[k] for k in ("games_read", "newest_game", "complete")})

    # ---- Runs that read games -------------------------------------------------------
    # name | arguments | the digest's first line | --quiet's exit status
    read = [
        ("event log, all clear",
         event_log("vx_system") + ["--dead-after", "999999", "--weak-below", "1"],
         "Period: all games; 120 games read.", 0),
        ("event log, weak sensors", event_log("vx_system") + ["--dead-after", "999999"],
         "Period: all games; 120 games read.", 4),
        ("event log, since a day", event_log("vx_system") + ["--since", "2026-10-10"],
         "Period: since 2026-10-10; 12 games read.", 0),
        ("hit table, dead sensors", hit_table("arena"), "Period: all games; 120 games read.", 3),
        ("hit table, one game", hit_table("since-dialect3") + ["--since", "2026-10-03"],
         "Period: since 2026-10-03; 1 game read.", 0),
    ]
    for name, arguments, head, status in read:
        digest = run([report, "--digest"] + arguments, env=env).stdout.decode()
        c.check(f"{name}: the digest's first line", digest_head(digest) == head,
                (digest_head(digest), head))
        doc = json.loads(run([report, "--format", "json"] + arguments, env=env).stdout)
        c.check(f"{name}: JSON's newest_game is the database's whatever the period",
                doc["newest_game"] == ({"game": 10, "start": "2026-10-03T08:00:00"}
                                       if "since-dialect3" in arguments[-3] else
                                       {"game": 120, "start": "2026-10-10T21:20:00"}),
                doc["newest_game"])
        quiet = run([report, "--quiet"] + arguments, env=env)
        check = run([report, "--check"] + arguments, env=env)
        # --quiet: the digest's problems: its first line, then its dead and
        # weak sections, whole; nothing at all when there are none.
        problems = digest.split("\n\n")[-1].splitlines()
        sections = [line for line in problems
                    if not line.startswith(("Silent sensors", "Dead sensors (no hit for longer "
                                            "than chance allows): 0", "Weak sensors (far below "
                                            "the same zone on the other packs, or below their "
                                            "own past): 0"))]
        expected = "" if status == 0 else "\n".join(sections) + "\n"
        c.check(f"{name}: --quiet exits {status} as --check does",
                quiet.returncode == check.returncode == status, (quiet.returncode,
                                                                 check.returncode))
        c.check(f"{name}: --quiet prints " + ("nothing" if status == 0 else "the digest's problems"),
                quiet.stdout.decode() == expected and quiet.stderr == b"",
                (quiet.stdout.decode()[:500], expected[:500], quiet.stderr))

    # The newest game's query is what failed: the digest cannot say the
    # database holds none.
    failed = run([report, "--digest"] + hit_table("missing-table-hits"), env=env)
    c.check("a run that failed on the games table: the digest says only that no game was read",
            failed.returncode == 1 and digest_head(failed.stdout.decode()) == "No game read.",
            (failed.returncode, digest_head(failed.stdout.decode())))
    failed = run([report, "--quiet"] + event_log("qt_missing_table"), env=env)
    c.check("a failed run under --quiet: exit 1, the reason alone on stderr",
            failed.returncode == 1 and failed.stdout == b"" and
            failed.stderr.decode().startswith("quarnel-report: The query failed: ") and
            failed.stderr.decode().count("\n") == 1, (failed.returncode, failed.stderr))
    return c.done()


if __name__ == "__main__":
    sys.exit(main())
