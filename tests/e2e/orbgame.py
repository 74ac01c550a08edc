"""What the end-to-end scripts share: the built program run in the play scene with its log read
line by line, the wait for the game's fixed port, and a bot that loses on purpose.

The port is fixed and other programs on this machine may use it too: a game that finds it taken
waits until it is free and starts again.
"""
import json
import mmap
import os
import re
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time

SOURCE = os.environ.get("ORB_SOURCE_DIR", os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
sys.path.insert(0, os.path.join(SOURCE, "examples"))
import bot  # noqa: E402  (the example bot, as its users run it)

PORT = 3141
LISTENING = "WebSocket server is listening for incoming connections."
OPENED = "Client opened a connection"
CLOSED = "Client closed a connection"
SENT = "Client sent a message: "
BUSY = "SocketException Address already in use"
# How long anything that normally takes well under a second may take before a check gives up:
# long enough for a sanitizer build on a slow, busy machine. Nothing waits for it in a passing
# run; every wait ends when its condition is met.
TIMEOUT = 90
# Started games outlive any run of a script, which ends them itself; and the kernel ends them
# if the script dies first (setpriv's parent death signal), so a failure leaves none behind.
LIFETIME = 1800


class Game:
    """One run of the program `binary` in the play scene, its log read line by line from stderr.
    `fast` runs it on the simulated clock, as bots do; `seconds` None runs it until it is ended
    (a fast game's simulated seconds run far ahead of real time). `env` adds to the environment."""

    def __init__(self, binary, config={"SocketEnabled": True}, seconds=LIFETIME, wait_for_port=True, fast=False,
                 env=None):
        self.binary, self.config, self.seconds, self.fast, self.env = binary, config, seconds, fast, env
        self.folder = tempfile.TemporaryDirectory()
        if config is not None:
            with open(os.path.join(self.folder.name, "config.json"), "w") as f:
                json.dump(config, f)
        if wait_for_port:
            port_free(timeout=240)
        self._launch()

    def _launch(self):
        self.proc = subprocess.Popen(
            ["setpriv", "--pdeathsig", "KILL", "--", self.binary, "--headless", "--scene", "Main", "--data-dir",
             self.folder.name, "--log"] + (["--seconds", str(self.seconds)] if self.seconds is not None else [])
            + (["--fast"] if self.fast else []),
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
            env=dict(os.environ, **(self.env or {})), preexec_fn=default_quit_signals)
        self.lines = []
        self.ended = False  # the log reached its end: the program is gone
        self.changed = threading.Condition()
        self.reader = threading.Thread(target=self._read, args=(self.proc, self.lines), daemon=True)
        self.reader.start()

    def _read(self, proc, lines):
        for raw in proc.stderr:
            # The message is the rest of the line after the level prefix.
            text = re.sub(r"^\[\w+\] ", "", raw.decode("utf-8", "replace").rstrip("\n"))
            with self.changed:
                lines.append(text)
                self.changed.notify_all()
        with self.changed:
            self.ended = True
            self.changed.notify_all()

    def count(self, line):
        with self.changed:
            return self.lines.count(line)

    def count_starting(self, prefix):
        with self.changed:
            return sum(line.startswith(prefix) for line in self.lines)

    def wait_line(self, line, times=1, timeout=TIMEOUT):
        """True once `line` has been logged `times` times; False when the program ended first
        or the time ran out."""
        with self.changed:
            self.changed.wait_for(lambda: self.ended or self.lines.count(line) >= times, timeout)
            return self.lines.count(line) >= times

    def listens(self, timeout=240):
        """True once this game holds the port; False when it ended first. Another program on
        this machine may have taken the port between our look and our bind: then this game
        starts again once the port is free."""
        deadline = time.monotonic() + timeout
        while True:
            with self.changed:
                self.changed.wait_for(lambda: self.ended or LISTENING in self.lines or BUSY in self.lines,
                                      max(0.0, deadline - time.monotonic()))
                state = LISTENING if LISTENING in self.lines else BUSY if BUSY in self.lines else None
                ended = self.ended
            if state == LISTENING:
                return True
            if state is None and ended:
                return False
            if state is None or time.monotonic() > deadline:
                raise AssertionError("the server never listened; log: %r" % self.lines[-20:])
            self._end()
            port_free(timeout=deadline - time.monotonic())
            self._launch()

    def wait_listening(self, timeout=240):
        if not self.listens(timeout):
            raise AssertionError("the program ended before it listened; log: %r" % self.lines[-20:])

    def tail(self, n=20):
        with self.changed:
            return "\n".join(self.lines[-n:])

    def alive(self):
        return self.proc.poll() is None

    def _end(self):
        if self.alive():
            self.proc.kill()
        self.proc.wait(timeout=TIMEOUT)
        self.reader.join(timeout=TIMEOUT)
        self.proc.stderr.close()

    def stop(self):
        self._end()
        self.folder.cleanup()


def sanitized(path):
    """True when the program at `path` carries AddressSanitizer: slower frames, and an allocator
    that keeps freed blocks in quarantine (256 MiB by default) and adds shadow memory."""
    with open(path, "rb") as f, mmap.mmap(f.fileno(), 0, access=mmap.ACCESS_READ) as m:
        return m.find(b"__asan_init") >= 0


def default_quit_signals():
    """In the started program, before it runs: the quit signals at their defaults, as from a
    terminal, whatever this script was started with (a signal ignored at start stays ignored)."""
    for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(number, signal.SIG_DFL)


def port_free(timeout):
    """Waits until nothing accepts connections on the game's port: until a connection is
    refused (a busy listener that is slow to accept is still there)."""
    deadline = time.monotonic() + timeout
    while True:
        try:
            socket.create_connection(("127.0.0.1", PORT), timeout=1).close()
        except ConnectionRefusedError:
            return
        except OSError:
            pass
        if time.monotonic() > deadline:
            raise AssertionError("port 3141 stayed taken by another program")
        time.sleep(0.5)


class LosingBot(bot.Bot):
    """The example bot, which after `fair` orbs in a game stacks orbs as high as it can and away
    from their twins, so that each game ends in a loss soon. Orbs are counted, not trees: the
    bot sends an orb still in the hand after a few seconds another tree, which a slow machine
    sees more often."""

    def __init__(self, fair, **kw):
        super().__init__(**kw)
        self.fair = fair
        self.orbs_this_game = set()

    def on_event(self, event, text):
        if event["OpCode"] == bot.LOOSE:
            self.orbs_this_game = set()

    def choose(self, held, here):
        self.orbs_this_game.add(held["Id"])
        if len(self.orbs_this_game) <= self.fair:
            return super().choose(held, here)
        best, best_height = here, None
        for i in range(31):
            x = -bot.TRAVEL + 2 * bot.TRAVEL * i / 30
            below = [o for o in self.orbs if abs(o["Location"]["X"] - x) < o["Radius"] + held["Radius"]]
            top = max(below, key=lambda o: o["Location"]["Y"] + o["Radius"], default=None)
            height = top["Location"]["Y"] + top["Radius"] if top else -10.0
            if top and top["Index"] == held["Index"]:
                height -= 5
            if best_height is None or height > best_height:
                best, best_height = x, height
        return best
