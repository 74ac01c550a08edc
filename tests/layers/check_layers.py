"""The layers of docs/architecture.md, checked against the code: every module includes only
itself and the modules listed before it, no two modules include each other, every folder of
engine/ and game/ with sources is a listed module, and what a module's library and its tests link
(the DEPS of orb_module and orb_test) lies at or below it.

An include is resolved as the compiler does: a quoted one first beside the including file, then
from the source root; an angle one from the source root. So `<game/...>` and `"../../game/..."`
count as much as `"game/..."`.

Usage: check_layers.py SOURCE_DIR
Prints one line per fault and exits 1 when there is any.
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
LISTED = re.compile(r"^\s*\d+\.\s+`([^`]+)`")
# Every kind of C++ source or header a module folder may hold.
KINDS = (".h", ".hh", ".hpp", ".hxx", ".inl", ".ipp", ".c", ".cc", ".cpp", ".cxx")
# orb_module(name DEPS a b ...) and orb_test(name DEPS a b ...), up to the next keyword.
DEPS = re.compile(r"\b(orb_module|orb_test)\s*\(\s*(\S+)([^)]*)\)", re.S)
KEYWORDS = {"DEPS", "EXCLUDE", "LABELS", "ENVIRONMENT"}


def read(root, path):
    with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
        return f.read()


def layers(root):
    text = read(root, "docs/architecture.md")
    if "<!-- layers: begin -->" not in text:
        return []
    block = text.split("<!-- layers: begin -->", 1)[1].split("<!-- layers: end -->", 1)[0]
    return [m.group(1).rstrip("/") for line in block.splitlines() if (m := LISTED.match(line))]


def module_of(path, modules):
    """The listed module a path lies in (the longest listed folder that holds it), or None."""
    best = None
    for m in modules:
        if (path == m or path.startswith(m + "/")) and (best is None or len(m) > len(best)):
            best = m
    return best


def rel(root, path):
    return os.path.relpath(path, root).replace(os.sep, "/")


def sources(root, folder):
    for here, _, files in os.walk(os.path.join(root, folder)):
        for name in sorted(files):
            if name.endswith(KINDS):
                yield rel(root, os.path.join(here, name))


def resolve(root, including, bracket, name):
    """The included file's path from the source root, as the compiler finds it."""
    if bracket == '"':
        beside = os.path.normpath(os.path.join(root, os.path.dirname(including), name))
        if os.path.isfile(beside):
            return rel(root, beside)
    return rel(root, os.path.normpath(os.path.join(root, name)))


def link_faults(root, modules, rank):
    """Each module's library and test binary link only that module and the ones below it."""
    targets = {m.replace("/", "_"): m for m in modules}

    def module_of_target(t):
        best = None
        for name, m in targets.items():
            if (t == name or t.startswith(name + "_")) and (best is None or len(name) > len(best)):
                best = name
        return targets.get(best)

    faults = []
    for top in [m for m in modules] + ["tests"]:
        for here, _, files in os.walk(os.path.join(root, top)):
            if "CMakeLists.txt" not in files:
                continue
            path = rel(root, os.path.join(here, "CMakeLists.txt"))
            text = re.sub(r"#[^\n]*", "", read(root, path))
            for kind, name, args in DEPS.findall(text):
                folder = rel(root, here)
                # A module's tests live in tests/<module>/; tests of no module (e2e) link nothing.
                owner = module_of(folder[len("tests/"):] if kind == "orb_test" else folder, modules)
                if owner is None:
                    continue
                words, deps, current = args.split(), [], None
                for w in words:
                    if w in KEYWORDS:
                        current = w
                    elif current == "DEPS":
                        deps.append(w)
                for d in deps:
                    target = module_of_target(d)
                    if target is not None and rank[target] > rank[owner]:
                        faults.append(f"{path}: {name} ({owner}) links {d}, from {target}, which lies above it")
    return faults


def check(root):
    modules = layers(root)
    if not modules:
        return ["docs/architecture.md lists no layers between its layer markers"]
    rank = {m: i for i, m in enumerate(modules)}
    faults = []

    # Every folder that holds sources, in the layered parts of the tree, lies in a module.
    for top in ("engine", "game"):
        for here, _, files in os.walk(os.path.join(root, top)):
            folder = rel(root, here)
            if any(f.endswith(KINDS) for f in files) and module_of(folder, modules) is None:
                faults.append(f"{folder}: a module that docs/architecture.md does not list")

    edges = {}
    for m in modules:
        if not os.path.isdir(os.path.join(root, m)):
            continue
        for path in sources(root, m):
            for number, line in enumerate(read(root, path).splitlines(), 1):
                found = INCLUDE.match(line)
                if not found:
                    continue
                bracket, name = found.groups()
                target = module_of(resolve(root, path, bracket, name), modules)
                if target is None or target == m:
                    continue
                edges.setdefault((m, target), f"{path}:{number}")
                if rank[target] > rank[m]:
                    faults.append(f"{path}:{number}: {m} includes {name}, from {target}, which lies above it")
    for (a, b), where in sorted(edges.items()):
        if (b, a) in edges and a < b:
            faults.append(f"{a} and {b} include each other ({where} and {edges[(b, a)]})")
    return faults + link_faults(root, modules, rank)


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
