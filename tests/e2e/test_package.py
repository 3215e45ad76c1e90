"""The installed korvalen: `cmake --install` and the Debian package.

Usage: python3 test_package.py path/to/build/korvalen

The build folder is the folder of the binary. The package is made with
`cpack -G DEB` from that build folder into a temporary folder, unpacked with
`dpkg -x`, and the unpacked (stripped) binary is run in tmux through one
whole calculation. Both put the desktop entry, icons, AppStream metadata and
shell completion in place (test_desktop.py checks what is in them). lintian, where it is installed, must find no error and no
warning in the package.
"""

import glob
import gzip
import os
import re
import subprocess
import tempfile
import unittest

import harness


def build_dir():
    return os.path.dirname(harness.BINARY)


def cache_value(name):
    """A value from the build folder's CMakeCache.txt, or None."""
    path = os.path.join(build_dir(), "CMakeCache.txt")
    if not os.path.exists(path):
        return None
    with open(path) as f:
        for line in f:
            m = re.match(r"%s:[A-Z]+=(.*)$" % re.escape(name), line.rstrip("\n"))
            if m:
                return m.group(1)
    return None


def source_dir():
    source = cache_value("korvalen_SOURCE_DIR") or cache_value("CMAKE_HOME_DIRECTORY")
    if source is None:
        raise unittest.SkipTest("%s has no CMakeCache.txt: not a CMake build folder" % build_dir())
    return source


def source_man_page():
    with open(os.path.join(source_dir(), "doc", "korvalen.1"), "rb") as f:
        return f.read()


def read_man_page(path):
    with open(path, "rb") as f:
        data = f.read()
    return gzip.decompress(data) if path.endswith(".gz") else data


# Installed with the binary and the manual page, under the prefix.
DATA_FILES = [
    "share/applications/korvalen.desktop",
    "share/icons/hicolor/scalable/apps/korvalen.svg",
    "share/icons/hicolor/48x48/apps/korvalen.png",
    "share/bash-completion/completions/korvalen",
    "share/fish/vendor_completions.d/korvalen.fish",
]
# zsh's completion: where zsh looks under /usr/local (or its own prefix), and
# in the package where Debian's zsh looks for packages' files.
ZSH_INSTALLED = "share/zsh/site-functions/_korvalen"
ZSH_PACKAGED = "share/zsh/vendor-completions/_korvalen"


def zsh_fpath():
    """The folders zsh searches for functions, as it starts without any
    startup file."""
    harness.need("zsh")
    return subprocess.run(["zsh", "-fc", "print -l $fpath"], check=True, capture_output=True,
                          text=True).stdout.splitlines()


def check_data_files(test, prefix, zsh):
    for name in DATA_FILES + [zsh]:
        with test.subTest(file=name):
            test.assertTrue(os.path.isfile(os.path.join(prefix, name)), "no %s" % name)
    icons = glob.glob(os.path.join(prefix, "share/icons/hicolor/*x*/apps/korvalen.png"))
    test.assertGreaterEqual(len(icons), 7, icons)
    test.assertEqual(len(glob.glob(os.path.join(prefix, "share/metainfo/*.metainfo.xml"))), 1)


def run_one_calculation(test, binary):
    """Combination 9 (exact SP 2:03, exact SLP 6:09), programme 2:45."""
    with harness.Tmux(binary) as t:
        t.wait_text("i will record on a")
        t.send("1")
        t.wait_text("2 -- user will pick recording speeds")
        t.send("2")
        t.wait_text("enter number (0-9):")
        t.send("9")
        t.wait_text("the total run time of the program")
        t.send("2", "Tab")
        t.send_literal("45")
        t.send("Enter")
        rows = t.wait_text("program total recording time")
        test.assertIn("EXACT SLP speed recording time =  1:03", rows[5])
        test.assertIn("EXACT SP speed recording time =  1:42", rows[7])
        test.assertIn("program total recording time =  2:45", rows[14])
        t.send("Escape")
        test.assertEqual(t.wait_exit(), 0)


class CmakeInstall(unittest.TestCase):
    def test_installs_binary_and_manual_page(self):
        if not os.path.exists(os.path.join(build_dir(), "cmake_install.cmake")):
            self.skipTest("%s is not a CMake build folder" % build_dir())
        with tempfile.TemporaryDirectory(prefix="kv-install-") as prefix:
            subprocess.run(["cmake", "--install", build_dir(), "--prefix", prefix],
                           check=True, capture_output=True, text=True)
            binary = os.path.join(prefix, "bin", "korvalen")
            page = os.path.join(prefix, "share", "man", "man1", "korvalen.1")
            self.assertTrue(os.access(binary, os.X_OK), "no executable %s" % binary)
            self.assertTrue(os.path.isfile(page), "no manual page %s" % page)
            self.assertEqual(read_man_page(page), source_man_page())
            check_data_files(self, prefix, ZSH_INSTALLED)
            # The installed binary is korvalen: without a terminal it says so
            # and ends with status 2.
            r = subprocess.run([binary], stdin=subprocess.DEVNULL, capture_output=True, text=True)
            self.assertEqual(r.returncode, 2)
            self.assertIn("not a terminal", r.stderr)


    def test_the_readmes_install_command_strips_the_binary(self):
        if not os.path.exists(os.path.join(build_dir(), "cmake_install.cmake")):
            self.skipTest("%s is not a CMake build folder" % build_dir())
        harness.need("readelf")
        readme = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "README.md")
        with open(readme) as f:
            command = next(line.split() for line in f if line.strip().startswith("cmake --install build"))
        with tempfile.TemporaryDirectory(prefix="kv-install-") as prefix:
            args = [{"build": build_dir(), "~/.local": prefix}.get(a, a) for a in command]
            self.assertIn(prefix, args, command)
            subprocess.run(args, check=True, capture_output=True, text=True)
            sections = subprocess.run(["readelf", "-S", "-W", os.path.join(prefix, "bin", "korvalen")],
                                      check=True, capture_output=True, text=True).stdout
            for section in (".symtab", ".debug_info"):
                self.assertNotIn(section, sections)


class DebianPackage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        for tool in ("cpack", "dpkg", "dpkg-deb", "dpkg-shlibdeps"):
            harness.need(tool)
        if not os.path.exists(os.path.join(build_dir(), "CPackConfig.cmake")):
            raise unittest.SkipTest("%s has no CPackConfig.cmake" % build_dir())
        cls.tmp = tempfile.TemporaryDirectory(prefix="kv-deb-")
        out = os.path.join(cls.tmp.name, "out")
        r = subprocess.run(["cpack", "-G", "DEB", "-B", out], cwd=build_dir(),
                           capture_output=True, text=True)
        if r.returncode != 0:
            cls.tmp.cleanup()
            raise AssertionError("cpack -G DEB failed:\n%s%s" % (r.stdout, r.stderr))
        cls.debs = sorted(glob.glob(os.path.join(out, "*.deb")))
        cls.root = os.path.join(cls.tmp.name, "root")
        if len(cls.debs) == 1:
            subprocess.run(["dpkg", "-x", cls.debs[0], cls.root], check=True)

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def deb(self):
        self.assertEqual(len(self.debs), 1, "cpack made %r" % self.debs)
        return self.debs[0]

    def field(self, name):
        return subprocess.run(["dpkg-deb", "-f", self.deb(), name], check=True,
                              capture_output=True, text=True).stdout.strip()

    def test_file_name_is_name_version_architecture(self):
        version = cache_value("CMAKE_PROJECT_VERSION")
        arch = subprocess.run(["dpkg", "--print-architecture"], check=True,
                              capture_output=True, text=True).stdout.strip()
        self.assertEqual(os.path.basename(self.deb()), "korvalen_%s_%s.deb" % (version, arch))
        self.assertEqual(self.field("Package"), "korvalen")
        self.assertEqual(self.field("Version"), version)
        self.assertEqual(self.field("Architecture"), arch)

    def test_control_fields(self):
        self.assertEqual(self.field("Section"), "utils")
        self.assertRegex(self.field("Homepage"), r"^https://\S+$")
        self.assertRegex(self.field("Maintainer"), r"^\S.* <[^@ ]+@[^@ ]+>$")
        self.assertTrue(self.field("Description"), "empty Description")

    def test_documents_debian_wants(self):
        doc = os.path.join(self.root, "usr", "share", "doc", "korvalen")
        with open(os.path.join(doc, "copyright")) as f:
            copyright = f.read()
        self.assertTrue(copyright.startswith(
            "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"))
        self.assertIn("\nLicense: Expat\n", copyright)
        self.assertIn("\nSource: %s\n" % self.field("Homepage"), copyright)
        with gzip.open(os.path.join(doc, "changelog.gz"), "rt") as f:
            changelog = f.read()
        # The newest entry is CHANGELOG.md's newest release, signed by the
        # package's maintainer.
        with open(os.path.join(source_dir(), "CHANGELOG.md")) as f:
            newest = re.search(r"^## \[([0-9.]+)\] - ", f.read(), re.M).group(1)
        first = changelog.split("\n", 1)[0]
        self.assertEqual(first, "korvalen (%s) unstable; urgency=medium" % newest)
        self.assertRegex(changelog, r"\n -- %s  \w{3}, \d{1,2} \w{3} \d{4} \d\d:\d\d:\d\d \+0000\n"
                         % re.escape(self.field("Maintainer")))

    def test_lintian_pedantic_finds_nothing(self):
        harness.need("lintian")
        r = subprocess.run(["lintian", "--pedantic", "--display-info", "--fail-on",
                            "error,warning", self.deb()], capture_output=True, text=True)
        # Not even an informational or pedantic tag (the desktop entry's,
        # the icons' and the metainfo file's among them).
        bad = [t for t in r.stdout.splitlines() if t.startswith(("E:", "W:", "I:", "P:", "X:"))]
        # A build without the hardening flags (the sanitizer build), or
        # without optimisation and so with no fortified calls (a Debug build),
        # is packaged too; lintian rightly says so, and that is all it may say.
        if os.environ.get("KORVALEN_HARDENED", "1") == "0":
            bad = [t for t in bad if not re.match(r"I: korvalen: hardening-no-", t)]
        elif os.environ.get("KORVALEN_FORTIFIED", "1") == "0":
            bad = [t for t in bad if not re.match(r"I: korvalen: hardening-no-fortify-functions ", t)]
        self.assertEqual(bad, [], "lintian --pedantic:\n" + r.stdout)
        # 2 is "tags found"; 1 is lintian failing to run.
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)

    def test_depends_on_the_libraries_the_binary_uses(self):
        depends = [d.split()[0] for d in self.field("Depends").split(",") if d.strip()]
        # Every shared library the binary loads comes from a package it
        # depends on.
        dynamic = subprocess.run(["readelf", "-d", harness.BINARY], check=True,
                                 capture_output=True, text=True).stdout
        needed = re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", dynamic)
        self.assertTrue(needed)
        for lib in needed:
            with self.subTest(library=lib):
                owners = subprocess.run(["dpkg", "-S", "*/" + lib], capture_output=True,
                                        text=True).stdout
                packages = {line.split(":")[0] for line in owners.splitlines() if line}
                self.assertTrue(packages & set(depends), (lib, packages, depends))
        self.assertIn("libc6", depends)

    def test_contains_binary_and_manual_page(self):
        self.deb()
        binary = os.path.join(self.root, "usr", "bin", "korvalen")
        self.assertTrue(os.access(binary, os.X_OK), "no executable usr/bin/korvalen")
        pages = glob.glob(os.path.join(self.root, "usr", "share", "man", "man1", "korvalen.1*"))
        self.assertEqual(len(pages), 1, pages)
        self.assertEqual(read_man_page(pages[0]), source_man_page())

    def test_contains_desktop_entry_icons_metainfo_and_completion(self):
        self.deb()
        check_data_files(self, os.path.join(self.root, "usr"), ZSH_PACKAGED)

    def test_zsh_finds_the_completion(self):
        self.deb()
        folder = os.path.dirname("/usr/" + ZSH_PACKAGED)
        self.assertTrue(os.path.isdir(self.root + folder), folder)
        self.assertIn(folder, zsh_fpath())
        # Not in the local administrator's folder as well.
        self.assertFalse(os.path.exists(os.path.join(self.root, "usr", ZSH_INSTALLED)))

    def test_unpacked_binary_computes_a_split(self):
        self.deb()
        binary = os.path.join(self.root, "usr", "bin", "korvalen")
        self.assertTrue(os.access(binary, os.X_OK), "no executable usr/bin/korvalen")
        run_one_calculation(self, binary)


if __name__ == "__main__":
    harness.main()
