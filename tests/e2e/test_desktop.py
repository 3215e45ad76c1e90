"""The desktop entry, icon, AppStream metadata and shell completion, as
`cmake --install` puts them under a prefix.

Usage: python3 test_desktop.py path/to/build/korvalen

Each check that needs a tool (desktop-file-validate, appstreamcli,
bash-completion, zsh, fish) is skipped with the package to install where
the tool is missing.
"""

import configparser
import glob
import os
import re
import struct
import subprocess
import tempfile
import unittest
import xml.etree.ElementTree as ET
import zlib

import harness
import test_package

OPTIONS = ["--help", "-h", "--version", "-V", "--split", "--combination"]
COMBINATIONS = ["0", "1", "2", "4", "5", "6", "7", "8", "9"]

tree = None  # the temporary folder; the prefix is its usr/
prefix = None


def setUpModule():
    global tree, prefix
    build = test_package.build_dir()
    if not os.path.exists(os.path.join(build, "cmake_install.cmake")):
        raise unittest.SkipTest("%s is not a CMake build folder" % build)
    tree = tempfile.TemporaryDirectory(prefix="kv-desktop-")
    prefix = os.path.join(tree.name, "usr")
    subprocess.run(["cmake", "--install", build, "--prefix", prefix],
                   check=True, capture_output=True, text=True)


def tearDownModule():
    if tree is not None:
        tree.cleanup()


def share(*parts):
    return os.path.join(prefix, "share", *parts)


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        raise AssertionError("%s is not a PNG" % path)
    return struct.unpack(">II", head[16:24])


def png_pixels(path):
    """The 8-bit RGBA samples of a PNG as rsvg-convert writes it, row by row."""
    with open(path, "rb") as f:
        data = f.read()
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = header
    if (depth, colour, interlace) != (8, 6, 0):
        raise AssertionError("%s: not 8-bit RGBA without interlacing" % path)
    raw, stride, bpp = zlib.decompress(idat), width * 4, 4
    rows, prior = [], bytearray(stride)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prior[i]
            c = prior[i - bpp] if i >= bpp else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        prior = line
    return width, height, b"".join(rows)


def desktop_entry():
    entry = configparser.ConfigParser(interpolation=None)
    entry.optionxform = str
    entry.read(share("applications", "korvalen.desktop"), encoding="utf-8")
    return entry["Desktop Entry"]


def metainfo_path():
    files = glob.glob(share("metainfo", "*.metainfo.xml"))
    if len(files) != 1:
        raise AssertionError("not one metainfo file: %r" % files)
    return files[0]


def changelog_releases():
    """[(version, date, [item, ...])] of CHANGELOG.md, items joined to one line."""
    with open(os.path.join(test_package.source_dir(), "CHANGELOG.md")) as f:
        text = f.read().replace("`", "")
    releases, items = [], None
    for line in text.splitlines():
        m = re.match(r"## \[([0-9.]+)\] - ([0-9-]+)$", line)
        if m:
            items = []
            releases.append((m.group(1), m.group(2), items))
        elif line.startswith("## "):
            items = None
        elif items is not None and line.startswith("- "):
            items.append(line[2:])
        elif items is not None and line.startswith("  "):
            items[-1] += " " + line[2:]
    return releases


class DesktopEntry(unittest.TestCase):
    def test_desktop_file_validate_finds_nothing(self):
        harness.need("desktop-file-validate")
        r = subprocess.run(["desktop-file-validate", share("applications", "korvalen.desktop")],
                           capture_output=True, text=True)
        self.assertEqual((r.returncode, r.stdout + r.stderr), (0, ""))

    def test_starts_the_installed_program_in_a_terminal(self):
        entry = desktop_entry()
        self.assertEqual(entry["Type"], "Application")
        self.assertEqual(entry["Terminal"], "true")
        self.assertEqual(entry["Exec"], "korvalen")
        self.assertTrue(os.access(os.path.join(prefix, "bin", entry["Exec"]), os.X_OK))
        self.assertEqual(entry["TryExec"], entry["Exec"])
        self.assertEqual(entry["Categories"].split(";"), ["Utility", "Calculator", ""])
        for key in ("Name", "GenericName", "Comment", "Keywords"):
            self.assertTrue(entry.get(key), "no %s" % key)

    def test_icon_is_installed_in_hicolor(self):
        name = desktop_entry()["Icon"]
        self.assertTrue(os.path.isfile(share("icons", "hicolor", "scalable", "apps", name + ".svg")))
        svg = ET.parse(share("icons", "hicolor", "scalable", "apps", name + ".svg")).getroot()
        self.assertEqual(svg.tag, "{http://www.w3.org/2000/svg}svg")
        x, y, w, h = svg.get("viewBox").split()
        self.assertEqual(w, h, "the icon is not square")
        pngs = glob.glob(share("icons", "hicolor", "*", "apps", name + ".png"))
        sizes = set()
        for png in pngs:
            folder = os.path.basename(os.path.dirname(os.path.dirname(png)))
            with self.subTest(png=folder):
                n = int(folder.split("x")[0])
                self.assertEqual(folder, "%dx%d" % (n, n))
                self.assertEqual(png_size(png), (n, n))
                sizes.add(n)
        # 48x48 is the one size an icon theme must have.
        self.assertTrue({16, 24, 32, 48, 64, 128, 256} <= sizes, sorted(sizes))


class IconSource(unittest.TestCase):
    def test_pngs_are_made_from_the_svg(self):
        # A PNG left over from an older SVG: data/icons/make_png.sh was not run.
        harness.need("rsvg-convert")
        icons = os.path.join(test_package.source_dir(), "data", "icons")
        pngs = sorted(glob.glob(os.path.join(icons, "korvalen-*.png")))
        self.assertTrue(pngs)
        with tempfile.TemporaryDirectory(prefix="kv-icon-") as tmp:
            for png in pngs:
                with self.subTest(png=os.path.basename(png)):
                    width, height, committed = png_pixels(png)
                    made = os.path.join(tmp, os.path.basename(png))
                    subprocess.run(["rsvg-convert", "--width", str(width), "--height", str(height),
                                    "--output", made, os.path.join(icons, "korvalen.svg")], check=True)
                    self.assertEqual(png_pixels(made)[:2], (width, height))
                    # Another librsvg may smooth edges a little differently, so
                    # a nudge of a pixel or two passes; another colour or shape
                    # does not.
                    difference = sum(abs(a - b) for a, b in zip(committed, png_pixels(made)[2]))
                    self.assertLessEqual(difference / len(committed), 1.0,
                                         "run data/icons/make_png.sh")


class AppStream(unittest.TestCase):
    def appstreamcli(self, *args):
        harness.need("appstreamcli")
        r = subprocess.run(["appstreamcli", *args, "--pedantic", "--no-net"],
                           capture_output=True, text=True)
        # Every finding counts, the pedantic and informational ones too.
        findings = [t for t in r.stdout.splitlines() if re.match(r"\s*[EWIP]: ", t)]
        self.assertEqual(findings, [], r.stdout)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)

    def test_validate_finds_nothing(self):
        self.appstreamcli("validate", metainfo_path())

    def test_validate_tree_finds_nothing(self):
        # Also that the desktop entry it names is there.
        self.appstreamcli("validate-tree", tree.name)

    def test_names_the_installed_files(self):
        root = ET.parse(metainfo_path()).getroot()
        self.assertEqual(root.get("type"), "console-application")
        cid = root.findtext("id")
        self.assertRegex(cid, r"^[a-z0-9]+(\.[a-z0-9]+)+$")
        self.assertEqual(os.path.basename(metainfo_path()), cid + ".metainfo.xml")
        self.assertEqual(root.findtext("project_license"), "MIT")
        launchable = root.find("launchable[@type='desktop-id']").text
        self.assertTrue(os.path.isfile(share("applications", launchable)), launchable)
        binary = root.findtext("provides/binary")
        self.assertTrue(os.access(os.path.join(prefix, "bin", binary), os.X_OK), binary)
        icon = root.findtext("icon[@type='stock']")
        self.assertEqual(icon, desktop_entry()["Icon"])
        image = root.findtext("screenshots/screenshot[@type='default']/image")
        homepage = root.findtext("url[@type='homepage']")
        self.assertTrue(image.startswith(homepage + "/"), image)
        # The repository's picture of a screen, at the address the home page gives it.
        self.assertTrue(os.path.isfile(os.path.join(test_package.source_dir(),
                                                    image[len(homepage) + 1:])), image)
        self.assertIsNotNone(root.find("content_rating[@type='oars-1.1']"))

    def test_releases_are_the_changelog_releases(self):
        root = ET.parse(metainfo_path()).getroot()
        got = [(r.get("version"), r.get("date"), [li.text for li in r.iterfind("description/ul/li")])
               for r in root.iterfind("releases/release")]
        expected = changelog_releases()
        self.assertTrue(expected)
        self.assertEqual(got, expected)


def bash(script, env=None):
    r = subprocess.run(["bash", "--norc", "--noprofile", "-c", script], capture_output=True,
                       text=True, env=env, timeout=60 * harness.SLOWDOWN)
    if r.returncode != 0:
        raise AssertionError("bash failed:\n" + r.stdout + r.stderr)
    return r.stdout


class BashCompletion(unittest.TestCase):
    # What is typed (the word under the cursor last) and the completions.
    CASES = [
        ([""], OPTIONS),
        (["-"], OPTIONS),
        (["--"], ["--help", "--version", "--split", "--combination"]),
        (["--c"], ["--combination"]),
        (["-V"], ["-V"]),
        (["--combination", ""], COMBINATIONS),
        (["--combination", "7"], ["7"]),
        (["--combination", "3"], []),
        (["--split", ""], []),
        (["--split", "2:03", ""], []),
        (["--combination", "7", ""], []),
        (["--help", ""], []),
        (["2:45", ""], []),
    ]

    def completions(self, env, load):
        """{typed: COMPREPLY} for every case, completing the way bash does."""
        script = [load, "rule=$(complete -p korvalen) || exit 1", 'echo "$rule"',
                  'fn=${rule#*-F }; fn=${fn%% *}']
        for words, _ in self.CASES:
            quoted = " ".join("'%s'" % w for w in ["korvalen", *words])
            script.append("COMP_WORDS=(%s); COMP_CWORD=%d; COMP_LINE=\"${COMP_WORDS[*]}\"; "
                          "COMP_POINT=${#COMP_LINE}; COMPREPLY=(); $fn korvalen "
                          "\"${COMP_WORDS[COMP_CWORD]}\" \"${COMP_WORDS[COMP_CWORD-1]}\"; "
                          "echo \"[${COMPREPLY[*]}]\"" % (quoted, len(words)))
        out = bash("\n".join(script), env).splitlines()
        return out[0], [line[1:-1].split() for line in out[1:]]

    def check(self, rule, replies):
        self.assertIn(" -F ", rule)
        # Neither file names nor anything else in place of nothing to offer.
        self.assertNotRegex(rule, r"-o (default|filenames|bashdefault)")
        self.assertEqual(len(replies), len(self.CASES))
        for (words, expected), got in zip(self.CASES, replies):
            with self.subTest(typed=" ".join(words)):
                self.assertEqual(sorted(got), sorted(expected))

    def test_completes_options_and_combination_numbers(self):
        path = share("bash-completion", "completions", "korvalen")
        self.assertTrue(os.path.isfile(path), "no %s" % path)
        self.check(*self.completions(None, "source '%s'" % path))

    def test_bash_completion_finds_it_under_the_prefix(self):
        loader = "/usr/share/bash-completion/bash_completion"
        if not os.path.isfile(loader):
            self.skipTest(harness.missing(loader, "bash-completion"))
        env = dict(os.environ, XDG_DATA_DIRS=share(), BASH_COMPLETION_USER_DIR="/nonexistent")
        # On demand, as bash-completion loads a command's completion the first
        # time it is asked for; then where the function came from.
        load = ("source %s; __load_completion korvalen || exit 1; shopt -s extdebug; "
                "declare -F _korvalen >&2" % loader)
        r = subprocess.run(["bash", "--norc", "--noprofile", "-c", load], capture_output=True,
                           text=True, env=env, timeout=60 * harness.SLOWDOWN)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertIn(share("bash-completion", "completions", "korvalen"), r.stderr)
        self.check(*self.completions(env, load))


def strip_terminal(text):
    return re.sub(r"\x1b\[[0-9;?]*[A-Za-z]|[\r\x07\x08]", "", text)


class ZshCompletion(unittest.TestCase):
    # Installed for /usr/local, as a local administrator's `cmake --install`
    # does, into a staging root. zsh is given no folder of ours: it searches
    # its own fpath, each folder also under the staging root, so the file is
    # found only where zsh looks for it once installed.
    @classmethod
    def setUpClass(cls):
        fpath = test_package.zsh_fpath()
        cls.staging = tempfile.TemporaryDirectory(prefix="kv-zsh-")
        subprocess.run(["cmake", "--install", test_package.build_dir(), "--prefix", "/usr/local"],
                       env=dict(os.environ, DESTDIR=cls.staging.name),
                       check=True, capture_output=True, text=True)
        files = glob.glob(os.path.join(cls.staging.name, "**", "_korvalen"), recursive=True)
        if len(files) != 1:
            cls.staging.cleanup()
            raise AssertionError("not one _korvalen installed: %r" % files)
        cls.folder = "/" + os.path.relpath(os.path.dirname(files[0]), cls.staging.name)
        cls.fpath = fpath

    @classmethod
    def tearDownClass(cls):
        cls.staging.cleanup()

    def test_installed_in_a_folder_zsh_searches(self):
        self.assertIn(self.folder, self.fpath)

    # Typed into an interactive zsh in a pseudo-terminal, with Tab; what zsh
    # lists comes back as the screen text. The Tab is typed once the line
    # editor has taken the terminal (zle-line-init runs then): typed before,
    # the terminal would still echo it and hold it for a line.
    SCRIPT = r"""
zmodload zsh/zpty
zpty z zsh -f -i
zpty -w z "PS1=''; fpath=($1\${^fpath} \$fpath); autoload -U compinit; compinit -u -D"
zpty -w z "zstyle ':completion:*' list-prompt ''; zstyle ':completion:*' menu no; LISTMAX=1000"
zpty -w z "zle-line-init() { print -rn -- READ''Y }; zle -N zle-line-init"
zpty -r z out '*READY*'
zpty -w -n z "$2"$'\t'
zpty -w z $'\C-e\C-u'"print -r -- END''OF''LIST"
zpty -r z out '*ENDOFLIST*'
print -r -- "$out"
zpty -d z
"""

    def typed(self, line):
        r = subprocess.run(["zsh", "-f", "-c", self.SCRIPT, "zsh", self.staging.name, line],
                           capture_output=True, text=True, timeout=60 * harness.SLOWDOWN)
        self.assertEqual(r.returncode, 0, r.stderr)
        return strip_terminal(r.stdout)

    def test_lists_options_with_descriptions(self):
        shown = self.typed("korvalen -")
        listed = re.findall(r"^(-\S+(?: +-\S+)?) +-- \S", shown, re.M)
        self.assertEqual(sorted(" ".join(l.split()) for l in listed),
                         ["--combination", "--help -h", "--split", "--version -V"], shown)

    def test_lists_combination_numbers(self):
        shown = self.typed("korvalen --combination ")
        self.assertEqual(re.findall(r"^(\d) +-- ", shown, re.M), COMBINATIONS, shown)
        self.assertIn("7  -- exact SP & LP", shown)

    def test_completes_a_unique_option(self):
        self.assertIn("korvalen --combination", self.typed("korvalen --c"))


class FishCompletion(unittest.TestCase):
    def complete(self, line):
        with tempfile.TemporaryDirectory(prefix="kv-fish-") as home:
            # fish finds it through XDG_DATA_DIRS, for a command on PATH.
            env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=home, XDG_DATA_HOME=home,
                       XDG_DATA_DIRS=share(),
                       PATH=os.path.join(prefix, "bin") + os.pathsep + os.environ["PATH"])
            r = subprocess.run(["fish", "-c", "complete -C '%s'" % line], capture_output=True,
                               text=True, env=env, cwd=home, timeout=60 * harness.SLOWDOWN)
        self.assertEqual(r.returncode, 0, r.stderr)
        return [l.split("\t")[0] for l in r.stdout.splitlines()]

    def test_completes_options_and_combination_numbers(self):
        harness.need("fish")
        cases = [
            ("korvalen -", OPTIONS),
            ("korvalen --c", ["--combination"]),
            ("korvalen --combination ", COMBINATIONS),
            ("korvalen --split ", []),
            ("korvalen --combination 7 ", []),
        ]
        for line, expected in cases:
            with self.subTest(typed=line):
                self.assertEqual(sorted(self.complete(line)), sorted(expected))


if __name__ == "__main__":
    harness.main()
