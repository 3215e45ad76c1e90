#!/usr/bin/env python3
"""The layers of src/, top to bottom: a folder includes only itself and the
folders below it, and its library (korvalen_library in its CMakeLists.txt)
uses only theirs.

    layers.py SRC_DIR       lists every include and library use that points up
    layers.py --self-test   the same check on a planted tree, with known faults
"""

import re
import sys
import tempfile
from pathlib import Path

# Top to bottom. Files right in doors/ (the executable's main) pick a door;
# the doors are one layer, and no door includes another.
LAYERS = [
    ("doors",),
    ("doors/term", "doors/web", "doors/cli"),
    ("flow",),
    ("help",),
    ("plan",),
    ("forms",),
    ("program",),
    ("video",),
    ("util",),
    ("console",),
]

LEVEL = {folder: level for level, folders in enumerate(LAYERS) for folder in folders}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
USES = re.compile(r"\bUSES\b([^)]*)\)")
LIBRARY = re.compile(r"\bkorvalen_(\w+)")


def folder_of(path):
    """The layer folder that a path inside src/ lies in, or None."""
    parts = Path(path).parts
    for n in (2, 1):
        folder = "/".join(parts[:n])
        if len(parts) > n and folder in LEVEL:
            return folder
    return None


def library_folder(name):
    """korvalen_door_term -> doors/term, korvalen_flow -> flow."""
    folder = name.replace("door_", "doors/", 1) if name.startswith("door_") else name
    return folder if folder in LEVEL else None


def allowed(source, target):
    return source == target or LEVEL[target] > LEVEL[source]


def faults(src):
    """(file, what, why) for every file and include that breaks the order."""
    found = []
    for path in sorted(src.rglob("*")):
        if not path.is_file() or (path.suffix not in (".h", ".cpp") and path.name != "CMakeLists.txt"):
            continue
        rel = path.relative_to(src).as_posix()
        if path.name == "CMakeLists.txt":
            source = rel.rsplit("/", 1)[0] if "/" in rel else None
            if source not in LEVEL:
                continue  # src/CMakeLists.txt, src/doors/CMakeLists.txt
            text = path.read_text(errors="replace")
            for use in USES.findall(text):
                for name in LIBRARY.findall(use):
                    target = library_folder(name)
                    if target is not None and not allowed(source, target):
                        found.append((rel, "korvalen_" + name, f"{source} may not use {target}"))
            continue
        source = folder_of(rel)
        if source is None:
            found.append((rel, "", "not in a folder of the layers"))
            continue
        for include in INCLUDE.findall(path.read_text(errors="replace")):
            target = folder_of(include)
            if target is None:
                found.append((rel, include, "names no folder of the layers"))
            elif not allowed(source, target):
                found.append((rel, include, f"{source} may not include {target}"))
    return found


# A planted tree: each file with its one include or library use, and whether
# the check must refuse it.
SELF_TEST = [
    ("console/a.h", '#include "console/b.h"', False),
    ("util/u.cpp", '#include "console/a.h"', False),
    ("forms/f.cpp", "#include <vector>", False),
    ("doors/main.cpp", '#include "doors/cli/c.h"', False),
    ("doors/term/t.h", '#include "doors/cli/c.h"', True),
    ("doors/web/up.h", '#include "doors/main.h"', True),
    ("doors/web/w.cpp", '#include "flow/flow.h"', False),
    ("console/up.cpp", '#include "util/u.h"', True),
    ("video/v.cpp", ' #  include "program/program.h"', True),
    ("flow/f.cpp", '#include "doors/cli/c.h"', True),
    ("doors/web/x.cpp", '#include "doors/term/t.h"', True),
    ("doors/cli/c.cpp", '#include "doors/term/t.h"', True),
    ("plan/p.cpp", '#include "screen/screen_services.h"', True),
    ("stray/s.cpp", '#include "console/a.h"', True),
    ("doors/d.cpp", '#include "console/a.h"', False),
    ("plan/CMakeLists.txt", "korvalen_library(korvalen_plan USES korvalen_forms)", False),
    ("doors/term/CMakeLists.txt", "korvalen_library(korvalen_door_term USES korvalen_door_cli)", True),
    ("forms/CMakeLists.txt", "korvalen_library(korvalen_forms USES korvalen_program\n  korvalen_plan)", True),
    ("util/CMakeLists.txt", "korvalen_library(korvalen_util USES korvalen_door_web)", True),
]


def self_test():
    with tempfile.TemporaryDirectory() as tmp:
        src = Path(tmp)
        for rel, line, _ in SELF_TEST:
            (src / rel).parent.mkdir(parents=True, exist_ok=True)
            (src / rel).write_text(line + "\n")
        refused = {rel for rel, _, _ in faults(src)}
    wrong = [(rel, line, bad) for rel, line, bad in SELF_TEST if (rel in refused) != bad]
    for rel, line, bad in wrong:
        print(f"{rel}: {line!r} should be {'refused' if bad else 'allowed'}")
    return 1 if wrong else 0


def main(argv):
    if argv[1:] == ["--self-test"]:
        return self_test()
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    found = faults(Path(argv[1]))
    for rel, what, why in found:
        print(f"src/{rel}: {what}: {why}" if what else f"src/{rel}: {why}")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
