"""The command line as other programs rely on it: exit codes, timing and the data folder."""
import glob
import json
import os
import socket
import stat
import subprocess
import sys
import tempfile
import time
import unittest

BIN = sys.argv.pop(1) if len(sys.argv) > 1 else "build/orbmerge"
# How long a run that normally takes a second may take before a check gives up: long enough for
# a sanitizer build on a slow, busy machine. A run that goes past it is killed and fails.
TIMEOUT = 90


def run(*args, timeout=TIMEOUT):
    return subprocess.run([BIN, *args], capture_output=True, timeout=timeout, stdin=subprocess.DEVNULL)


class CommandLine(unittest.TestCase):
    def test_version_prints_version_and_build(self):
        r = run("--version")
        self.assertEqual(r.returncode, 0)
        self.assertRegex(r.stdout.decode(), r"^orbmerge \d+\.\d+\.\d+ \(build \S+\)\n$")

    def test_fast_run_of_main_ends_quickly(self):
        # Simulated seconds, more of them than the run may take in real ones: a run that followed
        # the wall clock could not end in time. They are a few thousand frames, a second or two
        # even in a sanitizer build.
        seconds = TIMEOUT + 30
        with tempfile.TemporaryDirectory() as d:
            t = time.monotonic()
            r = run("--headless", "--scene", "Main", "--fast", "--seconds", str(seconds), "--data-dir", d)
            self.assertEqual(r.returncode, 0, r.stderr.decode())
            self.assertLess(time.monotonic() - t, seconds)

    def test_wall_clock_run_lasts_its_seconds_and_ends(self):
        # At least its second of real time; how much longer start and exit take depends on the
        # machine, so only the deadline bounds it.
        with tempfile.TemporaryDirectory() as d:
            t = time.monotonic()
            r = run("--headless", "--scene", "Menu", "--seconds", "1", "--data-dir", d)
            took = time.monotonic() - t
            self.assertEqual(r.returncode, 0, r.stderr.decode())
            self.assertGreaterEqual(took, 0.95)

    def test_bad_arguments_are_refused(self):
        for args in (["--scene", "Nowhere"], ["--seconds", "-1"], ["--no-such-flag"],
                     ["--host-platform", "HUAWEI"], ["--host-platform", "vivo"], ["--host-ad-seconds", "-1"],
                     ["--host-ad-seconds", "soon"], ["--port", "-1"], ["--port", "65536"], ["--port", "http"],
                     ["--replay", "x.jsonl", "--seed", "1"], ["--replay", "x.jsonl", "--record", "y.jsonl"]):
            with self.subTest(args=args):
                r = run("--headless", *args)
                self.assertNotEqual(r.returncode, 0)

    def test_numbers_must_be_finite_and_in_range(self):
        # A run that never ends, a recording its own replay refuses, two seeds that are one game:
        # refused with the line and exit code of any other bad value. With --version an accepted
        # value ends the run at once.
        refused = run("--headless", "--scene", "Nowhere").returncode
        for option, value, ok in [
                ("--seconds", "nan", False), ("--seconds", "inf", False), ("--seconds", "1e308", False),
                ("--seconds", "31536001", False), ("--seconds", "0x10", False), ("--seconds", "31536000", True),
                ("--seconds", "0", True), ("--seconds", "0.5", True),
                ("--host-ad-seconds", "nan", False), ("--host-ad-seconds", "1e308", False),
                ("--host-ad-seconds", "0", True),
                ("--seed", "-1", False), ("--seed", "18446744073709551616", False), ("--seed", "0x10", False),
                ("--seed", "1e3", False), ("--seed", "+1", False), ("--seed", "18446744073709551615", True),
                ("--seed", "0", True),
                ("--port", "1e3", False), ("--port", "+80", False), ("--port", "65535", True), ("--port", "0", True)]:
            with self.subTest(option=option, value=value):
                r = run("--version", option, value)
                if ok:
                    self.assertEqual(r.returncode, 0, r.stderr.decode())
                else:
                    self.assertEqual(r.returncode, refused)
                    self.assertTrue(r.stderr.decode().startswith(f"{option}: Value {value} is not "), r.stderr)

    def test_a_recording_that_cannot_be_written_is_refused_before_the_run(self):
        # Never the machine's own /dev nodes: everything stands in a folder of the test's own.
        refused = run("--headless", "--scene", "Nowhere").returncode
        with tempfile.TemporaryDirectory() as d:
            os.mkfifo(os.path.join(d, "fifo"))
            os.mkdir(os.path.join(d, "folder"))
            with socket.socket(socket.AF_UNIX) as s:
                s.bind(os.path.join(d, "socket"))
            with open(os.path.join(d, "file"), "w") as f:
                f.write("x")
            cases = [("fifo", stat.S_ISFIFO, "is a FIFO, not a regular file"),
                     ("folder", stat.S_ISDIR, "is a folder, not a regular file"),
                     ("socket", stat.S_ISSOCK, "is a socket, not a regular file"),
                     ("file/run.jsonl", None, "cannot create"),
                     ("/proc/orbmerge-test/run.jsonl", None, "cannot create")]
            if os.geteuid() == 0:
                os.mknod(os.path.join(d, "null"), 0o666 | stat.S_IFCHR, os.makedev(1, 3))  # /dev/null's numbers
                cases.append(("null", stat.S_ISCHR, "is a character device, not a regular file"))
            for name, kind, reason in cases:
                with self.subTest(name=name):
                    path = os.path.join(d, name)
                    t = time.monotonic()
                    r = run("--headless", "--scene", "Main", "--fast", "--seconds", "600", "--record", path)
                    self.assertEqual(r.returncode, refused, r.stderr.decode())
                    line = r.stderr.decode().splitlines()[0]
                    self.assertTrue(line.startswith(f"--record: cannot write {path}: "), line)
                    self.assertIn(reason, line)
                    self.assertLess(time.monotonic() - t, TIMEOUT, "refused before the run, not after it")
                    if kind:
                        self.assertTrue(kind(os.lstat(path).st_mode), "what stood there is left as it was")
            self.assertEqual(sorted(os.listdir(d)), sorted(["fifo", "folder", "socket", "file"]
                                                           + (["null"] if os.geteuid() == 0 else [])))

    def test_a_recording_to_a_link_goes_to_the_file_it_names(self):
        with tempfile.TemporaryDirectory() as d:
            os.mkdir(os.path.join(d, "real"))
            os.symlink("real/run.jsonl", os.path.join(d, "link"))
            r = run("--headless", "--scene", "Main", "--fast", "--seconds", "1", "--record", os.path.join(d, "link"),
                    "--data-dir", os.path.join(d, "data"))
            self.assertEqual(r.returncode, 0, r.stderr.decode())
            self.assertTrue(os.path.islink(os.path.join(d, "link")), "the link stays a link")
            with open(os.path.join(d, "real", "run.jsonl")) as f:
                self.assertEqual(json.loads(f.readline())["Recording"], 2)
            self.assertEqual(os.listdir(os.path.join(d, "real")), ["run.jsonl"], "no temporary file stays")

    def test_log_flag_writes_engine_lines_to_standard_error(self):
        with tempfile.TemporaryDirectory() as d:
            with open(os.path.join(d, "config.json"), "w") as f:
                f.write("not json")
            r = run("--headless", "--scene", "Menu", "--fast", "--seconds", "1", "--data-dir", d, "--log")
            self.assertEqual(r.returncode, 0)
            self.assertIn(b"settings file", r.stderr)

    def test_help_names_the_simulated_hosts_options(self):
        r = run("--help")
        self.assertEqual(r.returncode, 0)
        for option in (b"--host-platform", b"--host-enable-ad", b"--host-ad-seconds"):
            self.assertIn(option, r.stdout)

    def test_host_options_reach_the_game_and_the_log_stays_on_with_log(self):
        # The advertising controller switches the log off when it starts; --log keeps it.
        cases = [([], b"EnableAD : False"),
                 (["--host-enable-ad", "--host-platform", "OPPO", "--host-ad-seconds", "0"], b"EnableAD : True")]
        for extra, line in cases:
            with self.subTest(extra=extra), tempfile.TemporaryDirectory() as d:
                r = run("--headless", "--scene", "Main", "--fast", "--seconds", "2", "--data-dir", d, "--log", *extra)
                self.assertEqual(r.returncode, 0, r.stderr.decode())
                self.assertIn(line, r.stderr)
                self.assertIn(b"awake()...", r.stderr)
                self.assertIn(b"Initializing new Fruit", r.stderr, "lines after the controller's start")

    def test_without_log_the_run_is_silent_once_the_advertising_controller_started(self):
        with tempfile.TemporaryDirectory() as d:
            r = run("--headless", "--scene", "Main", "--fast", "--seconds", "2", "--data-dir", d)
            self.assertEqual(r.returncode, 0, r.stderr.decode())
            self.assertNotIn(b"Initializing new Fruit", r.stderr)

    def test_the_chest_shows_once_per_installation_with_advertising(self):
        with tempfile.TemporaryDirectory() as d:
            prefs = os.path.join(d, "prefs.json")
            r = run("--headless", "--scene", "Main", "--fast", "--seconds", "2", "--data-dir", d)
            self.assertEqual(r.returncode, 0, r.stderr.decode())
            self.assertFalse(os.path.exists(prefs), "without advertising the chest does not show")
            for _ in range(2):
                r = run("--headless", "--scene", "Main", "--fast", "--seconds", "2", "--data-dir", d,
                        "--host-enable-ad", "--host-ad-seconds", "0")
                self.assertEqual(r.returncode, 0, r.stderr.decode())
                with open(prefs) as f:
                    self.assertEqual(json.load(f), {"HasBeenShowChestPanel": 1})
            self.assertEqual([n for n in os.listdir(d) if n.startswith(".")], [], "no temporary file stays")

    def test_a_save_that_fails_is_said_on_standard_error_and_ends_the_run_with_3(self):
        # The chest's flag is a save every run with advertising makes. Without --log the engine
        # log goes quiet once the advertising controller starts; the line comes all the same.
        with tempfile.TemporaryDirectory() as d:
            in_the_way = os.path.join(d, "file")
            with open(in_the_way, "w") as f:
                f.write("x")
            # Places where no save can go, even for root.
            for data in (in_the_way, os.path.join(in_the_way, "orbmerge"), "/proc/orbmerge-test"):
                with self.subTest(data=data):
                    r = run("--headless", "--scene", "Main", "--fast", "--seconds", "2", "--data-dir", data,
                            "--host-enable-ad", "--host-ad-seconds", "0")
                    self.assertEqual(r.returncode, 3, r.stderr.decode())
                    lines = [l for l in r.stderr.decode().splitlines() if l.startswith("orbmerge: ")]
                    self.assertEqual(len(lines), 1, r.stderr.decode())
                    self.assertTrue(lines[0].startswith(f"orbmerge: cannot save prefs.json in {data}: "), lines[0])
            self.assertEqual(os.listdir(d), ["file"])

    def test_files_the_game_cannot_read_are_kept_aside_not_replaced(self):
        # Each is written again by this run: prefs.json by the chest, the others by nothing; so
        # each is set aside with what it held, and the fresh prefs.json holds the new flag.
        damaged = {"prefs.json": '{"ShuffleTool": 1, "HasBeenShow', "language.txt": "\x00\xff" * 40}
        cases = [("damaged", None)]
        if os.geteuid() != 0:
            cases.append(("unreadable", 0))  # mode 000: only root reads it all the same
        for name, mode in cases:
            with self.subTest(name=name), tempfile.TemporaryDirectory() as d:
                for file, text in damaged.items():
                    with open(os.path.join(d, file), "w", encoding="latin-1") as f:
                        f.write(text)
                    if mode is not None:
                        os.chmod(os.path.join(d, file), mode)
                r = run("--headless", "--scene", "Main", "--fast", "--seconds", "2", "--data-dir", d,
                        "--host-enable-ad", "--host-ad-seconds", "0", "--log")
                self.assertEqual(r.returncode, 0, r.stderr.decode())
                for file, text in damaged.items():
                    aside = glob.glob(os.path.join(d, file + ".unreadable-*"))
                    self.assertEqual(len(aside), 1, os.listdir(d))
                    os.chmod(aside[0], 0o600)
                    with open(aside[0], encoding="latin-1") as f:
                        self.assertEqual(f.read(), text)
                    self.assertIn(aside[0].encode(), r.stderr, "the log names where it went")
                with open(os.path.join(d, "prefs.json")) as f:
                    self.assertEqual(json.load(f), {"HasBeenShowChestPanel": 1})

    def test_a_prefs_json_that_is_a_link_is_followed_and_stays_a_link(self):
        with tempfile.TemporaryDirectory() as d:
            data, kept = os.path.join(d, "data"), os.path.join(d, "kept")
            os.mkdir(data)
            os.mkdir(kept)
            with open(os.path.join(kept, "prefs.json"), "w") as f:
                f.write('{"ShuffleTool": 1}')
            os.symlink(os.path.join(kept, "prefs.json"), os.path.join(data, "prefs.json"))
            r = run("--headless", "--scene", "Main", "--fast", "--seconds", "2", "--data-dir", data,
                    "--host-enable-ad", "--host-ad-seconds", "0")
            self.assertEqual(r.returncode, 0, r.stderr.decode())
            self.assertTrue(os.path.islink(os.path.join(data, "prefs.json")))
            with open(os.path.join(kept, "prefs.json")) as f:
                self.assertEqual(json.load(f), {"HasBeenShowChestPanel": 1, "ShuffleTool": 1})
            self.assertEqual(os.listdir(kept), ["prefs.json"], "no temporary file stays")

    def test_no_display_says_so_in_one_line_and_exits_1(self):
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER")}
        with tempfile.TemporaryDirectory() as d:
            r = subprocess.run([BIN, "--data-dir", d, "--seconds", "30"], capture_output=True, timeout=60,
                               stdin=subprocess.DEVNULL, env=env)
            self.assertEqual(r.returncode, 1)
            self.assertEqual(r.stderr.decode(), "no display found: run with --headless, or under xvfb-run\n")
            self.assertEqual(r.stdout, b"")
            # A driver named by the user is obeyed, even one that shows nothing.
            r = subprocess.run([BIN, "--data-dir", d, "--seconds", "0.5"], capture_output=True, timeout=60,
                               stdin=subprocess.DEVNULL, env={**env, "SDL_VIDEODRIVER": "dummy"})
            self.assertEqual(r.returncode, 0, r.stderr.decode())
            self.assertNotIn(b"no display", r.stderr)

    def test_data_dir_holds_the_players_files(self):
        with tempfile.TemporaryDirectory() as d:
            nested = os.path.join(d, "a", "b")
            r = run("--headless", "--scene", "Main", "--fast", "--seconds", "2", "--data-dir", nested)
            self.assertEqual(r.returncode, 0, r.stderr.decode())
            self.assertTrue(os.path.isdir(nested))


if __name__ == "__main__":
    unittest.main()
