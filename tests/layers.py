#!/usr/bin/env python3
"""The layers of src/, top to bottom: a folder includes only itself and the
folders below it, its library links only theirs, and what the library's
code names is defined in it, below it or outside the program.

    layers.py SRC_DIR       lists every include and library link that points up
    layers.py --symbols NM korvalen_NAME=ARCHIVE ...
                            lists every symbol an archive takes from one above it
    layers.py --self-test CXX AR NM
                            the same checks on a planted tree and planted
                            archives, with known faults
"""

import posixpath
import re
import shutil
import subprocess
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
# Every spelling of an include: "#" or its digraph "%:", any blanks around
# "include" (or include_next), and the operand in quotes, in angle brackets
# or neither (a macro, which the check cannot follow).
INCLUDE = re.compile(r"^[ \t]*(?:#|%:)[ \t]*include(?:_next)?\b[ \t]*(.*)$", re.M)
OPERAND = re.compile(r'"([^"]*)"|<([^>]*)>')
# The commands that link a library, in any case, with blanks before "(".
LINKS = re.compile(r"\b(target_link_libraries|link_libraries|korvalen_library)\s*\(", re.I)
LIBRARY = re.compile(r"\bkorvalen_(\w+)")
KEYWORDS = {"SOURCES", "USES"}


def folder_of(path):
    """The layer folder that a path inside src/ lies in, or None."""
    parts = Path(posixpath.normpath(path)).parts
    for n in (2, 1):
        folder = "/".join(parts[:n])
        if len(parts) > n and folder in LEVEL:
            return folder
    return None


def library_folder(name):
    """door_term -> doors/term, flow -> flow (the part after korvalen_)."""
    folder = name.replace("door_", "doors/", 1) if name.startswith("door_") else name
    return folder if folder in LEVEL else None


def allowed(source, target):
    return source == target or LEVEL[target] > LEVEL[source]


def include_faults(rel, source, text):
    for operand in INCLUDE.findall(text):
        m = OPERAND.match(operand)
        if m is None:
            yield (rel, operand.strip(), "an include the check cannot read")
            continue
        quoted, angled = m.groups()
        target = folder_of(quoted if quoted is not None else angled)
        if target is None:
            # <vector>, <term.h>: outside the program. Quotes name a file of src/.
            if quoted is not None:
                yield (rel, quoted, "names no folder of the layers")
        elif not allowed(source, target):
            yield (rel, quoted or angled, f"{source} may not include {target}")


def without_comments(text):
    text = re.sub(r"#\[(=*)\[.*?\]\1\]", "", text, flags=re.S)
    lines = []
    for line in text.splitlines():
        quoted = False
        for i, c in enumerate(line):
            if c == '"':
                quoted = not quoted
            elif c == "#" and not quoted:
                line = line[:i]
                break
        lines.append(line)
    return "\n".join(lines)


def link_commands(text):
    """(command, arguments) for every command that links a library."""
    text = without_comments(text)
    for m in LINKS.finditer(text):
        depth, end = 1, m.end()
        while end < len(text) and depth:
            depth += {"(": 1, ")": -1}.get(text[end], 0)
            end += 1
        yield m.group(1).lower(), re.findall(r'"[^"]*"|[^\s"]+', text[m.end() : end - 1])


def link_faults(rel, folder, text):
    for command, args in link_commands(text):
        if command == "link_libraries":
            target, uses = None, args
        elif command == "target_link_libraries":
            target, uses = (args[0], args[1:]) if args else (None, [])
        else:  # korvalen_library(name [SOURCES ...] [USES ...])
            target, uses, keyword = (args[0] if args else None), [], None
            for arg in args[1:]:
                if arg in KEYWORDS:
                    keyword = arg
                elif keyword == "USES":
                    uses.append(arg)
        named = LIBRARY.fullmatch(target) if target else None
        source = (library_folder(named.group(1)) if named else None) or folder
        if source is None:
            continue  # src/CMakeLists.txt's function, on no library of its own
        for use in uses:
            for name in LIBRARY.findall(use):
                target_folder = library_folder(name)
                if target_folder is not None and not allowed(source, target_folder):
                    yield (rel, "korvalen_" + name, f"{source} may not link {target_folder}")


def faults(src):
    """(file, what, why) for every file, include and link that breaks the order."""
    found = []
    for path in sorted(src.rglob("*")):
        if not path.is_file():
            continue
        rel = path.relative_to(src).as_posix()
        text = path.read_text(errors="replace")
        folder = folder_of(rel)
        if path.name == "CMakeLists.txt" or path.suffix == ".cmake":
            found.extend(link_faults(rel, folder, text))
        elif folder is None:
            found.append((rel, "", "not in a folder of the layers"))
        else:
            found.extend(include_faults(rel, folder, text))
    return found


def archive_symbols(nm, archive):
    """(defined, undefined) external symbols of a static archive, mangled."""
    out = subprocess.run([nm, "-P", "-g", archive], capture_output=True, text=True, check=True).stdout
    defined, undefined = set(), set()
    for line in out.splitlines():
        fields = line.split()
        if len(fields) < 2 or line.endswith(":"):
            continue  # blank, or the "archive[member]:" heading
        name, kind = fields[0], fields[1]
        if kind == "U":
            undefined.add(name)
        elif kind not in ("w", "v"):  # weak references define nothing
            defined.add(name)
    return defined, undefined


def symbol_faults(nm, archives):
    """(library, symbol, why) for every symbol that a library takes from one
    above it or from another door; and the count of those taken from below."""
    tables = {}
    for name, archive in archives.items():
        folder = library_folder(name.removeprefix("korvalen_"))
        if folder is None:
            raise SystemExit(f"{name}: no folder of the layers")
        tables[name] = (folder, *archive_symbols(nm, archive))
        if not tables[name][1]:
            raise SystemExit(f"{archive}: no symbols (is it an archive nm can read?)")
    found, below = [], 0
    for name, (folder, defined, undefined) in sorted(tables.items()):
        for symbol in sorted(undefined - defined):
            owners = [other for other, (_, d, _) in tables.items() if symbol in d]
            if not owners:
                continue  # the C++ runtime, the C library, terminfo
            if any(allowed(folder, tables[o][0]) for o in owners):
                below += 1
            else:
                found.append((name, symbol, f"defined in {', '.join(sorted(owners))}, not below {name}"))
    return found, below


def demangled(names):
    filt = shutil.which("c++filt")
    if not filt or not names:
        return names
    out = subprocess.run([filt], input="\n".join(names), capture_output=True, text=True).stdout
    return out.splitlines() if len(out.splitlines()) == len(names) else names


# A planted tree: each file with its one include or library link, and whether
# the check must refuse it.
SELF_TEST = [
    ("console/a.h", '#include "console/b.h"', False),
    ("util/u.cpp", '#include "console/a.h"', False),
    ("forms/f.cpp", "#include <vector>", False),
    ("forms/g.cpp", "#include<term.h>", False),
    ("doors/main.cpp", '#include "doors/cli/c.h"', False),
    ("doors/term/t.h", '#include "doors/cli/c.h"', True),
    ("doors/web/up.h", '#include "doors/main.h"', True),
    ("doors/web/w.cpp", '#include "flow/flow.h"', False),
    ("console/up.cpp", '#include "util/u.h"', True),
    ("video/v.cpp", ' #  include "program/program.h"', True),
    ("video/tab.cpp", '\t#\tinclude\t"program/program.h"', True),
    ("video/tight.cpp", '#include"program/program.h"', True),
    ("video/digraph.cpp", '%:include "program/program.h"', True),
    ("video/next.cpp", "#include_next <program/program.h>", True),
    ("forms/angle.cpp", "#include <flow/flow.h>", True),
    ("forms/angle_spaced.cpp", "#  include   <plan/plan.h>", True),
    ("forms/angle_down.cpp", "#include <util/bytes.h>", False),
    ("forms/dotted.cpp", '#include "program/../flow/flow.h"', True),
    ("forms/relative.cpp", '#include "../flow/flow.h"', True),
    ("forms/macro.cpp", "#include KORVALEN_HEADER", True),
    ("forms/commented.cpp", '// #include "flow/flow.h"', False),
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
    ("help/CMakeLists.txt", "korvalen_library(korvalen_help USES korvalen_forms SOURCES\n  korvalen_flow.cpp)", False),
    ("video/CMakeLists.txt", "korvalen_library(korvalen_video SOURCES v.cpp USES korvalen_util korvalen_help)", True),
    ("console/CMakeLists.txt", "korvalen_library(korvalen_console)\ntarget_link_libraries(korvalen_console PRIVATE korvalen_util)", True),
    ("program/CMakeLists.txt", "TARGET_LINK_LIBRARIES (korvalen_program\n  PUBLIC\n  korvalen_forms)", True),
    ("doors/web/CMakeLists.txt", "target_link_libraries(korvalen_door_web PRIVATE $<LINK_LIBRARY:WHOLE_ARCHIVE,korvalen_door_cli>)", True),
    ("doors/cli/CMakeLists.txt", "target_link_libraries(korvalen_door_cli PRIVATE korvalen_flow)\n# target_link_libraries(korvalen_door_cli korvalen_door_term)", False),
    ("doors/CMakeLists.txt", "target_link_libraries(korvalen PRIVATE korvalen_door_cli korvalen_door_term)", False),
    ("flow/CMakeLists.txt", "link_libraries(korvalen_door_term)", True),
    # Linked from a folder below: the target's own folder decides.
    ("util/link.cmake", "target_link_libraries(korvalen_plan PUBLIC korvalen_flow)", True),
]

# Planted archives: what each library's one object defines and names, and
# the symbols that the check must refuse.
SELF_TEST_ARCHIVES = {
    "korvalen_console": "int console_fn() { return 1; }",
    "korvalen_util": "int console_fn(); int util_fn() { return console_fn(); }",
    "korvalen_forms": "int util_fn(); int flow_fn(); int forms_fn() { return util_fn() + flow_fn(); }",
    "korvalen_flow": "int forms_fn(); int flow_fn() { return forms_fn(); }",
    "korvalen_door_cli": "int flow_fn(); int cli_fn() { return flow_fn(); }",
    "korvalen_door_term": "int cli_fn(); int term_fn() { return cli_fn(); }",
}
SELF_TEST_REFUSED = {("korvalen_forms", "flow_fn()"), ("korvalen_door_term", "cli_fn()")}


def self_test(cxx, ar, nm):
    wrong = []
    with tempfile.TemporaryDirectory() as tmp:
        src = Path(tmp) / "src"
        for rel, line, _ in SELF_TEST:
            (src / rel).parent.mkdir(parents=True, exist_ok=True)
            (src / rel).write_text(line + "\n")
        refused = {rel for rel, _, _ in faults(src)}
        for rel, line, bad in SELF_TEST:
            if (rel in refused) != bad:
                wrong.append(f"{rel}: {line!r} should be {'refused' if bad else 'allowed'}")

        archives = {}
        for name, code in SELF_TEST_ARCHIVES.items():
            source, obj, archive = (Path(tmp) / f"{name}{ext}" for ext in (".cpp", ".o", ".a"))
            source.write_text(code + "\n")
            subprocess.run([cxx, "-c", "-o", obj, source], check=True)
            subprocess.run([ar, "rcs", archive, obj], check=True)
            archives[name] = archive
        found, below = symbol_faults(nm, archives)
        got = set(zip([lib for lib, _, _ in found], demangled([s for _, s, _ in found])))
        if got != SELF_TEST_REFUSED:
            wrong.append(f"planted archives: refused {sorted(got)}, not {sorted(SELF_TEST_REFUSED)}")
        if below != 4:  # util, forms, flow and the command line take from below
            wrong.append(f"planted archives: {below} symbols taken from below, not 4")
    for line in wrong:
        print(line)
    return 1 if wrong else 0


def main(argv):
    if argv[1:2] == ["--self-test"] and len(argv) == 5:
        return self_test(*argv[2:])
    if argv[1:2] == ["--symbols"] and len(argv) > 3:
        archives = dict(arg.split("=", 1) for arg in argv[3:])
        found, below = symbol_faults(argv[2], archives)
        for (lib, _, why), symbol in zip(found, demangled([s for _, s, _ in found])):
            print(f"{lib}: {symbol}: {why}")
        print(f"{len(archives)} libraries; {below} symbols taken from below, {len(found)} from above")
        return 1 if found else 0
    if len(argv) != 2 or argv[1].startswith("--"):
        print(__doc__, file=sys.stderr)
        return 2
    found = faults(Path(argv[1]))
    for rel, what, why in found:
        print(f"src/{rel}: {what}: {why}" if what else f"src/{rel}: {why}")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
