"""The layers of docs/architecture.md, checked against the code: every module includes only
itself and the modules listed before it, no two modules include each other, and every folder of
engine/ and game/ with sources is a listed module.

Usage: check_layers.py SOURCE_DIR
Prints one line per fault and exits 1 when there is any.
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
LISTED = re.compile(r"^\s*\d+\.\s+`([^`]+)`")


def layers(root):
    text = open(os.path.join(root, "docs", "architecture.md"), encoding="utf-8").read()
    block = text.split("<!-- layers: begin -->", 1)[1].split("<!-- layers: end -->", 1)[0]
    return [m.group(1).rstrip("/") for line in block.splitlines() if (m := LISTED.match(line))]


def module_of(path, modules):
    """The listed module a path lies in (the longest listed folder that holds it), or None."""
    best = None
    for m in modules:
        if (path == m or path.startswith(m + "/")) and (best is None or len(m) > len(best)):
            best = m
    return best


def sources(root, folder):
    for here, _, files in os.walk(os.path.join(root, folder)):
        for name in sorted(files):
            if name.endswith((".h", ".hpp", ".cpp", ".cc")):
                yield os.path.relpath(os.path.join(here, name), root).replace(os.sep, "/")


def check(root):
    modules = layers(root)
    rank = {m: i for i, m in enumerate(modules)}
    faults = []
    if not modules:
        return ["docs/architecture.md lists no layers between its layer markers"]

    # Every folder that holds sources directly, in the layered parts of the tree, is a module.
    for top in ("engine", "game"):
        for here, _, files in os.walk(os.path.join(root, top)):
            rel = os.path.relpath(here, root).replace(os.sep, "/")
            if any(f.endswith((".h", ".cpp")) for f in files) and module_of(rel, modules) is None:
                faults.append(f"{rel}: a module that docs/architecture.md does not list")

    edges = {}
    for m in modules:
        if not os.path.isdir(os.path.join(root, m)):
            continue
        for path in sources(root, m):
            for number, line in enumerate(open(os.path.join(root, path), encoding="utf-8", errors="replace"), 1):
                found = INCLUDE.match(line)
                if not found:
                    continue
                target = module_of(os.path.dirname(found.group(1)), modules)
                if target is None or target == m:
                    continue
                edges.setdefault((m, target), f"{path}:{number}")
                if rank[target] > rank[m]:
                    faults.append(f"{path}:{number}: {m} includes {found.group(1)}, from {target}, "
                                  f"which lies above it")
    for (a, b), where in sorted(edges.items()):
        if (b, a) in edges and a < b:
            faults.append(f"{a} and {b} include each other ({where} and {edges[(b, a)]})")
    return faults


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else "."
    faults = check(root)
    for f in faults:
        print(f)
    if not faults:
        print(f"layers ok: {len(layers(root))} modules")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
