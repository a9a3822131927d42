#!/usr/bin/env python3
"""quarnel-report --output FILE: FILE is replaced whole or not at all.

A run replaces FILE (a new file, in the umask's mode) with what it would
print; a write that fails (a file-size limit, a full or read-only
filesystem, no folder, FILE a folder) leaves FILE as it was and no
FILE.tmp-*; a reader polling FILE during a run sees the old document or the
new one, never part of one; SIGQUIT while connecting or in the middle of a
scan ends the program and leaves FILE and no temporary, unless the program
was started with it ignored; SIGTERM writes the document of what was read,
whole. The runs that signals meet wait on a proxy that holds the server's
answers.

usage: output_file.py QUARNEL_REPORT MARIADB_DIR WORK_DIR
"""
import glob
import json
import os
import resource
import signal
import subprocess
import sys
import threading
import time

from report_checks import Checks, StallProxy, TestSetting, report_env, run, start


def temporaries(path):
    return glob.glob(glob.escape(path) + ".tmp-*")


def contents(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError:
        return None


def seeded(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(text)
    return path


def mounts_privately():
    """Whether a tmpfs can be mounted in a mount namespace of our own, which
    no other process sees."""
    return subprocess.run(["unshare", "--mount", "--propagation", "private", "sh", "-c",
                           "mount -t tmpfs -o size=4k tmpfs /mnt"],
                          capture_output=True).returncode == 0


# In a mount namespace of its own: a tmpfs of 16 KiB on $1, FILE in it
# holding "old", remounted read-only when $2 is ro; then the run, its status,
# what the folder holds and FILE's contents. Standard error goes beside the
# mount point.
PRIVATE_RUN = r'''
folder=$1 mode=$2 report=$3
shift 3
mount -t tmpfs -o size=16k tmpfs "$folder"
printf 'old\n' >"$folder/report.json"
if [ "$mode" = ro ]; then mount -o remount,ro "$folder"; fi
status=0
"$report" --format json --output "$folder/report.json" "$@" >"$folder.out" 2>"$folder.err" || status=$?
echo "$status"
ls -A "$folder" | tr '\n' ' '
echo
cat "$folder/report.json"
'''


def main():
    t = TestSetting(__doc__)
    c = Checks()
    report, env, work = t.report, t.env, t.work
    sample = ["--format", "json"] + t.event_log("vx_system")
    long_games = ["--format", "json", "--threshold", "1"] + t.event_log("qt_long_games")
    expected = run([report] + sample, env=env)
    c.check("the sample's JSON to standard output", expected.returncode == 0 and
            len(expected.stdout) > 16384, expected.stderr)
    new = expected.stdout

    # ---- Replaced whole ----------------------------------------------------------
    path = seeded(os.path.join(work, "whole", "report.json"), b"old line\n" * 100000)
    inode = os.stat(path).st_ino
    result = run([report, "--output", path] + sample, env=env)
    c.check("replaced: exit 0, nothing on standard output",
            result.returncode == 0 and result.stdout == b"", result.stderr)
    c.check("replaced: FILE holds what standard output would", contents(path) == new)
    c.check("replaced: a new file, not the old one rewritten", os.stat(path).st_ino != inode)
    c.check("replaced: no temporary left", temporaries(path) == [], temporaries(path))

    # ---- The mode follows the umask, whatever FILE's was ---------------------------
    # umask | FILE's mode before (None: no FILE) | FILE's mode after
    for umask, before, after in [(0o022, None, 0o644), (0o077, 0o644, 0o600),
                                 (0o027, 0o600, 0o640), (0o002, None, 0o664)]:
        path = os.path.join(work, "modes", f"{umask:03o}.json")
        if before is not None:
            os.chmod(seeded(path, b"old\n"), before)
        else:
            os.makedirs(os.path.dirname(path), exist_ok=True)
        result = run([report, "--output", path] + sample, env=env,
                     before=lambda umask=umask: os.umask(umask))
        mode = os.stat(path).st_mode & 0o777 if os.path.exists(path) else None
        c.check(f"umask {umask:03o}: mode {after:03o}", result.returncode == 0 and mode == after,
                f"{mode:03o}" if mode is not None else result.stderr)

    # ---- A write that fails leaves FILE as it was ----------------------------------
    def limited():
        resource.setrlimit(resource.RLIMIT_FSIZE, (16384, 16384))

    # name | FILE | what the run is given before it starts | the reason told
    folder_file = os.path.join(work, "a-folder")
    os.makedirs(os.path.join(folder_file, "kept"))
    failures = [
        ("file-size limit", seeded(os.path.join(work, "limit", "report.json"), b"old\n"),
         limited, "File too large"),
        ("no such folder", os.path.join(work, "missing", "report.json"), None,
         "No such file or directory"),
        ("FILE is a folder", folder_file, None, "Is a directory"),
    ]
    for name, path, before, reason in failures:
        was = contents(path)
        result = run([report, "--output", path] + sample, env=env, before=before)
        last = result.stderr.decode(errors="replace").splitlines()[-1:]
        c.check(f"{name}: exit 1, the reason last on stderr",
                result.returncode == 1 and last and last[0].startswith("quarnel-report: ") and
                reason in last[0], (result.returncode, last))
        c.check(f"{name}: FILE as it was, no temporary",
                contents(path) == was and temporaries(path) == [], temporaries(path))
    c.check("no such folder: not made", not os.path.exists(os.path.join(work, "missing")))
    c.check("FILE is a folder: its files kept", os.listdir(folder_file) == ["kept"])

    if mounts_privately():
        # name | remount read-only | the reason told
        for name, mode, reason in [("full filesystem", "rw", "No space left on device"),
                                   ("read-only filesystem", "ro", "Read-only file system")]:
            folder = os.path.join(work, name.replace(" ", "-"))
            os.makedirs(folder)
            result = subprocess.run(
                ["unshare", "--mount", "--propagation", "private", "sh", "-c", PRIVATE_RUN,
                 "sh", folder, mode, report] + sample,
                capture_output=True, env=report_env(env))
            status, listing, kept = (result.stdout.decode(errors="replace").split("\n", 2) +
                                     ["", "", ""])[:3]
            with open(folder + ".err", encoding="utf-8", errors="replace") as f:
                last = f.read().splitlines()[-1:]
            c.check(f"{name}: exit 1, the reason last on stderr",
                    status == "1" and last and reason in last[0], (status, last, result.stderr))
            c.check(f"{name}: FILE as it was, no temporary",
                    listing.split() == ["report.json"] and kept == "old\n", (listing, kept))
    else:
        print("SKIPPED: full and read-only filesystems: no mount namespace of our own here")

    # ---- A reader polling FILE -------------------------------------------------------
    tcp = int(t.mariadb["MYSQL_TCP_PORT"])
    path = os.path.join(work, "polled", "report.json")
    seeded(path, new)
    proxy = StallProxy(tcp, 65536)
    process = start([report, "--host", f"127.0.0.1/{proxy.port}", "--output", path] + long_games,
                    env=env)
    seen = []
    done = threading.Event()

    def poll():
        while not done.is_set():
            seen.append(contents(path))

    poller = threading.Thread(target=poll)
    poller.start()
    held = proxy.held.wait(30)
    time.sleep(0.5)  # the run is held in its scan: FILE must still be whole
    proxy.release()
    out, err = process.communicate(timeout=120)
    time.sleep(0.2)
    done.set()
    poller.join()
    proxy.close()
    final = contents(path)
    c.check("polled: the run was held in its scan, then ended", held and process.returncode == 0,
            err)
    c.check("polled: every read saw the old document or the new one, whole",
            final != new and all(s in (new, final) for s in seen) and seen[-1] == final,
            {len(s) if s else s for s in seen if s not in (new, final)})
    c.check("polled: reads during the run", len(seen) > 50, len(seen))

    # ---- Signals during the run ----------------------------------------------------
    def ignore_quit():
        signal.signal(signal.SIGQUIT, signal.SIG_IGN)

    # name | signal | server bytes let through before the hold | started with
    # the signal ignored | the exit status | what FILE then holds: the old
    # document, or a new one whole, complete or not
    signal_cases = [
        ("SIGQUIT while connecting", signal.SIGQUIT, 0, False, -signal.SIGQUIT, "old"),
        ("SIGQUIT in the scan", signal.SIGQUIT, 65536, False, -signal.SIGQUIT, "old"),
        ("SIGQUIT ignored since the start", signal.SIGQUIT, 65536, True, 0, "complete"),
        ("SIGTERM in the scan", signal.SIGTERM, 65536, False, 143, "incomplete"),
    ]
    for name, number, hold_after, ignored, status, holds in signal_cases:
        path = seeded(os.path.join(work, "signals", name.replace(" ", "-") + ".json"), new)
        proxy = StallProxy(tcp, hold_after)
        process = start([report, "--host", f"127.0.0.1/{proxy.port}", "--output", path] +
                        long_games, env=env, before=ignore_quit if ignored else None)
        held = proxy.held.wait(30)
        process.send_signal(number)
        if ignored:
            time.sleep(0.5)  # time for the signal to do whatever it does
        proxy.release()
        out, err = process.communicate(timeout=120)
        proxy.close()
        c.check(f"{name}: held, then exit {status}", held and process.returncode == status,
                (process.returncode, err.decode(errors="replace")))
        written = contents(path)
        if holds == "old":
            ok = written == new
        else:
            try:
                doc = json.loads(written)
                ok = written != new and doc["complete"] == (holds == "complete")
            except ValueError:
                ok = False
        c.check(f"{name}: FILE holds the {holds} document", ok, (written or b"")[-200:])
        c.check(f"{name}: no temporary left", temporaries(path) == [], temporaries(path))
    return c.done()


if __name__ == "__main__":
    sys.exit(main())
