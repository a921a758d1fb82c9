#!/usr/bin/env python3
"""The update-list publisher: the list it writes, the files beside it, and what it refuses."""
import base64
import contextlib
import hashlib
import io
import os
import stat
import sys
import tempfile
import unittest
import urllib.request
import xml.etree.ElementTree as ET

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tools"))
import publish_updates  # noqa: E402
import update_key_resource  # noqa: E402
from release_ini import LIST_SECTION  # noqa: E402
from static_server import StaticServer  # noqa: E402
BASE = "http://127.0.0.1:8123"
LIST = os.path.join("downloads", "updates", "quorvane", "quorvane.xml")

GOOD_INI = LIST_SECTION + """\

[Quorvane.exe]
version = 5.1.1
productname = Quorvane
description = Washes <faster> & quieter.
  A second line.
force = yes
defaultdownload = 1

[Quorvane.chm]
version = 5.1.1
productname = Help
source = help/Quorvane.chm
destfile = \\\\Help\\Quorvane.chm
defaultdownload = off
finished = SELFCLOSE;
finishedmsg = Help updated.
"""


class Result:
    def __init__(self, returncode, stdout, stderr):
        self.returncode, self.stdout, self.stderr = returncode, stdout, stderr


def run(release, out, *args):
    """The command line, run in this process: exit status and what it printed."""
    if "--base-url" not in args:
        args = ("--base-url", BASE) + args
    out_text, err_text = io.StringIO(), io.StringIO()
    with contextlib.redirect_stdout(out_text), contextlib.redirect_stderr(err_text):
        try:
            code = publish_updates.main(["publish_updates.py", release, out, *args])
        except SystemExit as e:  # argparse's own refusals
            code = e.code
    return Result(code, out_text.getvalue(), err_text.getvalue())


class Release:
    """A release folder with its files and release.ini."""

    def __init__(self, ini, files):
        self.dir = tempfile.TemporaryDirectory()
        self.path = os.path.join(self.dir.name, "release")
        self.out = os.path.join(self.dir.name, "www")
        for name, data in files.items():
            p = os.path.join(self.path, *name.split("/"))
            os.makedirs(os.path.dirname(p), exist_ok=True)
            with open(p, "wb") as f:
                f.write(data)
        with open(os.path.join(self.path, "release.ini"), "w", encoding="utf-8") as f:
            f.write(ini)

    def publish(self, *extra):
        return run(self.path, self.out, *extra)

    def list_bytes(self):
        with open(os.path.join(self.out, LIST), "rb") as f:
            return f.read()


FILES = {"Quorvane.exe": b"MZ" + bytes(range(256)) * 40, "help/Quorvane.chm": b"ITSF" + b"x" * 2497}


class Shape(unittest.TestCase):
    def setUp(self):
        self.r = Release(GOOD_INI, FILES)
        res = self.r.publish()
        self.assertEqual(0, res.returncode, res.stderr)
        self.root = ET.fromstring(self.r.list_bytes())

    def tearDown(self):
        self.r.dir.cleanup()

    def test_component_element_comes_first_and_only_files_follow_the_first_file(self):
        self.assertEqual(1, len(self.root))
        component = self.root[0]
        tags = [c.tag for c in component]
        first = tags.index("file")
        self.assertEqual(["name", "productname", "productversion", "filecount", "terminate", "terminatemsg",
                          "serial"], tags[:first])
        self.assertEqual(["file"] * (len(tags) - first), tags[first:])
        self.assertEqual("5.1.1", component.findtext("productversion"))
        self.assertEqual("", component.findtext("terminate"))

    def test_filecount_and_filesize_match_the_files(self):
        component = self.root[0]
        files = component.findall("file")
        self.assertEqual(str(len(files)), component.findtext("filecount"))
        self.assertEqual(2, len(files))
        sizes = {f.findtext("filename"): int(f.findtext("filesize")) for f in files}
        self.assertEqual({"Quorvane.exe": len(FILES["Quorvane.exe"]),
                          "Quorvane.chm": len(FILES["help/Quorvane.chm"])}, sizes)
        digests = {f.findtext("filename"): f.findtext("sha256") for f in files}
        self.assertEqual({"Quorvane.exe": hashlib.sha256(FILES["Quorvane.exe"]).hexdigest(),
                          "Quorvane.chm": hashlib.sha256(FILES["help/Quorvane.chm"]).hexdigest()}, digests)

    def test_entry_values(self):
        exe, chm = self.root[0].findall("file")
        self.assertEqual("Washes <faster> & quieter.\nA second line.", exe.findtext("description"))
        self.assertEqual(("True", "True"), (exe.findtext("force"), exe.findtext("defaultdownload")))
        self.assertEqual("Quorvane.exe", exe.findtext("destfile"))
        self.assertEqual(("False", "False"), (chm.findtext("force"), chm.findtext("defaultdownload")))
        self.assertEqual("\\\\Help\\Quorvane.chm", chm.findtext("destfile"))
        self.assertEqual(("SELFCLOSE;", "Help updated."), (chm.findtext("finished"), chm.findtext("finishedmsg")))
        # every child the updater reads is present, even when empty
        for child in ("version", "filename", "productname", "description", "filepath", "filesize", "sha256",
                      "destfile", "force", "defaultdownload", "finished", "finishedmsg"):
            self.assertIsNotNone(exe.find(child), child)

    def test_a_static_server_serves_the_list_and_every_file_at_its_address(self):
        server = StaticServer(self.r.out)
        try:
            port = server.port
            local = lambda url: url.replace(BASE, "http://127.0.0.1:%d" % port)
            got = urllib.request.urlopen(local(BASE + "/downloads/updates/quorvane/quorvane.xml"), timeout=10).read()
            self.assertEqual(self.r.list_bytes(), got)
            expected = {"Quorvane.exe": FILES["Quorvane.exe"], "Quorvane.chm": FILES["help/Quorvane.chm"]}
            for f in self.root[0].findall("file"):
                url = f.findtext("filepath")
                self.assertTrue(url.startswith(BASE + "/downloads/updates/quorvane/"), url)
                head = urllib.request.urlopen(urllib.request.Request(local(url), method="HEAD"), timeout=10)
                self.assertEqual(f.findtext("filesize"), head.headers["Content-Length"])
                body = urllib.request.urlopen(local(url), timeout=10).read()
                self.assertEqual(expected[f.findtext("filename")], body)
        finally:
            server.stop()


class Encoding(unittest.TestCase):
    def publish(self, text, *extra):
        ini = GOOD_INI.replace("Washes <faster> & quieter.", text)
        self.r = Release(ini, FILES)
        self.addCleanup(self.r.dir.cleanup)
        return self.r.publish(*extra)

    def test_written_in_the_ansi_code_page_it_declares(self):
        for codepage, text in ((None, "Gr\u00f6\u00dfer \u2013 caf\u00e9 \u20ac"), ("1251", "\u041f\u0430\u043c\u044f\u0442\u044c")):
            with self.subTest(codepage=codepage):
                res = self.publish(text, *(["--codepage", codepage] if codepage else []))
                self.assertEqual(0, res.returncode, res.stderr)
                raw = self.r.list_bytes()
                cp = codepage or "1252"
                self.assertTrue(raw.startswith(('<?xml version="1.0" encoding="windows-%s"?>' % cp).encode()))
                self.assertIn(text.encode("cp" + cp), raw)
                self.assertEqual(text + "\nA second line.", ET.fromstring(raw)[0].find("file").findtext("description"))

    def test_a_character_outside_the_code_page_is_refused(self):
        res = self.publish("\u65e5\u672c")
        self.assertEqual(1, res.returncode)
        self.assertIn("not in code page 1252", res.stderr)
        self.assertIn("[Quorvane.exe] description", res.stderr)


class Refused(unittest.TestCase):
    """Each fault is named, the run fails, and a list published before stays as it was."""

    CASES = [
        ("missing version", ("version = 5.1.1\nproductname = Quorvane\n", "productname = Quorvane\n"), "version is missing"),
        ("version not a number", ("version = 5.1.1\nproductname = Quorvane\n", "version = 5.1.x\nproductname = Quorvane\n"), "is not one to three numbers"),
        ("version of four parts", ("version = 5.1.1\nproductname = Quorvane\n", "version = 5.1.1.2\nproductname = Quorvane\n"), "is not one to three numbers"),
        ("version part too large", ("version = 5.1.1\nproductname = Quorvane\n", "version = 5.2147483648\nproductname = Quorvane\n"), "has a part above"),
        ("version never offered", ("version = 5.1.1\nproductname = Quorvane\n", "version = 0.0\nproductname = Quorvane\n"), "never offered"),
        ("unknown macro", ("destfile = \\\\Help\\Quorvane.chm", "destfile = #WINDOWS#\\Quorvane.chm"), "'#WINDOWS#' is no path macro"),
        ("destfile leaves the folder", ("destfile = \\\\Help\\Quorvane.chm", "destfile = ..\\Quorvane.chm"), "leaves the program folder"),
        ("destfile names a folder", ("destfile = \\\\Help\\Quorvane.chm", "destfile = \\Help\\"), "names a folder"),
        ("destfile with slashes", ("destfile = \\\\Help\\Quorvane.chm", "destfile = Help/Quorvane.chm"), "must use backslashes"),
        ("source missing", ("source = help/Quorvane.chm", "source = help/Gone.chm"), "is not in the release folder"),
        ("same file twice", ("[Quorvane.chm]", "[QUORVANE.EXE]"), "appears twice"),
        ("not a boolean", ("force = yes", "force = maybe"), "is not true or false"),
        ("misspelt key", ("force = yes", "forse = yes"), "unknown key 'forse'"),
        ("control character", ("Washes <faster>", "Washes \x07<faster>"), "control character U+0007"),
        ("no list section", ("[list]", "[lists]"), "no [list] section"),
        ("list without a name", ("name = Quorvane update list", "name ="), "must not be empty"),
        ("bad product version", ("productversion = 5.1.1", "productversion = five"), "[list] productversion"),
    ]

    def test_bad_descriptions(self):
        for title, (old, new), message in self.CASES:
            with self.subTest(title):
                self.assertIn(old, GOOD_INI)
                r = Release(GOOD_INI, FILES)
                self.addCleanup(r.dir.cleanup)
                self.assertEqual(0, r.publish().returncode)
                before = r.list_bytes()
                with open(os.path.join(r.path, "release.ini"), "w", encoding="utf-8") as f:
                    f.write(GOOD_INI.replace(old, new, 1))
                res = r.publish()
                self.assertEqual(1, res.returncode, res.stdout)
                self.assertIn(message, res.stderr)
                self.assertEqual(before, r.list_bytes())

    def test_bad_files_and_arguments(self):
        cases = [
            ("empty file", GOOD_INI, {**FILES, "Quorvane.exe": b""}, [], "the file is empty"),
            ("no entries", GOOD_INI.split("[Quorvane.exe]")[0], FILES, [], "describes no component file"),
            ("no description", None, FILES, [], "release.ini"),
            ("base address with a path", GOOD_INI, FILES, ["--base-url", "http://host/sub"], "must be http://host"),
            ("unknown code page", GOOD_INI, FILES, ["--codepage", "65001"], "code page 65001 is not one of"),
        ]
        for title, ini, files, args, message in cases:
            with self.subTest(title):
                r = Release(ini or "", files)
                self.addCleanup(r.dir.cleanup)
                if ini is None:
                    os.remove(os.path.join(r.path, "release.ini"))
                res = r.publish(*args)
                self.assertEqual(1, res.returncode, res.stderr)
                self.assertIn(message, res.stderr)
                self.assertFalse(os.path.exists(os.path.join(r.out, LIST)))


class Macros(unittest.TestCase):
    def test_known_macros_in_any_case_are_kept_for_the_updater(self):
        for destfile in ("#win#\\Quorvane.chm", "#SELF#", "#Temp#q.chm"):
            with self.subTest(destfile):
                r = Release(GOOD_INI.replace("destfile = \\\\Help\\Quorvane.chm", "destfile = " + destfile), FILES)
                self.addCleanup(r.dir.cleanup)
                res = r.publish()
                self.assertEqual(0, res.returncode, res.stderr)
                self.assertEqual(destfile, ET.fromstring(r.list_bytes())[0].findall("file")[1].findtext("destfile"))


class Republish(unittest.TestCase):
    def test_a_new_release_replaces_the_list_and_keeps_the_old_files(self):
        r = Release(GOOD_INI, FILES)
        self.addCleanup(r.dir.cleanup)
        self.assertEqual(0, r.publish().returncode)
        with open(os.path.join(r.path, "release.ini"), "w", encoding="utf-8") as f:
            f.write(GOOD_INI.replace("5.1.1", "5.1.2"))
        self.assertEqual(0, r.publish().returncode)
        files = os.path.join(r.out, "downloads", "updates", "quorvane", "files")
        self.assertEqual(["5.1.1", "5.1.2"], sorted(os.listdir(files)))
        versions = {f.findtext("version") for f in ET.fromstring(r.list_bytes())[0].findall("file")}
        self.assertEqual({"5.1.2"}, versions)
        leftovers = [n for n in os.listdir(os.path.dirname(os.path.join(r.out, LIST))) if n != "quorvane.xml" and n != "files"]
        self.assertEqual([], leftovers)


def public_key_of(path):
    from cryptography.hazmat.primitives.asymmetric.ed25519 import Ed25519PublicKey
    with open(path, encoding="ascii") as f:
        return Ed25519PublicKey.from_public_bytes(base64.b64decode(f.read().strip(), validate=True))


class Signed(unittest.TestCase):
    """keygen, the signature beside the list, and the serial that only goes up."""

    def setUp(self):
        self.r = Release(GOOD_INI, FILES)
        self.addCleanup(self.r.dir.cleanup)
        self.private = os.path.join(self.r.dir.name, "update.pem")
        self.public = os.path.join(self.r.dir.name, "update-public.key")
        res = run_keygen(self.private, self.public)
        self.assertEqual(0, res.returncode, res.stderr)
        self.sig_path = os.path.join(self.r.out, LIST) + ".sig"

    def published(self):
        with open(self.sig_path, "rb") as f:
            return self.r.list_bytes(), f.read()

    def serial(self):
        return ET.fromstring(self.r.list_bytes())[0].findtext("serial")

    def test_keygen_writes_a_private_pem_and_a_one_line_public_key(self):
        with open(self.private, "rb") as f:
            self.assertTrue(f.read().startswith(b"-----BEGIN PRIVATE KEY-----"))
        self.assertEqual(0o600, stat.S_IMODE(os.stat(self.private).st_mode))
        with open(self.public, "rb") as f:
            line = f.read()
        self.assertTrue(line.endswith(b"\n") and line.count(b"\n") == 1)
        self.assertEqual(32, len(base64.b64decode(line.strip(), validate=True)))
        # An existing key is never overwritten, private or public.
        for private, public in ((self.private, self.public + "2"), (self.private + "2", self.public)):
            res = run_keygen(private, public)
            self.assertEqual(1, res.returncode)
            self.assertIn("exists already", res.stderr)
        self.assertFalse(os.path.exists(self.private + "2") or os.path.exists(self.public + "2"))

    def test_the_signature_covers_the_exact_list_bytes(self):
        res = self.r.publish("--key", self.private)
        self.assertEqual(0, res.returncode, res.stderr)
        with open(self.sig_path, "rb") as f:
            text = f.read()
        self.assertTrue(text.endswith(b"\n") and text.count(b"\n") == 1)
        signature = base64.b64decode(text.strip(), validate=True)
        self.assertEqual(64, len(signature))
        key = public_key_of(self.public)
        key.verify(signature, self.r.list_bytes())
        from cryptography.exceptions import InvalidSignature
        with self.assertRaises(InvalidSignature):
            key.verify(signature, self.r.list_bytes().replace(b"5.1.1", b"5.1.2", 1))

    def test_serial_counts_up_from_the_published_list(self):
        for expected in ("1", "2", "3"):
            res = self.r.publish("--key", self.private)
            self.assertEqual(0, res.returncode, res.stderr)
            self.assertEqual(expected, self.serial())
        self.assertEqual(0, self.r.publish("--key", self.private, "--serial", "40").returncode)
        self.assertEqual("40", self.serial())
        self.assertEqual(0, self.r.publish("--key", self.private, "--serial", "40").returncode)  # equal is fine
        self.assertEqual(0, self.r.publish("--key", self.private).returncode)
        self.assertEqual("41", self.serial())

    def test_refusals_leave_list_and_signature_as_they_were(self):
        self.assertEqual(0, self.r.publish("--key", self.private, "--serial", "7").returncode)
        before = self.published()
        not_a_key = os.path.join(self.r.dir.name, "not-a-key.pem")
        with open(not_a_key, "w") as f:
            f.write("-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n")
        cases = [
            ("serial below the published one", ["--key", self.private, "--serial", "6"], "lower than the published 7"),
            ("serial zero", ["--key", self.private, "--serial", "0"], "not between 1 and"),
            ("serial beyond 32 bits", ["--key", self.private, "--serial", "2147483648"], "not between 1 and"),
            ("no key file", ["--key", self.private + ".gone"], "update.pem.gone"),
            ("not a key", ["--key", not_a_key], "not an unencrypted PEM private key"),
        ]
        for title, args, message in cases:
            with self.subTest(title):
                res = self.r.publish(*args)
                self.assertEqual(1, res.returncode, res.stdout)
                self.assertIn(message, res.stderr)
                self.assertEqual(before, self.published())

    def test_signature_is_in_place_before_the_list_is_replaced(self):
        self.assertEqual(0, self.r.publish("--key", self.private).returncode)
        renamed = []
        real_replace = os.replace

        def recording_replace(src, dst):
            renamed.append(os.path.basename(dst))
            return real_replace(src, dst)

        publish_updates.os.replace = recording_replace
        try:
            self.assertEqual(0, self.r.publish("--key", self.private).returncode)
        finally:
            publish_updates.os.replace = real_replace
        self.assertEqual(["quorvane.xml.sig", "quorvane.xml"], renamed[-2:])

    def test_an_unsigned_list_takes_the_old_signature_away(self):
        self.assertEqual(0, self.r.publish("--key", self.private).returncode)
        self.assertTrue(os.path.exists(self.sig_path))
        self.assertEqual(0, self.r.publish().returncode)
        self.assertFalse(os.path.exists(self.sig_path))
        self.assertEqual("2", self.serial())


class KeyResource(unittest.TestCase):
    """The build's step from the public key file to the 32 bytes of the UPDATEKEY resource."""

    def test_what_the_build_takes_and_refuses(self):
        key = bytes(range(32))
        line = base64.b64encode(key)
        cases = [
            ("keygen's line", line + b"\n", key),
            ("CR LF and no line end", line + b"\r\n", key),
            ("no key", base64.b64encode(bytes(32)) + b"\n", bytes(32)),
            ("31 bytes", base64.b64encode(key[:31]) + b"\n", None),
            ("33 bytes", base64.b64encode(key + b"x") + b"\n", None),
            ("not Base64", line.replace(b"A", b"*") + b"\n", None),
            ("two lines", line + b"\n" + line + b"\n", None),
            ("empty", b"", None),
        ]
        with tempfile.TemporaryDirectory() as work:
            for title, text, expected in cases:
                with self.subTest(title):
                    source, target = os.path.join(work, "k.key"), os.path.join(work, "k.bin")
                    with open(source, "wb") as f:
                        f.write(text)
                    if os.path.exists(target):
                        os.remove(target)
                    with contextlib.redirect_stderr(io.StringIO()):
                        code = update_key_resource.main(["update_key_resource.py", source, target])
                    self.assertEqual(0 if expected else 1, code)
                    if expected:
                        with open(target, "rb") as f:
                            self.assertEqual(expected, f.read())
                    else:
                        self.assertFalse(os.path.exists(target))


def run_keygen(private, public):
    out_text, err_text = io.StringIO(), io.StringIO()
    with contextlib.redirect_stdout(out_text), contextlib.redirect_stderr(err_text):
        code = publish_updates.main(["publish_updates.py", "keygen", private, public])
    return Result(code, out_text.getvalue(), err_text.getvalue())


if __name__ == "__main__":
    unittest.main()
