"""The command line as other programs rely on it: exit codes, timing and the data folder."""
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
        for args in (["--scene", "Nowhere"], ["--seconds", "-1"], ["--no-such-flag"]):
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

    def test_data_dir_holds_the_players_files(self):
        with tempfile.TemporaryDirectory() as d:
            nested = os.path.join(d, "a", "b")
            r = run("--headless", "--scene", "Main", "--fast", "--seconds", "2", "--data-dir", nested)
            self.assertEqual(r.returncode, 0, r.stderr.decode())
            self.assertTrue(os.path.isdir(nested))


if __name__ == "__main__":
    unittest.main()
