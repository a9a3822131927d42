#!/usr/bin/env python3
"""quarnel-report --plugin as a monitoring system reads it.

Each case's standard output is one line in the grammar of the Monitoring
Plugins development guidelines: "QUARNEL <STATUS> - <text> | <perfdata>",
each perfdata item 'label'=value[UOM];[warn];[crit];[min];[max] with its
thresholds in the guidelines' range format. The exit status is the status
word's (0 OK, 1 WARNING, 2 CRITICAL, 3 UNKNOWN), the thresholds give the
same status as the word, and the counts and names agree with the JSON
document of the same run. Cases: OK, WARNING and CRITICAL on both families,
and UNKNOWN for a bad option, a settings error, a failed run, a run that
read nothing, Ctrl-C and an output file that cannot be made.

Then, where nagios4 is installed, the cases that need no signal run as the
service checks of a real Nagios of their own (its own folder, no mail, no
update check), and the state and output it records are the command's.

usage: plugin_line.py QUARNEL_REPORT MARIADB_DIR FIREBIRD_DIR WORK_DIR
"""
import json
import os
import re
import shlex
import shutil
import signal
import subprocess
import sys
import time

from report_checks import (Checks, StallProxy, TestSetting, free_port, report_env, run, start,
                           stop, wait_for)

STATUSES = ["OK", "WARNING", "CRITICAL", "UNKNOWN"]

LINE = re.compile(r"QUARNEL (OK|WARNING|CRITICAL|UNKNOWN) - ([^|\n]+?)(?: \| ([^|\n]+))?")
NUMBER = r"-?[0-9]+(?:\.[0-9]+)?"
RANGE = rf"@?(?:(?:~|{NUMBER}):)?(?:{NUMBER})?"
PERF_ITEM = re.compile(rf"('[^'=]+'|[^'= ]+)=({NUMBER})(s|ms|us|%|B|KB|MB|TB|c)?"
                       rf"(?:;({RANGE})(?:;({RANGE})(?:;({NUMBER})?(?:;({NUMBER})?)?)?)?)?")


def alerts(threshold, value):
    """Whether `value` alerts against a range of the guidelines: outside
    start..end (start 0 when left out, ~ for minus infinity, end infinity
    when left out), or inside it with a leading @."""
    if not threshold:
        return False
    inside = threshold.startswith("@")
    threshold = threshold.lstrip("@")
    start, _, end = threshold.rpartition(":")
    low = float("-inf") if start == "~" else float(start or 0)
    high = float(end) if end else float("inf")
    within = low <= value <= high
    return within if inside else not within


def read_line(output):
    """The line's parts, or the reason it is not in the grammar."""
    try:
        text = output.decode("utf-8")
    except UnicodeDecodeError as error:
        return None, f"not UTF-8: {error}"
    if not text.endswith("\n") or "\n" in text[:-1]:
        return None, f"not one line: {text!r}"
    m = LINE.fullmatch(text[:-1])
    if not m:
        return None, f"not 'QUARNEL <STATUS> - <text> | <perfdata>': {text!r}"
    perf = {}
    for item in (m[3] or "").split(" ") if m[3] else []:
        p = PERF_ITEM.fullmatch(item)
        if not p:
            return None, f"perfdata item {item!r} is not 'label'=value[UOM];warn;crit;min;max"
        label = p[1].strip("'")
        perf[label] = {"value": float(p[2]), "warn": p[4], "crit": p[5],
                       "min": p[6] and float(p[6]), "max": p[7] and float(p[7])}
    return {"status": m[1], "text": m[2], "perf": perf, "line": text[:-1]}, None


def check_line(c, name, result, status):
    """The line's grammar, its word against the exit status and its
    thresholds; returns its parts."""
    line, why = read_line(result.stdout)
    if not c.check(f"{name}: one line in the plugin grammar", line, why):
        return None
    c.check(f"{name}: {STATUSES[status]}, exit {status}",
            line["status"] == STATUSES[status] and result.returncode == status,
            (line["line"], result.returncode))
    for label, item in line["perf"].items():
        c.check(f"{name}: {label} within its min and max",
                (item["min"] is None or item["min"] <= item["value"]) and
                (item["max"] is None or item["value"] <= item["max"]), item)
    if line["status"] != "UNKNOWN":
        from_thresholds = ("CRITICAL" if any(alerts(i["crit"], i["value"])
                                             for i in line["perf"].values())
                           else "WARNING" if any(alerts(i["warn"], i["value"])
                                                 for i in line["perf"].values())
                           else "OK")
        c.check(f"{name}: the thresholds give {line['status']} too",
                from_thresholds == line["status"], (from_thresholds, line["line"]))
    return line


def check_against_json(c, name, line, doc):
    """The counts and names of a line that judged sensors against the JSON
    document of the same run."""
    sensors = [(p["label"], s) for p in doc["packs"] for s in p["sensors"]]
    dead = [f"{label} {s['zone']}" for label, s in sensors if s["dead"]]
    weak = [f"{label} {s['zone']}" for label, s in sensors if s["weak"]]
    perf = line["perf"]
    c.check(f"{name}: dead, weak, sensors and games as the JSON document counts them",
            perf["dead"]["value"] == len(dead) and perf["weak"]["value"] == len(weak) and
            perf["dead"]["max"] == perf["weak"]["max"] == len(sensors) and
            perf["games"]["value"] == doc["games_read"] and
            line["text"].startswith(f"{len(dead)} dead, {len(weak)} weak of {len(sensors)} "
                                    "sensors") and
            line["text"].endswith(f" ({doc['games_read']} games read)"),
            (line["line"], len(dead), len(weak), len(sensors), doc["games_read"]))
    names = re.fullmatch(r"[^:]*(?:: (.*))? \(\d+ games? read\)", line["text"])
    listed = names[1].split(", ") if names and names[1] else []
    c.check(f"{name}: the dead sensors named, then the weak ones",
            sorted(listed[:len(dead)]) == sorted(dead) and sorted(listed[len(dead):]) ==
            sorted(weak), (listed, dead, weak))


def main():
    t = TestSetting(__doc__)
    c = Checks()
    report, env, work, hit_table = t.report, t.env, t.work, t.hit_table
    sample = t.event_log("vx_system")
    malformed = os.path.join(work, "malformed.conf")
    with open(malformed, "w", encoding="utf-8") as f:
        f.write("Database=vx_system\n[EventLogSettings]\n")

    # name | arguments | exit status | whether the JSON document of the same
    # run must agree
    cases = [
        ("ok", sample + ["--dead-after", "999999", "--weak-below", "1"], 0, True),
        ("warning", sample + ["--dead-after", "999999"], 1, True),
        ("critical", sample + ["--dead-after", "2"], 2, True),
        ("hit-table-ok", hit_table("arena") + ["--dead-after", "999999", "--weak-below", "1"],
         0, True),
        ("hit-table-warning", hit_table("arena") + ["--dead-after", "999999"], 1, True),
        ("hit-table-critical", hit_table("arena"), 2, True),
        ("bad-option", sample + ["--bogus"], 3, False),
        ("bad-value", sample + ["--threshold", "many"], 3, False),
        ("settings-error", ["--settings", malformed], 3, False),
        ("no-settings-file", ["--settings", os.path.join(work, "none.conf")], 3, False),
        ("server-down", sample + ["--host", f"127.0.0.1/{free_port()}"], 3, False),
        ("run-failed", t.event_log("qt_missing_table"), 3, False),
        ("nothing-since", sample + ["--days", "0"], 3, False),
        ("no-game-at-all", t.event_log("qt_empty_games"), 3, False),
        ("hit-table-no-game", hit_table("empty-games"), 3, False),
        ("output-not-made", sample + ["--output", os.path.join(work, "none", "out")], 3, False),
    ]
    lines = {}
    for name, arguments, status, with_json in cases:
        result = run([report, "--plugin"] + arguments, env=env)
        line = check_line(c, name, result, status)
        if line:
            lines[name] = line["line"]
        if line and with_json:
            doc = json.loads(run([report, "--format", "json"] + arguments, env=env).stdout)
            check_against_json(c, name, line, doc)
    for name in ("nothing-since", "no-game-at-all", "hit-table-no-game"):
        c.check(f"{name}: says no game was read and counts none",
                name in lines and lines[name].startswith("QUARNEL UNKNOWN - No game ") and
                lines[name].endswith(" | games=0;;;0"), lines.get(name))

    # Ctrl-C in the middle of a scan held by the proxy: once (a stop after
    # the game being read), or twice (an end now).
    tcp = int(t.mariadb["MYSQL_TCP_PORT"])
    long_games = t.event_log("qt_long_games") + ["--threshold", "1"]
    for name, presses in [("ctrl-c", 1), ("ctrl-c-twice", 2)]:
        proxy = StallProxy(tcp, 65536)
        process = start([report, "--plugin", "--host", f"127.0.0.1/{proxy.port}"] + long_games,
                        env=env)
        held = proxy.held.wait(30)
        for _ in range(presses):
            process.send_signal(signal.SIGINT)
            time.sleep(0.3)  # two at once would be taken as one
        proxy.release()
        out, err = process.communicate(timeout=120)
        proxy.close()
        c.check(f"{name}: held in the scan", held)
        check_line(c, name, subprocess.CompletedProcess([], process.returncode, out, err), 3)

    if shutil.which("nagios4"):
        through_nagios(c, report, env, work, cases, lines)
    else:
        print("SKIPPED: the checks through Nagios: nagios4 is not installed")
    return c.done()


NAGIOS_CFG = """log_file={d}/nagios.log
cfg_file={d}/objects.cfg
object_cache_file={d}/objects.cache
precached_object_file={d}/objects.precache
status_file={d}/status.dat
status_update_interval=1
temp_file={d}/nagios.tmp
temp_path={d}
lock_file={d}/nagios.lock
retain_state_information=0
state_retention_file={d}/retention.dat
check_external_commands=0
command_file={d}/nagios.cmd
check_result_path={d}/checkresults
query_socket={d}/nagios.qh
nagios_user={user}
nagios_group={group}
use_syslog=0
enable_notifications=0
check_for_updates=0
bare_update_check=0
interval_length=1
service_inter_check_delay_method=n
host_inter_check_delay_method=n
check_result_reaper_frequency=1
illegal_macro_output_chars=`~$&<>
"""

NAGIOS_OBJECTS = """define timeperiod {
    timeperiod_name always
    alias always
    sunday 00:00-24:00
    monday 00:00-24:00
    tuesday 00:00-24:00
    wednesday 00:00-24:00
    thursday 00:00-24:00
    friday 00:00-24:00
    saturday 00:00-24:00
}
define command {
    command_name quarnel_case
    command_line {d}/cases/$ARG1$
}
define command {
    command_name nothing
    command_line /bin/true
}
define contact {
    contact_name nobody
    host_notifications_enabled 0
    service_notifications_enabled 0
    host_notification_period always
    service_notification_period always
    host_notification_options n
    service_notification_options n
    host_notification_commands nothing
    service_notification_commands nothing
}
define host {
    host_name arena
    address 127.0.0.1
    max_check_attempts 1
    check_period always
    notification_period always
    notification_interval 0
    contacts nobody
}
"""

NAGIOS_SERVICE = """define service {{
    host_name arena
    service_description {name}
    check_command quarnel_case!{name}
    max_check_attempts 1
    check_interval 3600
    retry_interval 3600
    check_period always
    notification_period always
    notification_interval 0
    contacts nobody
}}
"""


def status_blocks(path):
    """The servicestatus blocks of Nagios's status file, by service."""
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read()
    except OSError:
        return {}
    services = {}
    for block in re.findall(r"servicestatus \{\n(.*?)\n\t\}", text, re.S):
        fields = dict(line.strip().split("=", 1) for line in block.splitlines() if "=" in line)
        services[fields["service_description"]] = fields
    return services


def through_nagios(c, report, env, work, cases, lines):
    d = os.path.join(work, "nagios")
    os.makedirs(os.path.join(d, "checkresults"))
    os.makedirs(os.path.join(d, "cases"))
    import grp
    import pwd
    with open(os.path.join(d, "nagios.cfg"), "w", encoding="utf-8") as f:
        f.write(NAGIOS_CFG.format(d=d, user=pwd.getpwuid(os.getuid()).pw_name,
                                  group=grp.getgrgid(os.getgid()).gr_name))
    objects = NAGIOS_OBJECTS.replace("{d}", d)
    variables = " ".join(f"{k}={shlex.quote(v)}" for k, v in dict(env, LC_ALL="C").items())
    names = [name for name, *_ in cases if name in lines]
    for name, arguments, *_ in cases:
        if name not in names:
            continue
        # Nagios takes ';' in a command definition for a comment: the
        # command line goes in a script.
        script = os.path.join(d, "cases", name)
        with open(script, "w", encoding="utf-8") as f:
            f.write(f"#!/bin/sh\nexport {variables}\n"
                    f"exec {shlex.join([report, '--plugin'] + arguments)}\n")
        os.chmod(script, 0o755)
        objects += NAGIOS_SERVICE.format(name=name)
    with open(os.path.join(d, "objects.cfg"), "w", encoding="utf-8") as f:
        f.write(objects)
    verify = subprocess.run(["nagios4", "-v", os.path.join(d, "nagios.cfg")], capture_output=True)
    if not c.check("Nagios takes its configuration", verify.returncode == 0,
                   verify.stdout.decode(errors="replace")[-2000:]):
        return
    log = open(os.path.join(d, "run.log"), "wb")
    nagios = subprocess.Popen(["nagios4", os.path.join(d, "nagios.cfg")], stdout=log,
                              stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                              env=report_env())
    try:
        checked = wait_for(lambda: (lambda s: len(s) == len(names) and all(
            v.get("has_been_checked") == "1" for v in s.values()) and s)(
                status_blocks(os.path.join(d, "status.dat"))), 180, 0.5)
    finally:
        stop(nagios)
    if not c.check("Nagios checked every service", checked,
                   status_blocks(os.path.join(d, "status.dat"))):
        return
    expected = {name: status for name, _, status, _ in cases}
    for name in names:
        s = checked[name]
        text, _, perf = lines[name].partition(" | ")
        c.check(f"Nagios: {name} is {STATUSES[expected[name]]}",
                s["current_state"] == str(expected[name]), s)
        c.check(f"Nagios: {name}: its output and performance data are the command's",
                s["plugin_output"] == text and s["performance_data"] == perf,
                (s["plugin_output"], s["performance_data"], lines[name]))


if __name__ == "__main__":
    sys.exit(main())
