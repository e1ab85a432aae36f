"""The archive survey (molten_glass_music.survey) on Dask clusters of two
workers, its records against xm-info --json, xm-render's peak and sox's RMS.

Environment: MOLTEN_GLASS_MUSIC_LIBRARY, MG_XM_INFO, MG_XM_RENDER, MG_MODULES
(the real modules' folder, whose parent holds the regressions too), and
MG_BUILT_MODULES (the peer comparison's built modules, when written)."""
import json
import os
import pathlib
import re
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import unittest

HERE = pathlib.Path(__file__).resolve()
PACKAGE_ROOT = HERE.parents[2] / "python"
sys.path.insert(0, str(PACKAGE_ROOT))
from molten_glass_music import survey  # noqa: E402

TESTDATA = pathlib.Path(os.path.abspath(os.environ.get("MG_MODULES", HERE.parents[3] / "shared/testdata/modules"))).parent
BUILT = os.environ.get("MG_BUILT_MODULES") if os.path.isdir(os.environ.get("MG_BUILT_MODULES", "")) else None
XM_INFO = os.environ.get("MG_XM_INFO")
XM_RENDER = os.environ.get("MG_XM_RENDER")
PYTHON = sys.executable


def read_records(path):
    with open(path, encoding="utf-8") as f:
        return [json.loads(line) for line in f]


def by_path(records):
    paths = [r["path"] for r in records]
    assert len(paths) == len(set(paths)), "a path is recorded twice"
    return {r["path"]: r for r in records}


def xm_info(path):
    """xm-info --json's figures and its warning line ("" for none)."""
    run = subprocess.run([XM_INFO, "--json", path], capture_output=True, text=True)
    warning = ""
    m = re.search(r"^xm-info: warning: .*?: (.*)$", run.stderr, re.M)
    if m:
        warning = m.group(1)
    return json.loads(run.stdout), warning


def endless_xm():
    """An XM of no instruments that plays 256 orders of a blank 256-row
    pattern at speed 31 and 32 BPM: 44 hours, beyond the day the library
    measures, so its length is unknown (and a survey must not render it)."""
    header = (b"Extended Module: " + b"endless".ljust(20, b"\0") + b"\x1a" + b"survey test".ljust(20, b"\0")
              + struct.pack("<HIHHHHHHHH", 0x0104, 276, 256, 0, 1, 1, 0, 1, 31, 32) + bytes(256))
    return header + struct.pack("<IBHH", 9, 0, 256, 0)


def odd_files(folder):
    """Files an archive holds besides good modules: text, nothing, a module
    cut short, one whose header is cut, a link to a folder (not followed),
    a song too long to measure, a name that is not UTF-8."""
    folder = pathlib.Path(folder)
    (folder / "notes").mkdir()
    (folder / "notes" / "readme.txt").write_text("not a module\n")
    (folder / "empty.xm").write_bytes(b"")
    whole = (TESTDATA / "modules" / "vor__mph.xm").read_bytes()
    (folder / "cut.xm").write_bytes(whole[: len(whole) // 3])
    (folder / "header-cut.xm").write_bytes(whole[:70])
    os.symlink(TESTDATA / "modules", folder / "link-to-modules")
    (folder / "endless.xm").write_bytes(endless_xm())
    shutil.copy(TESTDATA / "modules" / "njam-data__dali.xm", os.fsdecode(bytes(folder) + b"/dal\xed.xm"))


@unittest.skipUnless(XM_INFO and XM_RENDER, "MG_XM_INFO and MG_XM_RENDER are needed")
class LocalClusterTest(unittest.TestCase):
    """One survey of everything, shared by the tests that read it."""

    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        root = pathlib.Path(cls.tmp.name)
        cls.odd = root / "odd"
        cls.odd.mkdir()
        odd_files(cls.odd)
        cls.folders = [str(TESTDATA), str(cls.odd)] + ([BUILT] if BUILT else [])
        cls.out = root / "survey.jsonl"
        survey.run(cls.folders, str(cls.out), workers=2, render=True)
        cls.records = by_path(read_records(cls.out))

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def test_every_file_once_and_links_to_folders_not_followed(self):
        expected = set(survey.module_paths(self.folders, set()))
        self.assertEqual(set(self.records), expected)
        self.assertFalse(any("link-to-modules" in p for p in self.records))
        if BUILT:
            formats = {r.get("format") for r in self.records.values()}
            self.assertTrue({"xm", "mod", "s3m"} <= formats, formats)

    def test_figures_equal_xm_info(self):
        for path, record in self.records.items():
            with self.subTest(path=path):
                info, warning = xm_info(path)
                if "error" in info:
                    self.assertEqual(record["refused"]["reason"], info["error"])
                    continue
                self.assertNotIn("refused", record)
                for key in ("format", "format_name", "title", "tracker", "channels", "duration_seconds"):
                    self.assertEqual(record[key], info[key], key)
                self.assertEqual(record["warning"], warning)

    def test_refusals_and_warnings_of_odd_files(self):
        r = self.records
        self.assertEqual(r[str(self.odd / "notes" / "readme.txt")]["refused"]["name"], "not-module")
        self.assertEqual(r[str(self.odd / "empty.xm")]["refused"]["name"], "not-module")
        self.assertEqual(r[str(self.odd / "header-cut.xm")]["refused"]["name"], "truncated")
        cut = r[str(self.odd / "cut.xm")]
        self.assertEqual(cut["warnings"], ["truncated"])
        self.assertTrue(cut["warning"])
        self.assertEqual(r[str(TESTDATA / "README.md")]["refused"]["code"], 1)
        endless = r[str(self.odd / "endless.xm")]
        self.assertEqual((endless["title"], endless["duration_seconds"], endless["peak"]), ("endless", None, None))
        latin = os.fsdecode(bytes(self.odd) + b"/dal\xed.xm")
        self.assertEqual(r[latin]["title"], "dali4")
        self.assertIn(latin, survey.done_paths(str(self.out)))

    def test_levels_equal_xm_render_and_sox(self):
        have_sox = shutil.which("sox") is not None
        for name in ("vor__mph.xm", "njam-data__dali.xm", "ballz-data__finalman-quickie.xm"):
            path = TESTDATA / "modules" / name
            record = self.records[str(path)]
            with self.subTest(module=name), tempfile.TemporaryDirectory() as tmp:
                wav = os.path.join(tmp, "out.wav")
                run = subprocess.run([XM_RENDER, str(path), wav], capture_output=True, text=True, check=True)
                peak = int(re.search(r"peak (\d+)", run.stderr).group(1))
                self.assertEqual(record["peak"], peak)
                if have_sox:
                    stats = subprocess.run(["sox", wav, "-n", "stats"], capture_output=True, text=True).stderr
                    rms = float(re.search(r"^RMS lev dB\s+(-?[\d.]+)", stats, re.M).group(1))
                    self.assertAlmostEqual(record["rms_dbfs"], rms, delta=0.011)


@unittest.skipUnless(XM_INFO, "MG_XM_INFO is needed")
class ResumeTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.root = pathlib.Path(self.tmp.name)
        self.folder = self.root / "archive"
        shutil.copytree(TESTDATA / "modules", self.folder / "modules")
        (self.folder / "notes.txt").write_text("hello\n")
        self.out = self.root / "out.jsonl"

    def tearDown(self):
        self.tmp.cleanup()

    def test_stopped_survey_resumes_without_redoing(self):
        survey.run([str(self.folder)], str(self.out), workers=2)
        whole = read_records(self.out)
        self.assertEqual(len(whole), 7)
        # Stopped after three records, inside the fourth; the first one is
        # marked to show it is kept, not done again.
        kept = [dict(whole[0], kept=True)] + whole[1:3]
        cut = json.dumps(whole[3])
        with open(self.out, "w", encoding="utf-8") as f:
            f.write("".join(json.dumps(r) + "\n" for r in kept) + cut[: len(cut) // 2])
        written = survey.run([str(self.folder)], str(self.out), workers=2)
        self.assertEqual(written, 4)
        resumed = by_path(read_records(self.out))
        self.assertEqual(set(resumed), {r["path"] for r in whole})
        self.assertTrue(resumed[whole[0]["path"]].get("kept"))
        for r in whole[1:]:
            self.assertEqual(resumed[r["path"]], r)
        # Nothing left: nothing written, no cluster started.
        self.assertEqual(survey.run([str(self.folder)], str(self.out), workers=2), 0)

    def test_whole_last_record_without_newline_is_redone(self):
        self.out.write_text(json.dumps({"path": str(self.folder / "notes.txt"), "refused": {}}))
        self.assertEqual(survey.done_paths(str(self.out)), set())
        self.assertEqual(self.out.read_text(), "")

    def test_other_bad_lines_stop_the_survey_and_keep_out(self):
        good = json.dumps({"path": "/x"}) + "\n"
        for name, text in (("not json", good + "garbage\n" + good),
                           ("no path", json.dumps({"file": "/x"}) + "\n" + good),
                           ("path not text", json.dumps({"path": 3}) + "\n" + good)):
            with self.subTest(name):
                self.out.write_text(text)
                run = subprocess.run([PYTHON, "-m", "molten_glass_music.survey", str(self.folder),
                                      "-o", str(self.out), "--workers", "1"],
                                     cwd=PACKAGE_ROOT, capture_output=True, text=True)
                self.assertEqual(run.returncode, 1, run.stderr)
                self.assertIn("not a survey record", run.stderr)
                self.assertEqual(self.out.read_text(), text)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


@unittest.skipUnless(shutil.which("dask") and XM_INFO, "the dask command and MG_XM_INFO are needed")
class SchedulerTest(unittest.TestCase):
    """A cluster as on many machines: `dask scheduler`, two `dask worker`s
    that find the package and the library, and the command line's --scheduler."""

    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.processes = []
        self.address = f"tcp://127.0.0.1:{free_port()}"
        port = self.address.rsplit(":", 1)[1]
        self.start(["dask", "scheduler", "--host", "127.0.0.1", "--port", port, "--no-dashboard"])

    def tearDown(self):
        for p in self.processes:
            p.terminate()
        for p in self.processes:
            try:
                p.wait(timeout=20)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait()
        self.tmp.cleanup()

    def start(self, command, **env):
        environment = dict(os.environ, PYTHONPATH=str(PACKAGE_ROOT), **env)
        self.processes.append(subprocess.Popen(command, env=environment, cwd=self.tmp.name,
                                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))

    def workers(self, n, **env):
        for _ in range(n):
            self.start(["dask", "worker", self.address, "--nworkers", "1", "--nthreads", "1",
                        "--no-dashboard"], **env)
        from distributed import Client
        with Client(self.address, timeout=60) as client:
            client.wait_for_workers(n, timeout=60)

    def survey(self, *options):
        out = os.path.join(self.tmp.name, "out.jsonl")
        run = subprocess.run([PYTHON, "-m", "molten_glass_music.survey", str(TESTDATA / "modules"),
                              "--scheduler", self.address, "-o", out, *options],
                             cwd=PACKAGE_ROOT, capture_output=True, text=True, timeout=300)
        return run, out

    def test_two_workers_of_a_scheduler(self):
        self.workers(2)
        run, out = self.survey("--render")
        self.assertEqual(run.returncode, 0, run.stderr)
        records = by_path(read_records(out))
        self.assertEqual(len(records), 6)
        for path, record in records.items():
            info, _ = xm_info(path)
            self.assertEqual((record["title"], record["duration_seconds"]), (info["title"], info["duration_seconds"]))
            self.assertGreater(record["peak"], 0)

    def test_a_scheduler_without_workers_is_said(self):
        run, out = self.survey()
        self.assertEqual(run.returncode, 1)
        self.assertIn("has no workers", run.stderr)

    def test_a_worker_without_the_library_stops_it_before_any_record(self):
        self.workers(1, MOLTEN_GLASS_MUSIC_LIBRARY="/nonexistent/libmolten-glass-music.so.1")
        run, out = self.survey()
        self.assertEqual(run.returncode, 1)
        self.assertIn("cannot load the library", run.stderr)
        self.assertFalse(os.path.exists(out) and os.path.getsize(out))


class InterruptTest(unittest.TestCase):
    """Ctrl+C on a terminal reaches the survey and its local workers: it
    stops after whole records, says how to go on, and the next run
    completes the survey."""

    def test_ctrl_c_then_resume(self):
        import pty
        import select
        import time
        with tempfile.TemporaryDirectory() as tmp:
            archive = pathlib.Path(tmp, "archive")
            archive.mkdir()
            song = TESTDATA / "modules" / "heroes-sound-tracks__heroes01.xm"
            for i in range(200):
                os.link(song, archive / f"{i:03}.xm") if os.stat(song).st_dev == os.stat(tmp).st_dev \
                    else shutil.copy(song, archive / f"{i:03}.xm")
            out = pathlib.Path(tmp, "out.jsonl")
            command = [PYTHON, "-m", "molten_glass_music.survey", str(archive), "--workers", "2",
                       "--render", "-o", str(out)]
            pid, fd = pty.fork()
            if pid == 0:
                os.chdir(PACKAGE_ROOT)
                os.execv(PYTHON, command)
            shown = b""
            deadline = time.monotonic() + 120
            while not (out.exists() and out.stat().st_size) and time.monotonic() < deadline:
                if select.select([fd], [], [], 0.01)[0]:
                    shown += os.read(fd, 65536)
            os.write(fd, b"\x03")
            while True:
                try:
                    if not select.select([fd], [], [], 60)[0]:
                        break
                    data = os.read(fd, 65536)
                except OSError:
                    break
                if not data:
                    break
                shown += data
            _, status = os.waitpid(pid, 0)
            os.close(fd)
            text = shown.decode(errors="replace")
            self.assertEqual(os.waitstatus_to_exitcode(status), 130, text)
            self.assertIn("run it again to resume", text)
            self.assertNotIn("Traceback", text)
            self.assertIn("/200 files", text)  # the bar, on a terminal
            stopped = read_records(out)  # whole lines only
            self.assertLess(len(stopped), 200)
            run = subprocess.run(command, cwd=PACKAGE_ROOT, capture_output=True, text=True)
            self.assertEqual(run.returncode, 0, run.stderr)
            self.assertNotIn("files", run.stderr.replace("files surveyed", ""))  # no bar off a terminal
            records = by_path(read_records(out))
            self.assertEqual(len(records), 200)
            self.assertEqual(len({(r["duration_seconds"], r["peak"], r["rms_dbfs"]) for r in records.values()}), 1)


class CommandLineTest(unittest.TestCase):
    def test_usage_errors(self):
        for args in ([], ["x"], ["x", "-o", "o", "--workers", "0"],
                     ["x", "-o", "o", "--scheduler", "tcp://h:1", "--workers", "2"]):
            with self.subTest(args=args):
                run = subprocess.run([PYTHON, "-m", "molten_glass_music.survey", *args],
                                     cwd=PACKAGE_ROOT, capture_output=True, text=True)
                self.assertEqual(run.returncode, 2, run.stderr)

    def test_missing_folder(self):
        with tempfile.TemporaryDirectory() as tmp:
            run = subprocess.run([PYTHON, "-m", "molten_glass_music.survey", os.path.join(tmp, "none"),
                                  "-o", os.path.join(tmp, "o.jsonl")],
                                 cwd=PACKAGE_ROOT, capture_output=True, text=True)
            self.assertEqual(run.returncode, 1)
            self.assertIn("no such folder", run.stderr)


if __name__ == "__main__":
    try:
        import distributed  # noqa: F401
    except ImportError:
        print("no Dask distributed (python3-distributed): the survey is not tested", file=sys.stderr)
        sys.exit(77)
    unittest.main()
