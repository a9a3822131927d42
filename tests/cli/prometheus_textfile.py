#!/usr/bin/env python3
"""quarnel-report --format prometheus as a monitoring system reads it.

promtool checks the documents of a run with a dead sensor, the sample
arena, a run that read nothing and a failed run. Then a real node_exporter
reads the textfile folder that --output writes into, and a real Prometheus
scrapes it, both on free loopback ports with folders of their own: the dead
sensor's series comes back with its labels and value, hostile pack
descriptions come back as the JSON document gives them, and when a later
run reads nothing its document replaces the first: the sensors' series go,
the newest game's start stays, and node_exporter never failed to read the
file.

usage: prometheus_textfile.py QUARNEL_REPORT MARIADB_DIR WORK_DIR
"""
import calendar
import json
import os
import shutil
import subprocess
import sys
import time
import urllib.parse
import urllib.request

from report_checks import Checks, TestSetting, free_port, run, stop, wait_for


def http_get(url):
    try:
        with urllib.request.urlopen(url, timeout=5) as response:
            return response.read()
    except OSError:
        return None


def start_server(name, command_for_port, ready_path, work):
    """Starts `command_for_port(port)` on a free port until one answers on
    `ready_path`; returns the process and its port."""
    for attempt in range(5):
        port = free_port()
        log = open(os.path.join(work, f"{name}-{attempt}.log"), "wb")
        process = subprocess.Popen(command_for_port(port), stdout=log, stderr=subprocess.STDOUT,
                                   stdin=subprocess.DEVNULL)
        if wait_for(lambda: process.poll() is not None
                    or http_get(f"http://127.0.0.1:{port}{ready_path}") is not None, 60):
            if process.poll() is None:
                return process, port
        stop(process)
    raise RuntimeError(f"{name} did not start: see {log.name}")


def main():
    t = TestSetting(__doc__)
    report, work = t.report, t.work
    textfiles = os.path.join(work, "textfile")
    docs = os.path.join(work, "docs")
    for folder in (textfiles, docs):
        os.makedirs(folder)
    for program in ("prometheus", "prometheus-node-exporter", "promtool"):
        if shutil.which(program) is None:
            print(f"{program} is missing: scripts/setup.sh installs it", file=sys.stderr)
            return 1
    c = Checks()
    hostile = t.event_log("qt_hostile_labels") + ["--threshold", "1", "--dead-after", "3"]
    sample = t.event_log("vx_system")
    database_env = dict(t.env, TZ="UTC")

    # ---- promtool on each kind of document --------------------------------
    # name | arguments | exit status
    documents = [
        ("dead-sensor", hostile, 0),
        ("sample", sample, 0),
        ("nothing-read", sample + ["--days", "0"], 0),
        ("failed", t.event_log("qt_missing_table"), 1),
    ]
    for name, arguments, status in documents:
        path = os.path.join(docs, f"{name}.prom")
        result = run([report, "--format", "prometheus", "--output", path] + arguments,
                     env=database_env)
        c.check(f"{name}: exit {status}", result.returncode == status,
                f"{result.returncode}: {result.stderr.decode(errors='replace')}")
        with open(path, "rb") as f:
            lint = subprocess.run(["promtool", "check", "metrics"], stdin=f,
                                  capture_output=True)
        c.check(f"{name}: promtool check metrics passes", lint.returncode == 0 and
                not lint.stdout.strip(), (lint.stdout + lint.stderr).decode(errors="replace"))

    # ---- Through node_exporter and Prometheus --------------------------------
    textfile = os.path.join(textfiles, "quarnel.prom")
    started = time.time()
    first = run([report, "--format", "prometheus", "--output", textfile] + hostile,
                env=database_env)
    c.check("dead sensor: written", first.returncode == 0, first.stderr)
    as_json = run([report, "--format", "json"] + hostile, env=database_env)
    doc = json.loads(as_json.stdout.decode("utf-8"))
    labels = {str(p["pack"]): p["label"] for p in doc["packs"]}
    # As the database holds them, made printable and valid UTF-8.
    c.check("hostile labels: JSON mends them as expected", labels == {
        "0": 'Say "hi"', "1": "C:\\arena\\\\", "2": "two\ufffdlines",
        "3": "Bad \ufffd \ufffd\ufffd bytes", "4": "Caf\u00e9", "5": "Caf\u00e9"}, labels)

    exporter, exporter_port = start_server(
        "node_exporter",
        lambda port: ["prometheus-node-exporter", f"--web.listen-address=127.0.0.1:{port}",
                      "--collector.disable-defaults", "--collector.textfile",
                      f"--collector.textfile.directory={textfiles}"],
        "/metrics", work)
    try:
        config = os.path.join(work, "prometheus.yml")
        with open(config, "w", encoding="utf-8") as f:
            f.write("global:\n  scrape_interval: 1s\n  scrape_timeout: 1s\n"
                    "scrape_configs:\n  - job_name: arena\n    static_configs:\n"
                    f"      - targets: ['127.0.0.1:{exporter_port}']\n")
        prometheus, prometheus_port = start_server(
            "prometheus",
            lambda port: ["prometheus", f"--config.file={config}",
                          f"--storage.tsdb.path={os.path.join(work, 'tsdb')}",
                          f"--web.listen-address=127.0.0.1:{port}"],
            "/-/ready", work)
        try:
            check_scraped(c, prometheus_port, labels, started, textfile, report, sample,
                          database_env)
        finally:
            stop(prometheus)
    finally:
        stop(exporter)
    return c.done()


def check_scraped(c, port, labels, started, textfile, report, sample, database_env):
    def query(expression):
        body = http_get(f"http://127.0.0.1:{port}/api/v1/query?" +
                        urllib.parse.urlencode({"query": expression}))
        answer = json.loads(body) if body else {}
        return answer.get("data", {}).get("result", []) if answer.get("status") == "success" else []

    def value(expression):
        results = query(expression)
        return results[0]["value"][1] if len(results) == 1 else None

    scraped = wait_for(lambda: value("quarnel_games_read") == "10", 60, 0.5)
    c.check("Prometheus scraped the document through node_exporter", scraped,
            query("up"))
    dead = query("quarnel_sensor_dead == 1")
    c.check("the one dead sensor, with its labels and value",
            [(d["metric"], d["value"][1]) for d in dead] == [({
                "__name__": "quarnel_sensor_dead", "job": "arena",
                "instance": dead[0]["metric"].get("instance") if dead else None,
                "pack": "Bad \ufffd \ufffd\ufffd bytes", "pack_id": "3", "zone": "weapon"}, "1")],
            dead)
    read_back = {r["metric"]["pack_id"]: r["metric"]["pack"]
                 for r in query('quarnel_sensor_dead{zone="weapon"}')}
    c.check("every pack's label reads back as the JSON document gives it",
            read_back == labels, read_back)
    c.check("the dead sensor's share and silent games",
            value('quarnel_sensor_share{pack_id="3",zone="weapon"}') == "0" and
            value('quarnel_sensor_silent_games{pack_id="3",zone="weapon"}') == "10",
            query('{pack_id="3",zone="weapon"}'))
    states = {r["metric"]["state"]: r["value"][1] for r in query("quarnel_sensors")}
    c.check("the sensors per state", states == {
        "dead": "1", "weak": "0", "silent": "0", "fine": "29", "no_games": "0"}, states)
    newest = calendar.timegm((2026, 10, 1, 20, 0, 0))
    c.check("the run: complete, the newest game's start under TZ=UTC",
            value("quarnel_run_complete") == "1" and
            value("quarnel_newest_game_start_seconds") == str(newest),
            query('{__name__=~"quarnel_run_.*|quarnel_newest_.*"}'))
    end = value("quarnel_run_end_seconds")
    c.check("the run's end is when it ran",
            end is not None and started - 1 <= float(end) <= time.time(), end)

    # A later run that reads nothing replaces the document; the arena's
    # clock is CEST there.
    later = run([report, "--format", "prometheus", "--output", textfile, "--days", "0"] + sample,
                env=dict(database_env, TZ="Europe/Berlin"))
    c.check("nothing read: written", later.returncode == 0, later.stderr)
    replaced = wait_for(lambda: value("quarnel_games_read") == "0", 60, 0.5)
    c.check("nothing read: Prometheus sees the new document", replaced, query("quarnel_games_read"))
    c.check("nothing read: no sensor's series is left", query("quarnel_sensor_dead") == [],
            query("quarnel_sensor_dead"))
    sample_newest = calendar.timegm((2026, 10, 10, 21, 20, 0)) - 2 * 3600
    c.check("nothing read: the newest game's start stays, in the arena's time zone",
            value("quarnel_newest_game_start_seconds") == str(sample_newest),
            query("quarnel_newest_game_start_seconds"))
    c.check("node_exporter read every version of the file whole",
            value("max_over_time(node_textfile_scrape_error[10m])") == "0" and
            value('min_over_time(up{job="arena"}[10m])') == "1",
            query("node_textfile_scrape_error"))


if __name__ == "__main__":
    sys.exit(main())
