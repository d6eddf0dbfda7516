#!/usr/bin/env python3
"""The layer check on small trees of its own: what it lets pass, what it names, and a table that
no longer fits the tree."""

import os
import shutil
import tempfile
import unittest

import check_layers

TABLE = """\
# A tree

| folder | may include |
|---|---|
| core/ | nothing |
| platform/ | core/ |
| platform/posix/ | core/, platform/ |
| platform/qt/ | core/, platform/, `platform/posix/codec.h` (to move, someday) |
| app/ | core/, platform/ |
| app/main/, tests/ | anything |
"""

GOOD = {
    "core/a.h": '#pragma once\n#include <vector>\n',
    "core/a.cpp": '#include "core/a.h"\n',
    "platform/p.h": '#include "core/a.h"\n#include <sys/stat.h>\n',
    "platform/posix/x.cpp": '#include "platform/p.h"\n#include "platform/posix/codec.h"\n',
    "platform/posix/codec.h": "",
    "platform/qt/q.cpp": '#include "platform/posix/codec.h"\n#include "platform/qt/q.h"\n',
    "platform/qt/q.h": "",
    "app/w.cpp": '#include "platform/p.h"\n  #  include "app/w.h"\n// #include "platform/posix/x.h"\n',
    "app/w.h": "",
    "app/main/main.cpp": '#include "platform/posix/codec.h"\n#include "platform/qt/q.h"\n',
    "tests/t.cpp": '#include "app/main/x.h"\n',
    # The libraries: each links what its files include, the table allowing it; platform/posix/
    # defines what platform/ declares, so a layer that may include platform/ may link it.
    "core/CMakeLists.txt": "tavlin_library(t_core)\n",
    "platform/CMakeLists.txt": "# the interfaces\ntavlin_library(t_platform PUBLIC t_core PRIVATE Outside::Lib)\n",
    "platform/posix/CMakeLists.txt": "tavlin_library(t_posix PUBLIC t_core t_platform)\n",
    "platform/qt/CMakeLists.txt": "add_library(t_qt STATIC ${qt_sources})\n"
                                  "target_link_libraries(t_qt PUBLIC t_platform PRIVATE t_posix)\n",
    "app/CMakeLists.txt": "tavlin_library(t_app PUBLIC t_platform PRIVATE t_posix)\n",
    "app/main/CMakeLists.txt": "add_executable(t_main main.cpp)\ntarget_link_libraries(t_main PRIVATE t_app t_qt)\n",
    "tests/CMakeLists.txt": "tavlin_library(t_tests PUBLIC t_app)\n",
    "build/copy/core/a.cpp": '#include "app/w.h"\n',  # a build tree is not looked at
    ".git/x.cpp": '#include "app/w.h"\n',
}


class LayerCheck(unittest.TestCase):
    def tree(self, files, table=TABLE):
        root = tempfile.mkdtemp(prefix="tavlin-layers-")
        self.addCleanup(shutil.rmtree, root)
        for path, text in {"README.md": table, **files}.items():
            os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(root, path), "w") as f:
                f.write(text)
        return root

    def problems(self, files, table=TABLE):
        return check_layers.check(self.tree(files, table))[0]

    def test_a_tree_that_keeps_the_table_passes(self):
        problems, files, includes = check_layers.check(self.tree(GOOD))
        self.assertEqual(problems, [])
        self.assertEqual(files, 11)  # CMakeLists.txt is read for its links, not counted as a source
        self.assertEqual(includes, 11)  # system headers and a commented-out include are not counted

    def test_each_broken_include_is_named_with_its_line_and_row(self):
        cases = [
            # (file, its text, what the one problem must say)
            ("core/b.cpp", '#include "core/a.h"\n#include "platform/p.h"\n',
             'core/b.cpp:2: #include "platform/p.h" reaches platform/, but core/ may include only its own files (README.md:5)'),
            # A backend is a folder of its own: the interfaces may not reach into it.
            ("platform/q.cpp", '#include "platform/posix/codec.h"\n',
             'platform/q.cpp:1: #include "platform/posix/codec.h" reaches platform/posix/, but platform/ may include '
             "only its own files and core/ (README.md:6)"),
            # A file named in a row allows that file, and no other of its folder.
            ("platform/qt/r.cpp", '#include "platform/posix/x.h"\n',
             'platform/qt/r.cpp:1: #include "platform/posix/x.h" reaches platform/posix/, but platform/qt/ may include '
             "only its own files and core/, platform/, platform/posix/codec.h (README.md:8)"),
            ("app/v.cpp", '#include "app/main/m.h"\n',
             'app/v.cpp:1: #include "app/main/m.h" reaches app/main/, but app/ may include only its own files and '
             "core/, platform/ (README.md:9)"),
            # <...> with a folder of the tree is an include of the tree.
            ("core/c.h", "#include <app/w.h>\n",
             "core/c.h:1: #include <app/w.h> reaches app/, but core/ may include only its own files (README.md:5)"),
            ("app/u.cpp", '#include "w.h"\n',
             'app/u.cpp:1: #include "w.h" names no folder of the layer table (an include names its file from the top '
             "of the tree)"),
            ("lib/x.cpp", "",
             "lib/x.cpp: no row of the layer table in README.md says what its folder may include"),
        ]
        for path, text, expected in cases:
            with self.subTest(path=path):
                self.assertEqual(self.problems({**GOOD, path: text}), [expected])

    def test_a_link_that_skips_the_table_is_named_with_its_file_and_row(self):
        cases = [
            ("core/CMakeLists.txt", "tavlin_library(t_core PUBLIC t_platform)\n",
             "core/CMakeLists.txt: t_core links t_platform of platform/, but core/ may include only its own "
             "files (README.md:5)"),
            # A program's links are read from target_link_libraries.
            ("app/CMakeLists.txt", "tavlin_library(t_app PUBLIC t_platform)\ntarget_link_libraries(t_app PRIVATE t_qt)\n",
             "app/CMakeLists.txt: t_app links t_qt of platform/qt/, but app/ may include only its own files and "
             "core/, platform/ (README.md:9)"),
            # A layer that may include anything is no layer to link from below.
            ("platform/posix/CMakeLists.txt", "tavlin_library(t_posix PUBLIC t_platform t_tests)\n",
             "platform/posix/CMakeLists.txt: t_posix links t_tests of tests/, but platform/posix/ may include only "
             "its own files and core/, platform/ (README.md:7)"),
            # Its files include platform/, and nothing it links brings t_platform.
            ("app/CMakeLists.txt", "tavlin_library(t_app)\n",
             "app/CMakeLists.txt: t_app includes files of platform/ but does not link t_platform"),
        ]
        for path, text, expected in cases:
            with self.subTest(path=path, text=text):
                self.assertEqual(self.problems({**GOOD, path: text}), [expected])

    def test_the_command_fails_and_tells(self):
        root = self.tree({**GOOD, "core/b.cpp": '#include "app/w.h"\n'})
        self.assertEqual(check_layers.main(["check_layers.py", root]), 1)
        self.assertEqual(check_layers.main(["check_layers.py", self.tree(GOOD)]), 0)

    def test_a_table_out_of_step_with_the_tree_is_refused(self):
        cases = [
            ("no table", "# A tree\n\n| folder | holds |\n|---|---|\n| core/ | nothing |\n"),
            ("no rows", "| folder | may include |\n|---|---|\n\ntext\n"),
            ("a folder that is gone", TABLE + "| bench/ | anything |\n"),
            ("an entry that is gone", TABLE.replace("core/, platform/ |\n| app/main", "core/, platform/, comm/ |\n| app/main")),
            ("a file that moved", TABLE.replace("platform/posix/codec.h", "platform/codec.h")),
            ("a folder twice", TABLE + "| core/ | platform/ |\n"),
            ("a folder without its slash", TABLE.replace("| core/ | nothing |", "| core | nothing |")),
        ]
        for name, table in cases:
            with self.subTest(name):
                root = self.tree(GOOD, table)
                with self.assertRaises(check_layers.TableError):
                    check_layers.check(root)
                self.assertEqual(check_layers.main(["check_layers.py", root]), 2)


if __name__ == "__main__":
    unittest.main()
