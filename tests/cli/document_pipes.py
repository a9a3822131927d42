#!/usr/bin/env python3
"""quarnel-report's JSON and CSV documents as a pipe sees them.

A signal that ends the program while its output pipe is full (the reader
is slow) leaves whole lines; a standard output left non-blocking is waited
for and gets the whole document. Prints one line per failed check and exits
1 if any failed.

JSON is read from a database of long games, CSV (a few lines per pack)
from the sample arena through a pipe of one page.

usage: document_pipes.py QUARNEL_REPORT LONG_GAMES_SETTINGS SAMPLE_SETTINGS WORK_DIR
"""
import fcntl
import os
import signal
import subprocess
import sys
import time

failures = []


def check(name, ok, detail=""):
    if not ok:
        failures.append(name)
        print(f"FAILED: {name} {detail}", file=sys.stderr)


def start(report, settings, fmt, stdout):
    def child_setup():
        # A job started by a non-interactive shell ignores SIGQUIT: give it
        # back its default action, as a terminal's program has.
        signal.signal(signal.SIGQUIT, signal.SIG_DFL)

    return subprocess.Popen(
        [report, "--format", fmt, "--threshold", "1", "--settings", settings],
        stdout=stdout, stderr=subprocess.PIPE, preexec_fn=child_setup,
        env=dict(os.environ, LC_ALL="C"))


def waits_in_a_write(pid):
    # The kernel's name for where the main thread sleeps: a write to a full pipe.
    try:
        with open(f"/proc/{pid}/task/{pid}/wchan") as wchan:
            return "pipe_write" in wchan.read()
    except OSError:
        return False


def read_all(fd, pause=0.0):
    data = bytearray()
    while True:
        block = os.read(fd, 4096)
        if not block:
            return bytes(data)
        data += block
        if pause:
            time.sleep(pause)


def line_end(fmt):
    return b"\r\n" if fmt == "csv" else b"\n"


def ended_by_a_signal_in_a_full_pipe(report, settings, fmt, capacity, sig):
    name = f"{fmt}, {sig.name} with a full pipe"
    read_end, write_end = os.pipe()
    capacity = fcntl.fcntl(write_end, fcntl.F_SETPIPE_SZ, capacity)
    process = start(report, settings, fmt, write_end)
    os.close(write_end)
    # Full: the program waits in a write of its document.
    deadline = time.monotonic() + 120
    while not waits_in_a_write(process.pid) and process.poll() is None:
        if time.monotonic() > deadline:
            break
        time.sleep(0.01)
    check(f"{name}: the run was still writing", process.poll() is None)
    process.send_signal(sig)
    out = read_all(read_end)
    os.close(read_end)
    process.wait()
    check(f"{name}: ended by the signal", process.returncode == -sig,
          f"(status {process.returncode})")
    check(f"{name}: more than the pipe held", len(out) > capacity, f"({len(out)} bytes)")
    check(f"{name}: whole lines ({len(out)} bytes)", out.endswith(line_end(fmt)),
          repr(out[-60:]))


def non_blocking_output(report, settings, fmt, expected):
    name = f"{fmt} to a non-blocking pipe"
    read_end, write_end = os.pipe()
    os.set_blocking(write_end, False)
    process = start(report, settings, fmt, write_end)
    os.close(write_end)
    # A slow reader: the pipe is full again and again.
    out = read_all(read_end, pause=0.0005)
    os.close(read_end)
    _, err = process.communicate()
    check(f"{name}: exit 0", process.returncode == 0,
          f"(status {process.returncode}: {err.decode(errors='replace').strip()})")
    check(f"{name}: the whole document", out == expected,
          f"({len(out)} of {len(expected)} bytes)")


def main():
    if len(sys.argv) != 5:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    report, long_games, sample, work = sys.argv[1:]
    for fmt, settings, capacity in (("json", long_games, 65536), ("csv", sample, 4096)):
        expected_file = os.path.join(work, f"pipes-expected.{fmt}")
        with open(expected_file, "wb") as file:
            process = start(report, settings, fmt, file)
            process.communicate()
        with open(expected_file, "rb") as file:
            expected = file.read()
        check(f"{fmt}: the document is larger than two full pipes",
              len(expected) > 2 * capacity, f"({len(expected)} bytes)")
        for sig in (signal.SIGUSR1, signal.SIGQUIT, signal.SIGALRM):
            ended_by_a_signal_in_a_full_pipe(report, settings, fmt, capacity, sig)
        non_blocking_output(report, settings, fmt, expected)
    print(f"document pipes: {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
