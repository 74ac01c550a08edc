"""scripts/setup as a user on a fresh machine meets it, with stand-ins for the system's tools in
a folder of their own on PATH: a user without root and without sudo is told what to do, and an
install shows apt's download summary rather than nothing."""
import os
import stat
import subprocess
import sys
import tempfile
import unittest

BIN = sys.argv.pop(1) if len(sys.argv) > 1 else None  # the program; not needed here
SOURCE = os.environ.get("ORB_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", ".."))
SETUP = os.path.join(SOURCE, "scripts", "setup")

APT_OUTPUT = """Reading package lists...
Building dependency tree...
The following NEW packages will be installed:
  libbox2d-dev libbox2d2
0 upgraded, 2 newly installed, 0 to remove and 0 not upgraded.
Need to get 151 kB of archives.
After this operation, 612 kB of additional disk space will be used.
Get:1 http://deb.debian.org/debian bookworm/main amd64 libbox2d2 amd64 2.4.1-3 [110 kB]
Get:2 http://deb.debian.org/debian bookworm/main amd64 libbox2d-dev amd64 2.4.1-3 [41.2 kB]
Unpacking libbox2d2:amd64 (2.4.1-3) ...
Setting up libbox2d2:amd64 (2.4.1-3) ...
"""


class Setup(unittest.TestCase):
    def machine(self, user_id, tools):
        """A PATH of stand-ins: nothing is installed yet, `id -u` says `user_id`, and `tools`
        maps further names to shell scripts. Real bash and grep are linked in."""
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        scripts = {"dpkg-query": "exit 1", "id": f"echo {user_id}", **tools}
        for name, body in scripts.items():
            path = os.path.join(folder.name, name)
            with open(path, "w") as f:
                f.write("#!/bin/bash\n" + body + "\n")
            os.chmod(path, stat.S_IRWXU)
        for name in ("bash", "grep"):
            os.symlink(subprocess.check_output(["/bin/bash", "-c", f"command -v {name}"], text=True).strip(),
                       os.path.join(folder.name, name))
        return folder.name

    def run_setup(self, path, *need):
        return subprocess.run(["/bin/bash", SETUP, *need], env={"PATH": path}, capture_output=True, text=True,
                              timeout=60)

    def test_without_root_and_without_sudo_it_says_what_to_do(self):
        run = self.run_setup(self.machine(1000, {}))
        self.assertEqual(run.returncode, 1)
        self.assertIn("no sudo", run.stderr)
        self.assertIn("as root", run.stderr)
        self.assertIn("libbox2d-dev", run.stderr, "it names what is missing")
        self.assertNotIn("command not found", run.stderr)

    def test_an_install_shows_what_apt_fetches(self):
        # Only bash's own commands: the stand-in PATH has no cat.
        apt = f"[ \"$1\" = install ] && while IFS= read -r line; do echo \"$line\"; done <<'END'\n{APT_OUTPUT}END\nexit 0"
        for user_id, tools in ((0, {"apt-get": apt}), (1000, {"apt-get": apt, "sudo": 'exec "$@"'})):
            with self.subTest(user=user_id):
                run = self.run_setup(self.machine(user_id, tools))
                self.assertEqual(run.returncode, 0, run.stderr)
                self.assertIn("Need to get 151 kB of archives.", run.stdout)
                self.assertIn("After this operation, 612 kB of additional disk space will be used.", run.stdout)
                self.assertNotIn("Unpacking", run.stdout)

    def test_a_failed_install_fails_the_setup(self):
        apt = '[ "$1" = install ] && { echo "E: Unable to locate package libbox2d-dev"; exit 100; }; exit 0'
        run = self.run_setup(self.machine(0, {"apt-get": apt}))
        self.assertEqual(run.returncode, 100)
        self.assertIn("E: Unable to locate package libbox2d-dev", run.stdout)

    def test_each_need_installs_its_own_packages(self):
        # The stand-in apt-get prints the packages it was asked to install, as a warning line (the
        # only kind of line of its own that setup passes on besides the summary).
        apt = '[ "$1" = install ] && { shift 3; echo "W: asked $*"; }; exit 0'
        sets = {
            "build": ({"libbox2d-dev", "libsdl2-dev", "fonts-wqy-microhei", "cmake"},
                      {"libgtest-dev", "chromium", "xvfb", "python3-torch", "default-jdk-headless", "clang-14"}),
            "learn": ({"libbox2d-dev", "python3-numpy", "python3-websockets", "python3-torch", "python3-matplotlib"},
                      {"libgtest-dev", "chromium", "xvfb", "default-jdk-headless"}),
            "test": ({"libbox2d-dev", "libgtest-dev", "libbenchmark-dev", "chromium", "xvfb", "file",
                      "python3-torch", "python3-matplotlib", "default-jdk-headless", "clang-tidy-14"}, set()),
        }
        for need, (present, absent) in sets.items():
            for args in ((need,), ()) if need == "test" else ((need,),):
                with self.subTest(need=need, args=args):
                    run = self.run_setup(self.machine(0, {"apt-get": apt}), *args)
                    self.assertEqual(run.returncode, 0, run.stderr)
                    asked = set(next(line for line in run.stdout.splitlines() if line.startswith("W: asked "))
                                .split()[2:])
                    self.assertLessEqual(present, asked)
                    self.assertFalse(absent & asked, f"{need} asks for {sorted(absent & asked)}")

    def test_an_unknown_need_is_refused(self):
        run = self.run_setup(self.machine(0, {}), "everything")
        self.assertEqual(run.returncode, 2)
        self.assertIn("usage: scripts/setup [build|learn|test]", run.stderr)


if __name__ == "__main__":
    unittest.main()
