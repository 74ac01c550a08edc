"""The command line as other programs rely on it: exit codes, timing and the data folder."""
import json
import os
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
