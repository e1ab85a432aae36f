#!/usr/bin/env python3
"""xm-play as a user meets it, with SDL's disk audio driver for a sound card:

- several files play in one run, in order, each once, and a refused one is
  named and skipped; --once is still accepted; --loop plays on, showing the
  song's time (not the time since the start) after the song wraps round;
- what it plays is xm-render's sound, byte for byte (with --solo);
- --seek S starts there; no line about order 0 after the song's end; a
  module through a pipe plays, a folder is refused;
- --pattern prints every row heard, in order, in tracker notation;
- on a terminal (a pseudo-terminal here): the number keys mute and solo
  channels (s then a digit, however long after), the arrows seek by time
  and step orders (the time shown is the song's), n and p go to the next and previous file, the status line keeps
  the time at 40 columns, and Ctrl-C ends it with status 130; the line shows
  pattern, speed, BPM and the channels, h and ? show the keys, space pauses
  with the meters stopped, and each song starts with a summary of it; a
  reader of its log that stops early ends it quietly, the terminal restored.

usage: xm_play_test.py XM_PLAY XM_RENDER WALK.xm VOR.xm
(walk: 30.72 s, untitled, 4 orders of 7.68 s, 8 channels; vor: "VoR Theme")
"""

import fcntl
import os
import pty
import re
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import time
import wave

play, render, walk, vor = sys.argv[1:5]
failures = []


def check(condition, what):
    print(("ok: " if condition else "FAIL: ") + what, flush=True)
    if not condition:
        failures.append(what)
    return condition


work = tempfile.mkdtemp(prefix="xm-play-test-")
os.chdir(work)
shutil.copy(walk, "a.xm")
shutil.copy(walk, "b.xm")
shutil.copy(vor, "vor.xm")
with open("notes.txt", "w") as f:
    f.write("not a module\n" * 40)
env = dict(os.environ, SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=os.path.join(work, "out.raw"))


def run(args, timeout=30, terminate_after=None):
    """Runs xm-play with plain output; (exit code, stdout, stderr, seconds)."""
    started = time.monotonic()
    p = subprocess.Popen([play] + args, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                         stderr=subprocess.PIPE, text=True, env=env)
    try:
        out, err = p.communicate(timeout=terminate_after or timeout)
    except subprocess.TimeoutExpired:
        if terminate_after is None:
            p.kill()
        else:
            p.send_signal(signal.SIGTERM)
        out, err = p.communicate(timeout=10)
    return p.returncode, out, err, time.monotonic() - started


# --- plain output: playlist, once, loop, seek ---
code, out, err, seconds = run(["--seek", "28.5", "a.xm", "notes.txt", "b.xm"])
lines = out.splitlines()
check(code == 1, "a playlist with a refused file plays the rest and ends by itself, status 1 (%s)" % code)
check("notes.txt" in err and "rejected" in err, "... naming the refused file and why (%r)" % err.strip()[-200:])
summary = ": (XM, MilkyTracker), 8 channels, 3 patterns, 3 instruments, 0:30.7"
check(lines[:3] == ["a.xm", "a.xm" + summary, "a.xm: order 3/4 at 0:28.5 of 0:30.7"] and
      lines[-3:] == ["b.xm", "b.xm" + summary, "b.xm: order 3/4 at 0:28.5 of 0:30.7"],
      "... each file in order from --seek's time, after a summary of it: %r" % lines)
check(not re.search(r"INFO|WARNING|CRITICAL|Writing to file|disk i/o", err),
      "... and SDL's own lines stay off stderr: %r" % err[-200:])
check(not any("order 0/" in line for line in lines), "... and no line about order 0 after the end")
raw = os.path.getsize("out.raw") if os.path.exists("out.raw") else 0
check(seconds > 4 and raw >= 2 * 2.2 * 192000,
      "... both played to their ends (%.1f s, %.2f s of sound)" % (seconds, raw / 192000))

with open("a.xm", "rb") as f:
    image = f.read()
p = subprocess.run([play, "--seek", "29.5", "/dev/stdin", "."], input=image, capture_output=True, env=env,
                   timeout=30)
check(p.returncode == 1 and b"order 3/4 at 0:29.5 of 0:30.7" in p.stdout and b"xm-play: .: Is a directory" in p.stderr,
      "a module through a pipe plays, a folder is refused with why (%s, %r)" % (p.returncode, p.stderr[-80:]))

code, out, err, seconds = run(["--start-order", "3", "--solo", "1", "a.xm"])
subprocess.run([render, "a.xm", "r.wav", "--start-order", "3", "--solo", "1", "-q"], check=True)
with wave.open("r.wav", "rb") as w:
    rendered = w.readframes(w.getnframes())
with open("out.raw", "rb") as f:
    heard = f.read()
check(code == 0 and len(rendered) > 1000000 and heard[:len(rendered)] == rendered and not any(heard[len(rendered):]),
      "it plays xm-render's bytes (--start-order 3 --solo 1), then silence (%d, %d bytes)" % (len(heard), len(rendered)))

code, out, err, seconds = run(["--once", "--seek", "29", "a.xm"])
check(code == 0 and out.splitlines() == ["a.xm" + summary, "a.xm: order 3/4 at 0:29.0 of 0:30.7"],
      "--once is accepted and one file ends by itself (%s, %.1f s): %r" % (code, seconds, out))
check(run(["--seek", "31", "a.xm"])[0] == 2, "--seek beyond the one song's end is a usage error")

code, out, err, seconds = run(["--loop", "--seek", "29.5", "a.xm"], terminate_after=4)
lines = out.splitlines()
check(code == 143, "--loop plays on past the end (stopped by SIGTERM: status %s)" % code)
check(len(lines) >= 3 and re.fullmatch(r"a\.xm: order 0/4 at 0:0[0-2]\.\d of 0:30\.7", lines[2]) is not None,
      "... showing the song's time after it wraps round: %r" % lines)

code, out, err, seconds = run(["--pattern", "--seek", "29", "a.xm"])
cell = r"(?:[A-G][-#][0-7]|===|\.\.\.) (?:[0-9A-F]{2}|\.\.) (?:[0-9A-F]{2}|[-+DUSVPLRM][0-9A-F]|\.\.) " \
       r"(?:[0-9A-Z][0-9A-F]{2}|\.\.\.)"
rows = []
for line in out.splitlines():
    m = re.fullmatch(r"\s*3 (\d\d)\|((?:%s\|){8})" % cell, line)
    if line != "a.xm" + summary:
        rows.append(int(m.group(1)) if m else line)
check(code == 0 and rows and all(isinstance(r, int) for r in rows),
      "--pattern prints rows of 8 cells in tracker notation (order 3): %r" % rows[:3])
check(bool(rows) and isinstance(rows[0], int) and rows == list(range(rows[0], 64)) and rows[0] <= 50,
      "... every row from where it started to the last, once each (%s)" % (rows[:1] + rows[-1:]))
check(re.search(r"\|[A-G][-#][0-7] [0-9A-F]{2} ", out) is not None, "... with notes and instruments in it")


# Keys from a terminal, the log into a pipe whose reader stops after a line:
# ended by SIGPIPE, silently, with the terminal as it was (it stayed in key
# mode, no echo).
master, slave = os.openpty()
before = termios.tcgetattr(slave)
p = subprocess.Popen([play, "--seek", "6.5", "a.xm"], stdin=slave, stdout=subprocess.PIPE,
                     stderr=subprocess.PIPE, env=env)
first = p.stdout.readline()
p.stdout.close()
try:
    code = p.wait(timeout=20)
except subprocess.TimeoutExpired:
    p.kill()
    code = "hung"
err = p.stderr.read()
after = termios.tcgetattr(slave)
check(first.startswith(b"a.xm: (XM") and code == -signal.SIGPIPE and err == b"",
      "a reader that stops early ends it by SIGPIPE, saying nothing (%s, %r)" % (code, err[-100:]))
check(after[3] == before[3], "... and the terminal is as it was (lflag %o, was %o)" % (after[3], before[3]))
os.close(master)
os.close(slave)


# --- on a terminal ---
class Terminal:
    def __init__(self, args, columns):
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.execve(play, [play] + args, env)
        self.resize(columns)
        self.text = ""

    def resize(self, columns):
        fcntl.ioctl(self.fd, termios.TIOCSWINSZ, struct.pack("HHHH", 24, columns, 0, 0))

    def read(self, seconds):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            ready, _, _ = select.select([self.fd], [], [], 0.05)
            if ready:
                try:
                    self.text += os.read(self.fd, 65536).decode("latin-1")
                except OSError:
                    return

    def status(self, seconds=0.4):
        """The status line as it stands after `seconds` more."""
        self.read(seconds)
        return self.text.rsplit("\r\x1b[2K", 1)[-1]

    def key(self, keys, wait=0.4):
        os.write(self.fd, keys.encode())
        return self.status(wait)

    def finish(self, timeout=10):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            pid, code = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                return os.waitstatus_to_exitcode(code)
            self.read(0.1)
        os.kill(self.pid, signal.SIGKILL)
        return "hung"


def meter(line):
    m = re.search(r"\[(.{8})\]$", line)
    return m.group(1) if m else None


def song_time(line):
    m = re.search(r"(\d+):(\d\d)\.(\d) / ", line)
    return int(m.group(1)) * 60 + int(m.group(2)) + int(m.group(3)) / 10 if m else None


t = Terminal(["a.xm", "vor.xm"], 100)
first = t.status(1.0)
check(first.startswith("1/2 a.xm  0:0") and "/ 0:30.7" in first and meter(first) is not None,
      "a terminal shows file, time and length, a meter of 8 channels: %r" % first)
check(re.search(r"  ord 0/4 pat 0 row +\d+  spd \d+ bpm \d+  vol 25  8 ch \[", first) is not None,
      "... order, pattern, row, speed, BPM, volume and the channels: %r" % first)
check(len(first) <= 99, "... within 100 columns (%d)" % len(first))
check("a.xm" + summary in t.text, "... after a summary of the module")
t.text = ""
t.key("h", 0.4)
check("keys:" in t.text and "  q            quit" in t.text and "solo that channel" in t.text,
      "h shows the keys: %r" % t.text[:300])
t.text = ""
t.key("?", 0.4)
check("keys:" in t.text, "... and so does ?")
line = t.key(" ", 0.6)
paused_at = song_time(line)
check("paused" in line and meter(line) is not None and meter(line).strip() == "",
      "space pauses, said plainly, with the meters stopped: %r" % line)
line = t.status(0.6)
check(song_time(line) == paused_at, "... and the time stands still (%s, %s)" % (paused_at, song_time(line)))
line = t.key(" ", 0.6)
check("paused" not in line and song_time(line) is not None and song_time(line) > paused_at,
      "space again goes on: %r" % line)
line = t.key("1")
check(meter(line) is not None and meter(line)[0] == "m" and "m" not in meter(line)[1:],
      "key 1 mutes channel 1: %r" % meter(line))
line = t.key("3")
check(meter(line) is not None and [c == "m" for c in meter(line)] == [True, False, True] + [False] * 5,
      "key 3 mutes channel 3 too: %r" % meter(line))
line = t.key("!")
check(meter(line) is not None and "m" not in meter(line), "! brings every channel back: %r" % meter(line))
line = t.key("s2")
check(meter(line) is not None and [c == "m" for c in meter(line)] == [True, False] + [True] * 6,
      "s 2 solos channel 2: %r" % meter(line))
line = t.key("s2")
check(meter(line) is not None and "m" not in meter(line), "s 2 again: all channels heard: %r" % meter(line))
line = t.key("s")
check("solo?" in line, "s waits for a digit: %r" % line)
line = t.key("3")
check(meter(line) is not None and [c == "m" for c in meter(line)] == [True, True, False] + [True] * 5,
      "a digit typed a while after s still solos: %r" % meter(line))
line = t.key("!")
check(meter(line) is not None and "m" not in meter(line), "! brings every channel back: %r" % meter(line))
before = song_time(t.status(0.1))
after = song_time(t.key("\x1b[C", 0.3))
check(before is not None and after is not None and 4.5 <= after - before <= 5.8,
      "the right arrow seeks 5 s ahead (%s -> %s)" % (before, after))
back = song_time(t.key("\x1b[D", 0.3))
check(back is not None and -5.5 <= back - after <= -4.2, "the left arrow 5 s back (%s -> %s)" % (after, back))
line = t.key("\x1b[A", 0.3)
order = re.search(r"ord (\d)/4", line)
check(order is not None and order.group(1) == "1" and 7.6 <= song_time(line) <= 8.5,
      "the up arrow goes to the next order, at the song's time of it: %r" % line)
line = t.key("n", 1.0)
check(line.startswith("2/2 VoR Theme  0:0") and "/ 1:37.9" in line, "n plays the next file: %r" % line)
check('vor.xm: "VoR Theme" (XM' in t.text, "... with its summary")
line = t.key("p", 1.0)
check(line.startswith("1/2 a.xm  0:0"), "p the previous one, from its start: %r" % line)
t.resize(40)
line = t.status(0.5)
check(len(line) <= 39 and re.search(r"\d:\d\d\.\d / 0:30\.7", line) is not None,
      "at 40 columns the status line keeps the time: %r" % line)
os.write(t.fd, b"\x03")
check(t.finish() == 130, "Ctrl-C ends it with status 130")

shutil.rmtree(work, ignore_errors=True)
sys.exit(1 if failures else 0)
