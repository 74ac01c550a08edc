"""The layout and the include lines of every tracked C++ file against docs/style.md.

Two checks:
- clang-format (version 14, the committed .clang-format) would leave every file as it is. The
  .clang-format groups and sorts the includes (own header, system, libraries, project), so this
  also holds the include order.
- every project include is written in quotes by its path from the source root, and names a file
  that is there: no `<game/...>`, no `"../Foo.h"`, no `"Foo.h"` found only beside the includer.

Usage: check_style.py SOURCE_DIR
Prints one line per fault and exits 1 when there is any. scripts/format fixes the layout and the
order; a wrongly written include is fixed by hand.
"""
import os
import re
import shutil
import subprocess
import sys

FOLDERS = ("engine", "game", "content", "app", "tests", "bench", "fuzz")
KINDS = (".cpp", ".h", ".hpp")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
PROJECT_TOPS = ("engine", "game", "content", "app", "tests", "bench", "fuzz")


def tracked(root):
    """The C++ files git tracks under the checked folders (a tree without git: every such file)."""
    try:
        out = subprocess.run(["git", "-C", root, "ls-files", "-z", "--", *FOLDERS], check=True,
                             capture_output=True).stdout.decode()
        files = [f for f in out.split("\0") if f]
    except (OSError, subprocess.CalledProcessError):
        files = []
        for top in FOLDERS:
            for here, _, names in os.walk(os.path.join(root, top)):
                files += [os.path.relpath(os.path.join(here, n), root) for n in names]
    return sorted(f.replace(os.sep, "/") for f in files if f.endswith(KINDS))


def clang_format():
    for name in ("clang-format-14", "clang-format"):
        path = shutil.which(name)
        if path and "version 14." in subprocess.run([path, "--version"], capture_output=True,
                                                    text=True).stdout:
            return path
    return None


def layout_faults(root, files):
    tool = clang_format()
    if tool is None:
        return ["clang-format 14 not found (scripts/setup installs it)"]
    faults = []
    # A few hundred files per call keeps the command line short and the start-up cost small.
    for i in range(0, len(files), 200):
        run = subprocess.run([tool, "--dry-run", "--Werror", *files[i:i + 200]], cwd=root,
                             capture_output=True, text=True)
        if run.returncode != 0:
            for line in run.stderr.splitlines():
                if ": error: " in line:
                    faults.append(line.split(": error: ")[0] + ": not as clang-format lays it out "
                                  "(scripts/format fixes it)")
    # One line per place clang-format would change; one per file is enough to act on.
    seen = set()
    return [f for f in faults if not (f.split(":")[0] in seen or seen.add(f.split(":")[0]))]


def include_faults(root, files):
    faults = []
    for path in files:
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                found = INCLUDE.match(line)
                if not found:
                    continue
                bracket, name = found.groups()
                where = f"{path}:{number}"
                top = name.split("/")[0]
                if bracket == "<":
                    if top in PROJECT_TOPS and os.path.exists(os.path.join(root, name)):
                        faults.append(f'{where}: <{name}> is the project\'s: write "{name}"')
                elif name.startswith(("./", "../")) or not os.path.isfile(os.path.join(root, name)):
                    faults.append(f'{where}: "{name}" is not a path from the source root')
    return faults


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else ".")
    files = tracked(root)
    faults = layout_faults(root, files) + include_faults(root, files)
    for f in faults:
        print(f)
    if not faults:
        print(f"style ok: {len(files)} files")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
