#!/usr/bin/env python3
"""Checks every include of the source tree, and every link of its libraries, against the layer
table of README.md.

The table is the one whose header row is "| folder | may include |". Each row names one or more
folders (a layer each) and what their files may include besides their own layer's files: folders,
single files, "nothing" or "anything"; a remark in parentheses is for the reader. A file belongs to
the deepest folder of the table that holds it, so platform/posix/ is a layer of its own beside
platform/. Every include that names a file of the tree, "..." or <...>, is checked, and each one the
table forbids is told with its file, its line and the row it breaks.

The CMakeLists.txt of each folder of the table is read too: a library or program it makes may link
only the libraries of its own layer and of the folders its row names (and platform/posix/, which
defines the functions that platform/ declares, where the row names platform/), and it must link,
itself or through what those link publicly, the library of every folder its files include. A link
that skips the table fails as an include would.

Usage: check_layers.py [SOURCE_ROOT]   (the folder that holds README.md; default: this tree's)
Exit status: 0 all kept, 1 an include breaks the table, 2 the table cannot be read or is out of date.
"""

import os
import re
import sys
from dataclasses import dataclass, field

SOURCE_SUFFIXES = (".h", ".hpp", ".c", ".cc", ".cpp", ".cxx", ".inc")
INCLUDE = re.compile(r'^\s*#\s*include\s*(?:"([^"]+)"|<([^>]+)>)')
CMAKE_CALL = re.compile(r"\b(tavlin_library|add_library|add_executable|target_link_libraries)\s*\(([^)]*)\)")
LINK_KEYWORDS = {"PUBLIC", "PRIVATE", "INTERFACE", "STATIC", "SHARED", "OBJECT"}
# The backend that defines the functions platform/ declares; a library that calls them links it.
POSIX_BACKEND = "platform/posix/"
TABLE_HEADER = re.compile(r"^\|\s*folder\s*\|\s*may include\s*\|\s*$")


class TableError(Exception):
    pass


@dataclass
class Rule:
    folders: list            # the row's folders, "core/" and so on
    line: int                # where the row stands in README.md
    anything: bool = False
    allowed_folders: set = field(default_factory=set)
    allowed_files: set = field(default_factory=set)

    def describe(self):
        allowed = sorted(self.allowed_folders) + sorted(self.allowed_files)
        return "its own files" + (" and " + ", ".join(allowed) if allowed else "")


def cells(row):
    return [c.strip() for c in row.strip().strip("|").split("|")]


def names(cell):
    """The paths of a cell: remarks in parentheses and backticks dropped, split at commas."""
    cell = re.sub(r"\([^)]*\)", "", cell).replace("`", "")
    return [n.strip() for n in cell.split(",") if n.strip()]


def read_table(readme):
    with open(readme, encoding="utf-8") as f:
        lines = f.read().splitlines()
    start = next((i for i, l in enumerate(lines) if TABLE_HEADER.match(l)), None)
    if start is None:
        raise TableError(f"{readme}: no table with the header '| folder | may include |'")
    rules = []
    for number, row in enumerate(lines[start + 2:], start + 3):
        if not row.startswith("|"):
            break
        columns = cells(row)
        if len(columns) != 2:
            raise TableError(f"{readme}:{number}: a row of the layer table has two cells")
        folders, allowed = names(columns[0]), names(columns[1])
        if not folders or any(not f.endswith("/") for f in folders):
            raise TableError(f"{readme}:{number}: the first cell names folders, each ending in '/'")
        rule = Rule(folders, number)
        if allowed == ["anything"]:
            rule.anything = True
        elif allowed != ["nothing"]:
            for name in allowed:
                (rule.allowed_folders if name.endswith("/") else rule.allowed_files).add(name)
        rules.append(rule)
    if not rules:
        raise TableError(f"{readme}: the layer table has no rows")
    return rules


def layer_of(path, layers):
    """The deepest folder of the table that holds path (a path from the top of the tree), or None."""
    best = None
    for layer in layers:
        if path.startswith(layer) and (best is None or len(layer) > len(best)):
            best = layer
    return best


def source_files(root):
    for folder, subfolders, files in os.walk(root):
        relative = os.path.relpath(folder, root)
        # Build trees (build/, build-asan/, build-package/ with its copy of the sources) and hidden
        # folders hold no sources of their own.
        subfolders[:] = sorted(d for d in subfolders if not d.startswith(".") and
                               not (relative == "." and d.startswith("build")))
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.normpath(os.path.join(relative, name)).replace(os.sep, "/")


def check(root):
    """The problems found, as lines of text; raises TableError when the table cannot be used."""
    readme = os.path.join(root, "README.md")
    rules = read_table(readme)
    by_layer = {}
    for rule in rules:
        for folder in rule.folders:
            if folder in by_layer:
                raise TableError(f"README.md:{rule.line}: {folder} has a row already")
            by_layer[folder] = rule
    # A row or an entry that names what is no longer there is a table that drifted from the tree.
    for rule in rules:
        for folder in rule.folders + sorted(rule.allowed_folders):
            if not os.path.isdir(os.path.join(root, folder)):
                raise TableError(f"README.md:{rule.line}: {folder} is not a folder of the tree")
        for file in sorted(rule.allowed_files):
            if not os.path.isfile(os.path.join(root, file)):
                raise TableError(f"README.md:{rule.line}: {file} is not a file of the tree")
    tops = {layer.split("/")[0] for layer in by_layer}

    problems, files, includes = [], 0, 0
    included = {}  # folder (of the file, not its layer) -> the other layers its files may and do include
    for path in source_files(root):
        files += 1
        layer = layer_of(path, by_layer)
        if layer is None:
            problems.append(f"{path}: no row of the layer table in README.md says what its folder may include")
            continue
        rule = by_layer[layer]
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                quoted, angled = match.groups()
                target = quoted or angled
                # <...> names a system header unless it starts with a folder of the tree.
                if angled and target.split("/")[0] not in tops:
                    continue
                includes += 1
                shown = f'"{target}"' if quoted else f"<{target}>"
                target_layer = layer_of(target, by_layer)
                if target_layer is None:
                    problems.append(f"{path}:{number}: #include {shown} names no folder of the layer table "
                                    "(an include names its file from the top of the tree)")
                    continue
                if (rule.anything or target_layer == layer or target_layer in rule.allowed_folders or
                        target in rule.allowed_files):
                    # An include the table allows: the folder's library must link what it reaches.
                    if target_layer != layer:
                        included.setdefault(os.path.dirname(path) + "/", set()).add(target_layer)
                    continue
                problems.append(f"{path}:{number}: #include {shown} reaches {target_layer}, but "
                                f"{layer} may include only {rule.describe()} (README.md:{rule.line})")
    problems += check_links(root, rules, by_layer, included)
    return problems, files, includes


@dataclass
class Target:
    name: str
    layer: str
    cmake: str                 # its CMakeLists.txt, from the top of the tree
    folder: str                # the folder of that file, "app/" and so on
    public: list = field(default_factory=list)
    private: list = field(default_factory=list)


def read_targets(root, by_layer):
    """The libraries and programs the CMakeLists.txt of the table's folders make, with their links."""
    targets = {}
    for folder, subfolders, files in os.walk(root):
        relative = os.path.relpath(folder, root).replace(os.sep, "/")
        subfolders[:] = sorted(d for d in subfolders if not d.startswith(".") and
                               not (relative == "." and d.startswith("build")))
        if "CMakeLists.txt" not in files or relative == ".":
            continue
        layer = layer_of(relative + "/", by_layer)
        if layer is None:
            continue
        cmake = relative + "/CMakeLists.txt"
        with open(os.path.join(folder, "CMakeLists.txt"), encoding="utf-8", errors="replace") as f:
            text = "\n".join(line.split("#", 1)[0] for line in f.read().splitlines())
        for call, args in CMAKE_CALL.findall(text):
            words = args.split()
            if not words:
                continue
            name = words[0]
            if call != "target_link_libraries":
                targets.setdefault(name, Target(name, layer, cmake, relative + "/"))
            if call not in ("tavlin_library", "target_link_libraries") or name not in targets:
                continue
            # tavlin_library(name PUBLIC ... PRIVATE ...); target_link_libraries(name PUBLIC ... PRIVATE ...)
            kind = "public" if call == "tavlin_library" else "private"
            for word in words[1:]:
                if word in ("PUBLIC", "INTERFACE"):
                    kind = "public"
                elif word == "PRIVATE":
                    kind = "private"
                elif word not in LINK_KEYWORDS and not word.startswith("$"):
                    getattr(targets[name], kind).append(word)
    return targets


def check_links(root, rules, by_layer, included):
    """The links that break the table, and the includes of a folder whose library its target lacks."""
    targets = read_targets(root, by_layer)
    library_of = {}
    for t in targets.values():
        if t.folder == t.layer:
            library_of.setdefault(t.layer, t.name)
    problems = []

    def reach(name, seen):
        # What a target sees: its own links, and what those link publicly, on and on.
        for dep in targets[name].public + targets[name].private if not seen else targets[name].public:
            if dep in targets and dep not in seen:
                seen.add(dep)
                reach(dep, seen)
        return seen

    for t in targets.values():
        rule = by_layer[t.layer]
        if rule.anything:
            continue
        for dep in t.public + t.private:
            if dep not in targets:
                continue  # a library from outside the tree
            dep_layer = targets[dep].layer
            if (dep_layer == t.layer or dep_layer in rule.allowed_folders or
                    (dep_layer == POSIX_BACKEND and "platform/" in rule.allowed_folders)):
                continue
            problems.append(f"{t.cmake}: {t.name} links {dep} of {dep_layer}, but {t.layer} may include only "
                            f"{rule.describe()} (README.md:{rule.line})")
        seen = reach(t.name, set())
        for layer in sorted(included.get(t.folder, ())):
            library = library_of.get(layer)
            if library and library != t.name and library not in seen:
                problems.append(f"{t.cmake}: {t.name} includes files of {layer} but does not link {library}")
    return problems


def main(argv):
    root = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
    try:
        problems, files, includes = check(root)
    except TableError as e:
        print(f"check_layers: {e}", file=sys.stderr)
        return 2
    for problem in problems:
        print(problem, file=sys.stderr)
    if problems:
        print(f"check_layers: {len(problems)} include(s) or link(s) break the layer table of README.md", file=sys.stderr)
        return 1
    print(f"check_layers: {includes} includes in {files} files keep the layer table of README.md")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
