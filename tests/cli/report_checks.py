"""What the monitoring tests of quarnel-report share.

Checks that record a failure and go on, with the closing count; the test
servers' addresses and passwords; settings files; free loopback ports; and
a proxy that holds a run in the middle of its database traffic.
"""
import os
import re
import resource
import shutil
import signal
import socket
import subprocess
import sys
import threading
import time

SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.dirname(os.path.realpath(__file__))))


class Checks:
    """`check(name, ok, detail)` records a failure instead of stopping."""

    def __init__(self):
        self.passed = 0
        self.failed = 0

    def check(self, name, ok, detail=""):
        if ok:
            self.passed += 1
        else:
            self.failed += 1
            print(f"FAILED: {name}" + (f": {detail}" if detail != "" else ""), file=sys.stderr)
        return ok

    def done(self):
        print(f"{self.passed} passed, {self.failed} failed")
        return 0 if self.failed == 0 else 1


def test_password(name):
    """A server's administrator password, from scripts/test-passwords.sh."""
    with open(os.path.join(SOURCE_DIR, "scripts", "test-passwords.sh"), encoding="utf-8") as f:
        for line in f:
            m = re.fullmatch(rf"{name}_test_password='?([^']*)'?\n?", line)
            if m:
                return m[1]
    raise RuntimeError(f"no {name} password in scripts/test-passwords.sh")


def server_env(directory):
    """The variables a test server's DIR/env exports."""
    values = {}
    with open(os.path.join(directory, "env"), encoding="utf-8") as f:
        for line in f:
            m = re.fullmatch(r"export (\w+)=(.*)\n?", line)
            if m:
                values[m[1]] = m[2]
    return values


def write_settings(path, section, database, user, password):
    # Private, as a settings file with a password must be.
    with open(os.open(path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600), "w",
              encoding="utf-8") as f:
        f.write(f"[{section}]\nDatabase={database}\nUser={user}\nPassword={password}\n")
    return path


class TestSetting:
    """A test's command line, QUARNEL_REPORT MARIADB_DIR [FIREBIRD_DIR]
    WORK_DIR as the usage line that ends `doc` names them, with WORK_DIR
    emptied; and the command's arguments that reach a database of the
    servers, through a settings file in WORK_DIR. Exits 2 on another
    command line."""

    def __init__(self, doc):
        usage = doc.strip().splitlines()[-1]
        names = usage.split()[2:]
        if len(sys.argv) != len(names) + 1:
            print(usage, file=sys.stderr)
            sys.exit(2)
        given = dict(zip(names, sys.argv[1:]))
        self.report = os.path.abspath(given["QUARNEL_REPORT"])
        self.work = os.path.abspath(given["WORK_DIR"])
        shutil.rmtree(self.work, ignore_errors=True)
        os.makedirs(self.work)
        self.mariadb = server_env(given["MARIADB_DIR"])
        # What the command needs to reach the MariaDB server on its socket.
        self.env = {"MYSQL_UNIX_PORT": self.mariadb["MYSQL_UNIX_PORT"]}
        self.firebird_dir = given.get("FIREBIRD_DIR")

    def event_log(self, database):
        """The arguments that read `database` of the MariaDB server."""
        return ["--settings", write_settings(os.path.join(self.work, f"{database}.conf"),
                                             "EventLogSettings", database, "root",
                                             test_password("mariadb"))]

    def hit_table(self, database):
        """The arguments that read the Firebird server's db/`database`.fdb."""
        path = write_settings(os.path.join(self.work, f"{database}.fdb.conf"), "HitTableSettings",
                              os.path.join(self.firebird_dir, "db", f"{database}.fdb"), "SYSDBA",
                              test_password("firebird"))
        port = server_env(self.firebird_dir)["QUARNEL_FIREBIRD_PORT"]
        return ["--protocol", "firebird-2.0", "--host", f"127.0.0.1/{port}", "--settings", path]


def free_port():
    """A loopback port nothing listens on now (a server may still take it
    first: callers retry)."""
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def child_setup(before=None):
    """A preexec_fn: a job of a non-interactive shell ignores SIGINT and
    SIGQUIT; give them back their default actions, as a terminal's program
    has, make no core file, then call `before`, if given."""
    def setup():
        for number in (signal.SIGINT, signal.SIGQUIT):
            signal.signal(number, signal.SIG_DFL)
        resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
        if before:
            before()
    return setup


def report_env(env=None):
    return dict(os.environ, LC_ALL="C", **(env or {}))


def start(command, env=None, before=None):
    """`command` started, its output to pipes."""
    return subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            env=report_env(env), preexec_fn=child_setup(before))


def run(command, env=None, before=None):
    """`command` to its end (started as start() does), its output as bytes."""
    return subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          env=report_env(env), preexec_fn=child_setup(before), timeout=120)


def stop(process):
    """Ends a server the test started, and waits for it."""
    process.terminate()
    try:
        process.wait(30)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def wait_for(condition, seconds, step=0.1):
    """Polls `condition` until it returns something true; that, or None."""
    end = time.monotonic() + seconds
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > end:
            return None
        time.sleep(step)


class StallProxy:
    """A TCP proxy on a loopback port to the server on `target_port`. It
    passes every byte on, until `hold_after` bytes have come back from the
    server on the first connection; then nothing more comes back until
    release(). `held` is set once it holds. With 0 the server's greeting is
    held: a client waits in its connect."""

    def __init__(self, target_port, hold_after):
        self.target_port = target_port
        self.hold_after = hold_after
        self.held = threading.Event()
        self.released = threading.Event()
        self.listener = socket.create_server(("127.0.0.1", 0))
        self.port = self.listener.getsockname()[1]
        self.first = True
        threading.Thread(target=self._accept, daemon=True).start()

    def release(self):
        self.released.set()

    def close(self):
        self.release()
        self.listener.close()

    def _accept(self):
        while True:
            try:
                client, _ = self.listener.accept()
            except OSError:
                return
            server = socket.create_connection(("127.0.0.1", self.target_port))
            holding = self.first
            self.first = False
            threading.Thread(target=self._pump, args=(client, server, None), daemon=True).start()
            threading.Thread(target=self._pump, args=(server, client, holding), daemon=True).start()

    def _pump(self, source, sink, holding):
        passed = 0
        try:
            while True:
                data = source.recv(65536)
                if not data:
                    break
                if holding and not self.released.is_set():
                    allowed = max(self.hold_after - passed, 0)
                    if len(data) > allowed:
                        sink.sendall(data[:allowed])
                        self.held.set()
                        self.released.wait()
                        data = data[allowed:]
                        passed += allowed
                sink.sendall(data)
                passed += len(data)
        except OSError:
            pass
        finally:
            for end in (source, sink):
                try:
                    end.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass
