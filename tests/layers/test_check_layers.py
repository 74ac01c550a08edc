"""The layer check against small trees in a temporary folder: each fault it must report, in each
include form, and a tree it must pass."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_layers  # noqa: E402

LIST = """# Architecture
<!-- layers: begin -->
1. `engine/core` — the lowest
2. `game/records` — above it
3. `game/socket` — above both
<!-- layers: end -->
"""

# A tree that keeps to the list, in every include form the compiler accepts.
GOOD = {
    "engine/core/Log.h": "#pragma once\n#include <string>\n",
    "game/records/Events.h": '#pragma once\n#include "engine/core/Log.h"\n#include <engine/core/Log.h>\n',
    "game/records/Events.cpp": '#include "Events.h"\n#include "../../engine/core/Log.h"\n',
    "game/socket/Json.hpp": '#pragma once\n#include "game/records/Events.h"\n',
    "game/socket/CMakeLists.txt": "orb_module(game_socket DEPS engine_core game_records)\n",
    "tests/game/records/CMakeLists.txt": "orb_test(test_game_records DEPS game_records engine_core LABELS x)\n",
}


class LayerCheck(unittest.TestCase):
    def faults(self, changes, listing=LIST):
        with tempfile.TemporaryDirectory() as root:
            files = dict(GOOD, **changes)
            files["docs/architecture.md"] = listing
            for path, text in files.items():
                if text is None:
                    continue
                os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
                with open(os.path.join(root, path), "w", encoding="utf-8") as f:
                    f.write(text)
            return check_layers.check(root)

    def test_a_tree_that_keeps_to_the_list_passes(self):
        self.assertEqual(self.faults({}), [])

    def test_each_way_up_the_list_is_reported(self):
        cases = [
            ("quoted from the root", "engine/core/Up.h", '#include "game/records/Events.h"\n'),
            ("angle brackets", "engine/core/Up.h", "#include <game/records/Events.h>\n"),
            ("relative", "engine/core/Up.cpp", '#include "../../game/records/Events.h"\n'),
            ("relative, into a .hpp", "game/records/Up.h", '#include "../socket/Json.hpp"\n'),
            ("from a .hpp", "engine/core/Up.hpp", '#include "game/socket/Json.hpp"\n'),
        ]
        for label, path, text in cases:
            with self.subTest(label):
                # The tree includes downwards already, so the pair is reported too.
                faults = self.faults({path: text})
                self.assertTrue(any(f.startswith(f"{path}:1:") and f.endswith("lies above it") for f in faults), faults)

    def test_a_quoted_name_beside_the_file_is_that_file_not_the_roots(self):
        # "game/records/Events.h" beside engine/core/ would be engine/core's own file.
        self.assertEqual(self.faults({"engine/core/game/records/Events.h": "#pragma once\n",
                                      "engine/core/Uses.cpp": '#include "game/records/Events.h"\n'}), [])

    def test_folders_the_list_does_not_name(self):
        for label, path in [("headers only", "game/extra/Only.hpp"), ("a source", "engine/more/A.cpp"),
                            ("an inline part", "game/extra/Part.inl")]:
            with self.subTest(label):
                faults = self.faults({path: "// nothing\n"})
                self.assertEqual(faults, [f"{os.path.dirname(path)}: a module that docs/architecture.md does not list"])

    def test_a_subfolder_is_part_of_its_module(self):
        self.assertEqual(self.faults({"game/socket/detail/Parts.hpp": '#include "game/records/Events.h"\n'}), [])

    def test_two_modules_that_include_each_other(self):
        faults = self.faults({"game/records/Back.h": '#include "game/socket/Json.hpp"\n'})
        self.assertTrue(any("include each other" in f for f in faults), faults)

    def test_links_up_the_list(self):
        cases = [
            ("a module's library", "game/records/CMakeLists.txt", "orb_module(game_records DEPS engine_core\n game_socket)\n"),
            ("a module's tests", "tests/game/records/CMakeLists.txt",
             "orb_test(test_game_records DEPS game_records game_socket_part LABELS threads)\n"),
        ]
        for label, path, text in cases:
            with self.subTest(label):
                faults = self.faults({path: text})
                self.assertEqual(len(faults), 1, faults)
                self.assertIn("from game/socket, which lies above it", faults[0])

    def test_a_missing_list_is_a_fault(self):
        self.assertEqual(len(self.faults({}, listing="# Architecture\n")), 1)


if __name__ == "__main__":
    unittest.main()
