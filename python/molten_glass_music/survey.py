"""An archive survey: every file under some folders through the library, on a Dask cluster.

    python3 -m molten_glass_music.survey DIR... [--scheduler ADDRESS] [--workers N]
                                         [--render] -o OUT.jsonl

One JSON line per file: its path, format, title, channels, duration and
warnings, or the library's refusal (code and reason); with --render also the
peak and RMS level of the whole song rendered at 48000 Hz. Without
--scheduler a local cluster of N worker processes does the work; with it,
the workers of that scheduler (`dask scheduler`, then `dask worker ADDRESS`
on each machine), which must see the files at the same paths and find the
library as this package does. A survey that was stopped resumes: the paths
already in OUT are skipped and a cut last line is redone.
"""
import argparse
import json
import logging
import math
import os
import signal
import sys
import threading
import time
import warnings
from typing import Any, Dict, Iterable, Iterator, List, Optional, Set, TextIO

from . import ModuleError, Song, _library

RENDER_RATE = 48000
_RENDER_BLOCK = 1 << 16

# mgm_error codes as the records name them.
_REFUSAL_NAMES = {1: "not-module", 2: "truncated", 3: "beyond-limits", 4: "out-of-memory",
                  5: "cannot-read", 6: "bad-argument"}
_CANNOT_READ = 5
# mgm_info.warnings bits as the records name them.
_WARNING_NAMES = ((1, "truncated"), (2, "id-text"), (4, "clamped"), (8, "silent-instruments"))


class SurveyError(Exception):
    """What stops a survey before it starts (a bad OUT, a worker without the library)."""


# On the workers

def survey_file(path: str, render: bool = False) -> Dict[str, Any]:
    """The record of one file: what the library makes of it."""
    record: Dict[str, Any] = {"path": path}
    try:
        with warnings.catch_warnings():
            # The record carries the warning; the worker's log need not.
            warnings.simplefilter("ignore")
            song = Song(path, sample_rate=RENDER_RATE)
    except ModuleError as e:
        record["refused"] = _refusal(e.code, e.message)
        return record
    except OSError as e:
        record["refused"] = _refusal(_CANNOT_READ, e.strerror or str(e))
        return record
    with song:
        info = song.info
        endless = info["duration_seconds"] < 0
        record.update({
            "format": info["format"],
            "format_name": info["format_name"],
            "title": info["title"],
            "tracker": info["tracker"],
            "channels": info["channels"],
            # None: the song does not end within a day of music.
            "duration_seconds": None if endless else info["duration_seconds"],
            "warnings": [name for bit, name in _WARNING_NAMES if info["warnings"] & bit],
            "warning": info["warning"],
        })
        if render:
            record.update(_levels(song) if not endless else {"peak": None, "peak_dbfs": None,
                                                              "rms_dbfs": None})
    return record


def _refusal(code: int, reason: str) -> Dict[str, Any]:
    return {"code": code, "name": _REFUSAL_NAMES.get(code, "unknown"), "reason": reason}


def _levels(song: Song) -> Dict[str, Any]:
    """Peak (16-bit magnitude) and RMS of every sample of both sides, in
    dB of full scale (32768); None in dB for silence. The buffers are kept
    from block to block: a Dask worker hands freed memory back at once, so
    fresh arrays would cost page faults on every block."""
    import numpy as np  # the package needs it anyway; only rendering uses it here
    block = np.empty((_RENDER_BLOCK, 2), np.int16)
    squares_of_block = np.empty((_RENDER_BLOCK, 2), np.int64)
    peak = 0
    squares = 0  # exact: at most 2^31 per sample
    samples = 0
    while True:
        n = song.render_into(block)
        if n == 0:
            break
        part = block[:n]
        peak = max(peak, int(part.max()), -int(part.min()))
        np.square(part, out=squares_of_block[:n], dtype=np.int64)
        squares += int(squares_of_block[:n].sum())
        samples += 2 * n
        if n < _RENDER_BLOCK:
            break
    rms = math.sqrt(squares / samples) if samples else 0.0

    def dbfs(v: float) -> Optional[float]:
        return round(20 * math.log10(v / 32768), 2) + 0.0 if v > 0 else None
    return {"peak": peak, "peak_dbfs": dbfs(peak), "rms_dbfs": dbfs(rms)}


def worker_library() -> str:
    """Where a worker finds the library (raises LibraryNotFoundError if it does not)."""
    return _library.loaded_path()


# On the client

def module_paths(folders: Iterable[str], skip: Set[str]) -> List[str]:
    """Every regular file under the folders (a folder's links to folders
    are not followed), absolute, sorted, once, those in `skip` left out."""
    found: Set[str] = set()
    for folder in folders:
        top = os.path.abspath(folder)
        if os.path.isfile(top):
            found.add(top)
            continue
        if not os.path.isdir(top):
            raise SurveyError(f"{folder}: no such folder")
        for where, dirs, files in os.walk(top):
            dirs.sort()
            for name in files:
                path = os.path.join(where, name)
                if os.path.isfile(path):
                    found.add(path)
    return sorted(found - skip)


def done_paths(out: str) -> Set[str]:
    """The paths OUT already holds. A last line cut short (the survey was
    stopped while writing it) is removed, so that file is done again; any
    other line that is not a record stops the survey, OUT untouched."""
    done: Set[str] = set()
    if not os.path.exists(out):
        return done
    with open(out, "rb") as f:
        data = f.read()
    good_end = 0
    lines = data.split(b"\n")
    for number, line in enumerate(lines, 1):
        last = number == len(lines)
        if not line.strip():
            if not last:
                good_end += len(line) + 1
            continue
        try:
            record = json.loads(line)
            path = record["path"]
            if not isinstance(path, str):
                raise TypeError("path")
        except (ValueError, KeyError, TypeError):
            if last:
                break
            raise SurveyError(f"{out}: line {number} is not a survey record; "
                              "not resuming into it") from None
        if last:
            # A whole record whose newline was not written yet.
            break
        done.add(path)
        good_end += len(line) + 1
    if good_end < len(data):
        with open(out, "r+b") as f:
            f.truncate(good_end)
    return done


class Progress:
    """A one-line bar on standard error, when that is a terminal."""

    def __init__(self, total: int, stream: TextIO = sys.stderr) -> None:
        self.total = total
        self.done = 0
        self.stream = stream
        self.shown = stream.isatty()
        self.last = 0.0

    def step(self) -> None:
        self.done += 1
        now = time.monotonic()
        if self.shown and (now - self.last > 0.1 or self.done == self.total):
            self.last = now
            width = 30
            filled = width * self.done // max(self.total, 1)
            self.stream.write(f"\r[{'#' * filled}{'.' * (width - filled)}] {self.done}/{self.total} files")
            self.stream.flush()

    def close(self) -> None:
        if self.shown and self.total:
            self.stream.write("\n")
            self.stream.flush()


def _results(client: Any, paths: List[str], render: bool, in_flight: int) -> Iterator[Dict[str, Any]]:
    """The records, as the workers finish them, with at most `in_flight`
    files handed out at once (a big archive is not all sent ahead)."""
    from distributed import as_completed
    from distributed.scheduler import KilledWorker
    pending = iter(paths)
    futures = {}

    def submit(path: str) -> Any:
        future = client.submit(survey_file, path, render, pure=False)
        futures[future.key] = path
        return future
    first = [submit(p) for _, p in zip(range(in_flight), pending)]
    queue = as_completed(first)
    for future in queue:
        path = futures.pop(future.key)
        try:
            record = future.result()
        except KilledWorker:
            # The file killed every worker it was given to: it is recorded, the survey goes on.
            record = {"path": path, "failed": "the workers running it died"}
        except Exception as e:  # anything else a worker raised stops the survey, naming the file
            raise SurveyError(f"{path}: the worker failed: {e!r}") from e
        future.release()
        yield record
        following = next(pending, None)
        if following is not None:
            queue.add(submit(following))


def run(folders: List[str], out: str, scheduler: Optional[str] = None, workers: Optional[int] = None,
        render: bool = False, progress_stream: TextIO = sys.stderr) -> int:
    """Surveys the folders into OUT; returns how many records were written."""
    from distributed import Client, LocalCluster
    done = done_paths(out)
    skip = done | {os.path.abspath(out)}
    paths = module_paths(folders, skip)
    if not paths:
        return 0
    cluster = client = bar = None
    written = 0
    try:
        if scheduler:
            try:
                client = Client(scheduler, timeout=30)
            except OSError as e:
                raise SurveyError(f"cannot reach the scheduler {scheduler}: {e}") from None
        else:
            n = workers or os.cpu_count() or 1
            # The workers start ignoring Ctrl+C (a terminal sends it to them
            # all): the survey stops them itself, after its last whole
            # record. While they start (well under a second) it is ignored here too.
            main_thread = threading.current_thread() is threading.main_thread()
            handler = signal.signal(signal.SIGINT, signal.SIG_IGN) if main_thread else None
            try:
                cluster = LocalCluster(n_workers=n, threads_per_worker=1, processes=True,
                                       dashboard_address=None, silence_logs=logging.CRITICAL)
            finally:
                if main_thread:
                    signal.signal(signal.SIGINT, handler)
            client = Client(cluster)
        where = client.run(_probe_library)
        if not where:
            raise SurveyError(f"the scheduler {scheduler} has no workers (start `dask worker {scheduler}`)")
        missing = {w: r for w, r in where.items() if r.startswith("!")}
        if missing:
            worker, reason = next(iter(missing.items()))
            raise SurveyError(f"{len(missing)} of {len(where)} workers cannot load the library "
                              f"(e.g. {worker}: {reason[1:]})")
        slots = max(1, len(where)) * 8
        bar = Progress(len(paths), progress_stream)
        stop = _StopRequest()
        with open(out, "a", encoding="utf-8") as f, stop:
            for record in _results(client, paths, render, slots):
                f.write(_json_line(record))
                f.flush()
                written += 1
                bar.step()
                if stop.requested:
                    raise KeyboardInterrupt
    finally:
        if bar is not None:
            bar.close()
        if client is not None:
            client.close()
        if cluster is not None:
            cluster.close()
    return written


class _StopRequest:
    """Ctrl+C while records come in: noted, and the survey stops after the
    record it is writing (raised at once inside Dask's waits, it could be
    taken for a failure of theirs). A second Ctrl+C stops it at once."""

    def __init__(self) -> None:
        self.requested = False
        self.previous: Any = None

    def _note(self, signum: int, frame: Any) -> None:
        if self.requested:
            raise KeyboardInterrupt
        self.requested = True

    def __enter__(self) -> "_StopRequest":
        # Signals reach the main thread only; elsewhere nothing changes.
        if threading.current_thread() is threading.main_thread():
            self.previous = signal.signal(signal.SIGINT, self._note)
        return self

    def __exit__(self, *exc: Any) -> None:
        if self.previous is not None:
            signal.signal(signal.SIGINT, self.previous)


def _json_line(record: Dict[str, Any]) -> str:
    """The record as one line of UTF-8 JSON; a path that is not UTF-8 (its
    undecodable bytes kept as Python keeps them) is written in \\u escapes,
    which read back to the same path."""
    line = json.dumps(record, ensure_ascii=False)
    try:
        line.encode("utf-8")
    except UnicodeEncodeError:
        line = json.dumps(record)
    return line + "\n"


def _probe_library() -> str:
    """The library's path on this worker, or "!" and why it cannot be loaded."""
    try:
        return worker_library()
    except Exception as e:  # a worker's every reason is reported, not raised
        return "!" + str(e)


def main(argv: Optional[List[str]] = None) -> int:
    parser = argparse.ArgumentParser(
        prog="python3 -m molten_glass_music.survey",
        description="Surveys every file under the folders through the Molten Glass library on a "
                    "Dask cluster: one JSON line per file in OUT (path, format, title, channels, "
                    "duration, warnings, or the refusal). A stopped survey resumes.")
    parser.add_argument("folders", nargs="+", metavar="DIR", help="folders (or files) to survey")
    parser.add_argument("-o", "--output", required=True, metavar="OUT.jsonl",
                        help="the records; paths already in it are skipped")
    parser.add_argument("--scheduler", metavar="ADDRESS",
                        help="a running Dask scheduler (tcp://HOST:8786); default: a local cluster")
    parser.add_argument("--workers", type=int, metavar="N",
                        help="worker processes of the local cluster (default: one per core)")
    parser.add_argument("--render", action="store_true",
                        help="also render each song at 48000 Hz for its peak and RMS level")
    args = parser.parse_args(argv)
    if args.workers is not None and args.workers < 1:
        parser.error(f"--workers must be 1 or more, not {args.workers}")
    if args.scheduler and args.workers is not None:
        parser.error("--workers is for the local cluster; a scheduler has its own workers")
    try:
        written = run(args.folders, args.output, args.scheduler, args.workers, args.render)
    except SurveyError as e:
        print(f"survey: {e}", file=sys.stderr)
        return 1
    except OSError as e:
        print(f"survey: {e.filename or args.output}: {e.strerror or e}", file=sys.stderr)
        return 1
    except KeyboardInterrupt:
        print(f"survey: stopped; run it again to resume into {args.output}", file=sys.stderr)
        return 130
    print(f"survey: {written} files surveyed into {args.output}", file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())
