"""The game program: finding it and starting it headless in lock-step on a free port (the
connection to it is in link.py)."""
import os
import select
import shutil
import signal
import subprocess
import tempfile
import time

# Event op codes (game to client) and instruction op codes (client to game).
COMBINATION, PREVIEW, AVAILABLE, UPDATE, LOOSE = 1, 2, 3, 4, 5
MOVE, DROP, ABILITY, RESTART = 1, 2, 3, 4
SETTLE = "Settle"
FRAME = "Frame"
HELD, IN_PLAY = 2, 3  # an orb's State in the dropper's hand, and in the jar
ANNOUNCEMENT = "orbmerge listening on "

_PACKAGE = os.path.dirname(os.path.abspath(__file__))
# The build folder of the source tree this package sits in (python/orbmerge_env/ in it).
BUILT_PROGRAM = os.path.normpath(os.path.join(_PACKAGE, "..", "..", "build", "orbmerge"))


class OrbmergeError(RuntimeError):
    """The game could not be found or started, or it went away or stopped answering."""


def find_program(program=None):
    """The game program to run: `program` if given, else the ORBMERGE environment variable,
    else build/orbmerge in the source tree this package belongs to."""
    tried = []
    for origin, path in (("the program argument", program), ("ORBMERGE", os.environ.get("ORBMERGE")),
                         ("the build folder", BUILT_PROGRAM)):
        if not path:
            continue
        if os.path.isfile(path) and os.access(path, os.X_OK):
            return os.path.abspath(path)
        tried.append(f"{origin}: {path}")
        if origin != "the build folder":
            break  # a program named on purpose that is not there is an error, not a hint to look on
    raise OrbmergeError(
        "cannot find the orbmerge program (" + ("; ".join(tried) or "nothing named") + "). Name it in one of "
        "three ways: pass program=PATH, set the ORBMERGE environment variable to its path, or build it in "
        f"the source tree with scripts/build so that it is at {BUILT_PROGRAM}.")


def _read_line(stream, timeout):
    """One line from a pipe, or what came before the deadline."""
    deadline = time.monotonic() + timeout
    data = b""
    while not data.endswith(b"\n"):
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([stream], [], [], left)[0]:
            break
        chunk = os.read(stream.fileno(), 1)
        if not chunk:
            break
        data += chunk
    return data.decode("ascii", "replace")


def _as_batch_work(pid):
    """Puts every thread of the process in Linux's batch scheduling class (SCHED_BATCH), as
    the threads it starts later will be, being started by these. A batch thread that wakes
    does not take the processor from the one running: sending N games their messages, the
    client would otherwise lose its core to the first game that wakes on it, and the other
    games would start late. The games' share of the processors is as before. Where the class
    cannot be had, nothing changes."""
    if not hasattr(os, "SCHED_BATCH"):
        return
    try:
        threads = os.listdir(f"/proc/{pid}/task")
    except OSError:
        return
    for tid in threads:
        try:
            os.sched_setscheduler(int(tid), os.SCHED_BATCH, os.sched_param(0))
        except OSError:
            pass


class Process:
    """One run of the program: lock-step, on a free port, in a temporary data folder of its own
    that goes with it; headless and on the simulated clock (frames as fast as the machine allows),
    or with `window` in the game's own window at its own pace (50 frames a second), for people
    to watch."""

    def __init__(self, program, seed, window=False, record=None, extra_args=(), timeout=60.0, log=None):
        self.folder = tempfile.mkdtemp(prefix="orbmerge-env-")
        args = [program, "--scene", "Main", "--port", "0", "--lockstep", "--seed", str(seed),
                "--data-dir", self.folder, *extra_args]
        if not window:
            args[1:1] = ["--headless", "--fast"]
        if record:
            args += ["--record", record]
        if log:
            args.append("--log")
        try:
            with open(log, "w") if log else open(os.devnull, "w") as stderr:  # the game's log, when asked for
                self.popen = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=stderr)
        except OSError as error:
            shutil.rmtree(self.folder, ignore_errors=True)
            raise OrbmergeError(f"cannot start {program}: {error}") from error
        line = _read_line(self.popen.stdout, timeout)
        if not line.startswith(ANNOUNCEMENT):
            self.stop(timeout)
            raise OrbmergeError(f"{program} did not start its server (it said {line!r})")
        self.url = line[len(ANNOUNCEMENT):].strip()
        _as_batch_work(self.popen.pid)

    @property
    def pid(self):
        return self.popen.pid

    def stop(self, timeout=60.0):
        """Ends the run the orderly way (SIGTERM: the game completes a recording), or kills it
        when it does not end in `timeout` seconds."""
        if self.popen is None:
            return
        if self.popen.poll() is None:
            self.popen.send_signal(signal.SIGTERM)
            try:
                self.popen.wait(timeout=timeout)
            except subprocess.TimeoutExpired:
                self.popen.kill()
                self.popen.wait()
        self.popen.stdout.close()
        self.popen = None
        shutil.rmtree(self.folder, ignore_errors=True)
