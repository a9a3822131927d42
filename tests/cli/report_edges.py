#!/usr/bin/env python3
"""quarnel-report at the edges of its output and of its start.

A file-size limit (ulimit -f, systemd's LimitFSIZE=) and a full disk: the
report, or a JSON or CSV document, written to a regular file ends with whole
lines, a prefix of the whole output, with "File too large" or "No space left
on device" on standard error and exit 1; a document through a pipe is whole
even when its temporary file meets the limit. A signal in the program's
first moments ends it as the manual says, not by the signal's default
action. Prints one line per failed check and exits 1 if any failed.

usage: report_edges.py QUARNEL_REPORT EARLY_SIGNAL_LIBRARY SERVER_DIR WORK_DIR
"""
import os
import resource
import shutil
import signal
import socket
import subprocess
import sys

failures = []

# Far below every output used here, and below one block of the temporary
# file that a JSON document's lines wait in (64 KiB).
SIZE_LIMIT = 16384
TOO_LARGE = "quarnel-report: cannot write the report: File too large"
DISK_FULL = "quarnel-report: cannot write the report: No space left on device"


def check(name, ok, detail=""):
    if not ok:
        failures.append(name)
        print(f"FAILED: {name} {detail}", file=sys.stderr)


def last_line(err):
    lines = err.decode(errors="replace").strip().splitlines()
    return lines[-1] if lines else ""


def server_environment(server):
    env = dict(os.environ, LC_ALL="C")
    with open(os.path.join(server, "env")) as file:
        for line in file:
            name, _, value = line.removeprefix("export ").strip().partition("=")
            env[name] = value
    return env


def with_size_limit():
    resource.setrlimit(resource.RLIMIT_FSIZE, (SIZE_LIMIT, resource.RLIM_INFINITY))


def failed_with_whole_lines(name, process, reason, out, whole, line_end):
    """A write to the file failed: exit 1 with the reason last on standard
    error, and the file is the whole output's first lines."""
    check(f"{name}: exit 1", process.returncode == 1, f"(status {process.returncode})")
    check(f"{name}: says why", last_line(process.stderr) == reason, repr(process.stderr[-200:]))
    check(f"{name}: some lines were written", len(out) > 0)
    check(f"{name}: whole lines ({len(out)} bytes)", out.endswith(line_end), repr(out[-60:]))
    check(f"{name}: the start of the whole output", whole.startswith(out))


def size_limit(report, env, work, name, args, whole, line_end):
    """Standard output is a file over the limit: whole lines, then exit 1."""
    path = os.path.join(work, f"limited.{name}")
    with open(path, "wb") as out:
        process = subprocess.run([report, *args], stdout=out, stderr=subprocess.PIPE, env=env,
                                 preexec_fn=with_size_limit)
    with open(path, "rb") as file:
        out = file.read()
    name = f"{name} to a file over a size limit"
    failed_with_whole_lines(name, process, TOO_LARGE, out, whole, line_end)
    check(f"{name}: within the limit", len(out) <= SIZE_LIMIT, f"({len(out)} bytes)")


def spool_over_the_limit(report, env, args, whole):
    """Only the temporary file meets the limit: the document is whole."""
    name = "json through a pipe, its temporary file over a size limit"
    process = subprocess.run([report, *args], capture_output=True, env=env,
                             preexec_fn=with_size_limit)
    check(f"{name}: exit 0", process.returncode == 0,
          f"(status {process.returncode}: {last_line(process.stderr)})")
    check(f"{name}: the whole document", process.stdout == whole,
          f"({len(process.stdout)} of {len(whole)} bytes)")


def full_disk(report, env, work, name, args, whole, line_end):
    """Standard output is a file on a small tmpfs of a private mount
    namespace; the file is copied out before the namespace goes."""
    disk = os.path.join(work, f"disk-{name}")
    os.makedirs(disk, exist_ok=True)
    copy = os.path.join(work, f"full.{name}")
    script = ('mount -t tmpfs -o size=64k quarnel-test "$0" || exit 99; '
              '"$@" >"$0/out"; status=$?; cp "$0/out" "$0.copy"; exit $status')
    process = subprocess.run(["unshare", "-rm", "sh", "-c", script, disk, report, *args],
                             stderr=subprocess.PIPE, env=env)
    os.replace(disk + ".copy", copy)
    with open(copy, "rb") as file:
        out = file.read()
    failed_with_whole_lines(f"{name} to a full disk", process, DISK_FULL, out, whole, line_end)


def private_mounts():
    try:
        return subprocess.run(["unshare", "-rm", "true"], capture_output=True).returncode == 0
    except OSError:
        return False


def early_signal(report, library, work, sig, status):
    """The signal comes as main() starts, while nothing is connected yet;
    the connect then waits on a server that never answers."""
    name = f"{sig.name} as the program starts"
    silent = socket.socket()
    silent.bind(("127.0.0.1", 0))
    silent.listen(8)
    settings = os.path.join(work, "empty.conf")
    open(settings, "w").close()
    env = dict(os.environ, LC_ALL="C", LD_PRELOAD=library,
               QUARNEL_TEST_EARLY_SIGNAL=str(int(sig)))
    try:
        process = subprocess.run(
            [report, "--protocol", "mysql", "--host", f"127.0.0.1/{silent.getsockname()[1]}",
             "--settings", settings],
            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=env, timeout=120)
    finally:
        silent.close()
    check(f"{name}: exit {status}, not killed", process.returncode == status,
          f"(status {process.returncode})")
    check(f"{name}: says nothing was read",
          last_line(process.stderr) == "quarnel-report: stopped while connecting; nothing was read",
          repr(process.stderr[-200:]))


def main():
    if len(sys.argv) != 5:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    report, library, server, work = sys.argv[1:]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    env = server_environment(server)
    settings = {}
    for database in ("qt_long_games", "vx_system"):
        settings[database] = os.path.join(work, f"{database}.conf")
        with open(settings[database], "w") as file:
            file.write(f"[EventLogSettings]\nDatabase={database}\n")

    # Each output, whole, and far larger than the limit and the small disk.
    outputs = (
        ("text", ["--threshold", "1", "--settings", settings["qt_long_games"]], b"\n"),
        ("json", ["--threshold", "1", "--format", "json", "--settings",
                  settings["qt_long_games"]], b"\n"),
        ("csv", ["--format", "csv", "--settings", settings["vx_system"]], b"\r\n"),
    )
    mounts = private_mounts()
    if not mounts:
        print("report_edges: no private mount namespace here (unshare -rm): "
              "the full-disk cases are left out", file=sys.stderr)
    for name, args, line_end in outputs:
        process = subprocess.run([report, *args], capture_output=True, env=env)
        whole = process.stdout
        check(f"{name}: whole output", process.returncode == 0 and len(whole) > 2 * SIZE_LIMIT,
              f"(status {process.returncode}, {len(whole)} bytes: {last_line(process.stderr)})")
        size_limit(report, env, work, name, args, whole, line_end)
        if name == "json":
            spool_over_the_limit(report, env, args, whole)
        if mounts and name != "csv":
            full_disk(report, env, work, name, args, whole, line_end)

    for sig, status in ((signal.SIGTERM, 143), (signal.SIGHUP, 129)):
        early_signal(report, library, work, sig, status)

    print(f"report edges: {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
