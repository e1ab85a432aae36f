#!/usr/bin/env python3
"""Plays modules with xm-render and with the peers (xmp, openmpt123) and
compares what comes out.

  peer_compare.py --xm-render PATH --cache DIR MODULE.xm [MODULE.xm ...]
  peer_compare.py --xm-render PATH --cache DIR --manifest FOLDER/checks.txt

A module given by name gets the "peers" check. A manifest names one module
per line, relative to its folder, with its check:

  song-end-jump-back.xm   peers
  key-off-envelope.xm     left-follows-right

Checks:
  peers               our length within 0.2 s of at least one peer's, and our
                      loudness over time (RMS of 50 ms windows, both channels)
                      correlating at 0.98 or better with at least one peer's.
  pitch               the length as for "peers", and our pitch over time (one
                      estimate per 20 ms window, a tick at 125 BPM, of the
                      sum of both channels) within 1.5 % of at least one
                      peer's in 90 % of the windows. For modules that sound
                      one note at a time.
  peers-pitch         "peers" and "pitch" both.
  peers-agreement     as "peers" for a real module the peers play differently
                      themselves: the loudness needs to correlate only as well
                      as the peers correlate with each other (less a margin of
                      0.03), when that is below 0.98.
  left-follows-right  for self-checking modules that play the same music on a
                      left and a right channel when the player is right: the
                      two channels' loudness over time differ by at most 10 %
                      of their level. The peers' results are shown beside ours.
  swing               for modules whose notes vary at random (volume and pan
                      swing), which no two players draw alike: the length as
                      for "peers"; after a first second of notes without
                      swing (the reference), each window's level (left plus
                      right, over the reference's) and balance (right over
                      left plus right) have a mean and spread within 0.05 of
                      at least one peer's, the level's and the balance's
                      each on its own.

The peers are black boxes: their rendering is cached by the module's bytes
and the peer's version. Exit status 0 when every module passes, 1 when one
fails, 77 (skipped) when a peer is not installed.
"""
import argparse
import array
import concurrent.futures
import hashlib
import json
import math
import operator
import os
import re
import shutil
import subprocess
import sys
import tempfile
import wave

RATE = 48000
WINDOW = RATE // 20  # 50 ms
LENGTH_TOLERANCE = 0.2  # seconds
MIN_CORRELATION = 0.98
MAX_CHANNEL_DIFFERENCE = 0.10
PITCH_WINDOW = RATE // 50  # 20 ms: one tick at 125 BPM
PITCH_TOLERANCE = 0.015  # a semitone is 6 %
MIN_PITCH_AGREEMENT = 0.90
AGREEMENT_MARGIN = 0.03
PEER_TIMEOUT = 600  # seconds per rendering
ANALYSIS_VERSION = 2  # bump when the cached figures change meaning
SKIP = 77
SWING_TOLERANCE = 0.05


def envelopes(path):
    """Length in seconds and RMS per 50 ms window of a 16-bit stereo WAV:
    (seconds, both, left, right)."""
    with wave.open(path, "rb") as w:
        if w.getsampwidth() != 2 or w.getnchannels() != 2:
            raise ValueError(f"{path}: not 16-bit stereo")
        frames = w.getnframes()
        data = array.array("h", w.readframes(frames))
    if sys.byteorder != "little":
        data.byteswap()
    both, left, right = [], [], []
    step = 2 * WINDOW
    for start in range(0, len(data) - step + 1, step):
        l = data[start:start + step:2]
        r = data[start + 1:start + step:2]
        sl = sum(map(operator.mul, l, l))
        sr = sum(map(operator.mul, r, r))
        both.append(math.sqrt((sl + sr) / step))
        left.append(math.sqrt(sl / WINDOW))
        right.append(math.sqrt(sr / WINDOW))
    return {"seconds": frames / RATE, "both": both, "left": left, "right": right,
            "pitch": pitches(data)}


def pitches(data):
    """Frequency in Hz per 20 ms window of the sum of both channels, from the
    rising zero crossings (interpolated between samples); 0 where a window
    has fewer than three."""
    mono = [data[i] + data[i + 1] for i in range(0, len(data) - 1, 2)]
    out = []
    for start in range(0, len(mono) - PITCH_WINDOW + 1, PITCH_WINDOW):
        crossings = []
        for i in range(start + 1, start + PITCH_WINDOW):
            a, b = mono[i - 1], mono[i]
            if a < 0 <= b:
                crossings.append(i - 1 + (-a) / (b - a))
        if len(crossings) < 3 or crossings[-1] <= crossings[0]:
            out.append(0.0)
        else:
            out.append((len(crossings) - 1) * RATE / (crossings[-1] - crossings[0]))
    return out


def pitch_agreement(ours, theirs):
    """The share of windows whose pitch is within PITCH_TOLERANCE (both
    silent counts as agreeing)."""
    n = min(len(ours), len(theirs))
    if n == 0:
        return 0.0
    same = 0
    for a, b in zip(ours[:n], theirs[:n]):
        if a == 0.0 or b == 0.0:
            same += a == b
        elif abs(a - b) <= PITCH_TOLERANCE * b:
            same += 1
    return same / n


def correlation(a, b):
    """Pearson correlation over the common start of two series. Two flat
    series (no variation to correlate) count as 1 when equally flat."""
    n = min(len(a), len(b))
    if n == 0:
        return 0.0
    a, b = a[:n], b[:n]
    ma, mb = sum(a) / n, sum(b) / n
    va = sum((x - ma) ** 2 for x in a)
    vb = sum((y - mb) ** 2 for y in b)
    flat_a = va <= 1e-9 * max(ma * ma * n, 1.0)
    flat_b = vb <= 1e-9 * max(mb * mb * n, 1.0)
    if flat_a or flat_b:
        return 1.0 if flat_a and flat_b else 0.0
    cov = sum((x - ma) * (y - mb) for x, y in zip(a, b))
    return cov / math.sqrt(va * vb)


def channel_difference(left, right):
    """How far the left channel's loudness strays from the right's: RMS of
    the difference over RMS of the level (0 when equal)."""
    n = min(len(left), len(right))
    diff = sum((left[i] - right[i]) ** 2 for i in range(n))
    level = sum((left[i] ** 2 + right[i] ** 2) / 2 for i in range(n))
    if level == 0:
        return 0.0
    return math.sqrt(diff / level)


def run(command, timeout=PEER_TIMEOUT):
    result = subprocess.run(command, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                            timeout=timeout, check=False)
    if result.returncode != 0:
        raise RuntimeError(f"{' '.join(command)} failed ({result.returncode}): {result.stderr.strip()}")
    return result.stdout


def openmpt_duration(module):
    """The song length openmpt123 reports (its rendering adds a short tail)."""
    text = run(["openmpt123", "--info", "--", module])
    match = re.search(r"Duration\.*:\s*(?:(\d+):)?(\d+):(\d+(?:\.\d+)?)", text)
    if match is None:
        raise RuntimeError(f"openmpt123 --info gave no duration for {module}")
    hours = int(match.group(1) or 0)
    return hours * 3600 + int(match.group(2)) * 60 + float(match.group(3))


PEERS = {
    "xmp": {
        "version": ["xmp", "--version"],
        "render": lambda module, out: ["xmp", "--norc", "--nocmd", "--quiet", "-f", "48000", "-b",
                                       "16", "-i", "linear", "-o", out, "--", module],
    },
    "openmpt123": {
        "version": ["openmpt123", "--short-version"],
        "render": lambda module, out: ["openmpt123", "--quiet", "--batch", "--no-float",
                                       "--samplerate", "48000", "--channels", "2", "--force",
                                       "-o", out, "--", module],
        "length": openmpt_duration,
    },
}


def peer_versions():
    versions = {}
    for name, peer in PEERS.items():
        if shutil.which(peer["version"][0]) is None:
            return None, name
        versions[name] = run(peer["version"], timeout=60).strip()
    return versions, None


def peer_figures(name, version, module, cache):
    with open(module, "rb") as f:
        digest = hashlib.sha256(f.read()).hexdigest()
    key = hashlib.sha256(f"{name}\n{version}\n{ANALYSIS_VERSION}\n{digest}".encode()).hexdigest()
    cached = os.path.join(cache, f"{key[:32]}.{name}.json")
    if os.path.exists(cached):
        with open(cached) as f:
            return json.load(f)
    peer = PEERS[name]
    with tempfile.TemporaryDirectory(dir=cache) as work:
        out = os.path.join(work, "peer.wav")
        run(peer["render"](module, out))
        figures = envelopes(out)
    if "length" in peer:
        figures["seconds"] = peer["length"](module)
    temporary = cached + ".part"
    with open(temporary, "w") as f:
        json.dump(figures, f)
    os.replace(temporary, cached)
    return figures


def our_figures(xm_render, module, cache, seconds):
    with tempfile.TemporaryDirectory(dir=cache) as work:
        out = os.path.join(work, "ours.wav")
        run([xm_render, module, out, "--loops", "1", "--seconds", f"{seconds:.0f}"])
        return envelopes(out)


def swing_figures(figures):
    """(level mean, level spread, balance mean, balance spread) of the
    windows after the first second, the level over the first second's."""
    per_second = RATE // WINDOW
    left, right = figures["left"], figures["right"]
    reference = [l + r for l, r in zip(left[:per_second], right[:per_second]) if l + r > 0]
    if not reference:
        return None
    base = sum(reference) / len(reference)
    level, balance = [], []
    for l, r in zip(left[per_second:], right[per_second:]):
        if l + r > 0.05 * base:
            level.append((l + r) / base)
            balance.append(r / (l + r))
    if not level:
        return None

    def spread(values):
        mean = sum(values) / len(values)
        return mean, math.sqrt(sum((v - mean) ** 2 for v in values) / len(values))

    return spread(level) + spread(balance)


def check_module(xm_render, cache, versions, module, check):
    """One module's verdict: (passed, report line)."""
    name = os.path.basename(module)
    if check not in ("peers", "pitch", "left-follows-right", "peers-pitch", "peers-agreement", "swing"):
        return False, f"FAIL {name}: unknown check '{check}'"
    with_pitch = check == "peers-pitch"
    agreement = check == "peers-agreement"
    if with_pitch or agreement:
        check = "peers"
    peers, problems = {}, []
    for p in PEERS:
        try:
            peers[p] = peer_figures(p, versions[p], module, cache)
        except (RuntimeError, ValueError, subprocess.TimeoutExpired, OSError) as error:
            problems.append(f"{p}: {error}")
    if check in ("peers", "pitch", "swing") and not peers:
        return False, f"FAIL {name}: no peer played it ({'; '.join(problems)})"
    try:
        # Beyond the longer peer by a margin: a song that never ends stays short.
        cap = min(1800, max([f["seconds"] for f in peers.values()] + [60]) + 30)
        ours = our_figures(xm_render, module, cache, cap)
    except (RuntimeError, ValueError, subprocess.TimeoutExpired, OSError) as error:
        return False, f"FAIL {name}: {error}"

    lengths = " ".join(f"{p} {f['seconds']:.2f} s" for p, f in peers.items())
    unplayed = f"; not played by {'; '.join(problems)}" if problems else ""
    if check == "peers":
        length_ok = any(abs(ours["seconds"] - f["seconds"]) <= LENGTH_TOLERANCE for f in peers.values())
        correlations = {p: correlation(ours["both"], f["both"]) for p, f in peers.items()}
        # A real module the peers themselves play apart needs to follow one
        # of them only as well as they follow each other (less a margin).
        wanted = MIN_CORRELATION
        if agreement and len(peers) == 2:
            first, second = peers.values()
            wanted = min(MIN_CORRELATION, correlation(first["both"], second["both"]) - AGREEMENT_MARGIN)
        loudness_ok = any(c >= wanted for c in correlations.values())
        shown = " ".join(f"{p} {c:.3f}" for p, c in correlations.items())
        if wanted < MIN_CORRELATION:
            shown += f" (peers with each other {wanted + AGREEMENT_MARGIN:.3f})"
        pitch_ok, pitch_shown = True, ""
        if with_pitch:
            agreements = {p: pitch_agreement(ours["pitch"], f["pitch"]) for p, f in peers.items()}
            pitch_ok = any(a >= MIN_PITCH_AGREEMENT for a in agreements.values())
            pitch_shown = "; pitch agreement " + " ".join(f"{p} {a:.3f}" for p, a in agreements.items())
        passed = length_ok and loudness_ok and pitch_ok
        why = []
        if not length_ok:
            why.append(f"length off by more than {LENGTH_TOLERANCE} s from every peer")
        if not loudness_ok:
            why.append(f"loudness correlates below {wanted:.3f} with every peer")
        if not pitch_ok:
            why.append(f"pitch agrees in fewer than {MIN_PITCH_AGREEMENT:.0%} of the windows with every peer")
        line = (f"{'ok  ' if passed else 'FAIL'} {name}: ours {ours['seconds']:.2f} s, {lengths}; "
                f"loudness correlation {shown}{pitch_shown}" + (f" ({'; '.join(why)})" if why else "") + unplayed)
        return passed, line
    if check == "swing":
        length_ok = any(abs(ours["seconds"] - f["seconds"]) <= LENGTH_TOLERANCE for f in peers.values())
        mine = swing_figures(ours)
        theirs = {p: swing_figures(f) for p, f in peers.items()}

        def near(a, b, part):
            return a is not None and b is not None and all(
                abs(a[i] - b[i]) <= SWING_TOLERANCE for i in part)

        level_ok = any(near(mine, t, (0, 1)) for t in theirs.values())
        balance_ok = any(near(mine, t, (2, 3)) for t in theirs.values())
        passed = length_ok and level_ok and balance_ok

        def shown(figures):
            if figures is None:
                return "none"
            return "level {:.3f} +- {:.3f}, balance {:.3f} +- {:.3f}".format(*figures)

        why = []
        if not length_ok:
            why.append(f"length off by more than {LENGTH_TOLERANCE} s from every peer")
        if not level_ok:
            why.append("the level's mean or spread is off from every peer's")
        if not balance_ok:
            why.append("the balance's mean or spread is off from every peer's")
        peers_shown = "; ".join(f"{p} {shown(t)}" for p, t in theirs.items())
        line = (f"{'ok  ' if passed else 'FAIL'} {name}: ours {ours['seconds']:.2f} s, {lengths}; "
                f"ours {shown(mine)}; {peers_shown}" + (f" ({'; '.join(why)})" if why else "") + unplayed)
        return passed, line
    if check == "pitch":
        length_ok = any(abs(ours["seconds"] - f["seconds"]) <= LENGTH_TOLERANCE for f in peers.values())
        agreements = {p: pitch_agreement(ours["pitch"], f["pitch"]) for p, f in peers.items()}
        pitch_ok = any(a >= MIN_PITCH_AGREEMENT for a in agreements.values())
        shown = " ".join(f"{p} {a:.3f}" for p, a in agreements.items())
        passed = length_ok and pitch_ok
        why = []
        if not length_ok:
            why.append(f"length off by more than {LENGTH_TOLERANCE} s from every peer")
        if not pitch_ok:
            why.append(f"pitch agrees in fewer than {MIN_PITCH_AGREEMENT:.0%} of the windows with every peer")
        line = (f"{'ok  ' if passed else 'FAIL'} {name}: ours {ours['seconds']:.2f} s, {lengths}; "
                f"pitch agreement {shown}" + (f" ({'; '.join(why)})" if why else "") + unplayed)
        return passed, line
    our_difference = channel_difference(ours["left"], ours["right"])
    shown = " ".join(f"{p} {channel_difference(f['left'], f['right']):.3f}" for p, f in peers.items())
    passed = our_difference <= MAX_CHANNEL_DIFFERENCE
    line = (f"{'ok  ' if passed else 'FAIL'} {name}: left/right difference ours "
            f"{our_difference:.3f} (at most {MAX_CHANNEL_DIFFERENCE}), {shown}; "
            f"ours {ours['seconds']:.2f} s, {lengths}{unplayed}")
    return passed, line


def read_manifest(path):
    folder = os.path.dirname(os.path.abspath(path))
    entries = []
    with open(path) as f:
        for number, line in enumerate(f, 1):
            words = line.split("#", 1)[0].split()
            if not words:
                continue
            if len(words) != 2:
                raise SystemExit(f"{path}:{number}: want 'MODULE CHECK'")
            entries.append((os.path.join(folder, words[0]), words[1]))
    return entries


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--xm-render", required=True)
    parser.add_argument("--cache", required=True, help="folder for the peers' figures")
    parser.add_argument("--manifest", help="checks.txt of a folder of built modules")
    parser.add_argument("--jobs", type=int, default=2)
    parser.add_argument("modules", nargs="*")
    args = parser.parse_args()

    versions, missing = peer_versions()
    if versions is None:
        print(f"peer comparison skipped: {missing} is not installed (scripts/setup installs it)")
        return SKIP
    entries = [(m, "peers") for m in args.modules]
    if args.manifest:
        entries += read_manifest(args.manifest)
    if not entries:
        print("no modules to compare")
        return 1
    os.makedirs(args.cache, exist_ok=True)

    with concurrent.futures.ProcessPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        futures = [pool.submit(check_module, args.xm_render, args.cache, versions, m, c)
                   for m, c in entries]
        results = [f.result() for f in futures]
    for _, line in results:
        print(line)
    failed = sum(1 for passed, _ in results if not passed)
    print(f"{len(results) - failed} of {len(results)} modules pass")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
