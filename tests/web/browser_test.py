#!/usr/bin/env python3
"""The web pages in headless Chromium, against the Linux build:

- the test mode (index.html?seed=N&frames=LIST) gives exactly the text of
  `molten-glass-capture --seed N --frames LIST --hash`, for frames in all
  six scenes, and leaves the last frame on the canvas the right way up,
  pixel for pixel the capture's PNG;
- after the start click the music the worklet played equals the capture
  tool's --audio rendering sample for sample over its first seconds, and a
  screenshot of the running show has the intro's panel at the top;
- with the CPU slowed down the show still yields: the picture moves and the
  music plays on (how well it keeps up with real time is printed);
- the pages also run opened as files;
- player.html plays modules of the test data: the title and file name, the
  time against the length and the seek bar, a meter per channel and mute by
  a click, the pattern view around the row heard, next order, pause, a
  dropped playlist that skips a refused file (named, with the loader's
  reason) and goes on at each end, an IT's song message shown line by line,
  and ?module= from a file explained.

Prints the frame rate the running page reached (not a pass/fail figure).

usage: browser_test.py --pages build-web --capture PATH --testdata DIR [--out DIR]
                       [--parts test-mode,running,player]
"""

import argparse
import base64
import os
import struct
import subprocess
import sys
import tempfile
import re
import time
import wave
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import devtools  # noqa: E402

# Frames inside all six scenes (intro, ripple grid, cube, starfield, tunnel,
# finale), from the golden frames of the script test.
SCENE_FRAMES = "0,296,700,1600,2826,3000,3300,3600,5000,5600,6200,6339,7000"
SEED = 42
# A second seed, a few early frames and a range.
OTHER_SEED, OTHER_FRAMES = 3141592653, "0-2,150"
AUDIO_SECONDS = 4
VIEW_WIDTH, VIEW_HEIGHT = 640, 480

failures = []


def check(condition, what):
    print(("ok    " if condition else "FAIL  ") + what, flush=True)
    if not condition:
        failures.append(what)
    return condition


def read_png_rgb(data):
    """8-bit RGB or RGBA, non-interlaced PNG -> (width, height, rows of RGB bytes)."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    pos, chunks, header = 8, [], None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            chunks.append(body)
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace:
        raise ValueError("unsupported PNG layout")
    channels = 3 if colour == 2 else 4
    raw = zlib.decompress(b"".join(chunks))
    stride = width * channels
    rows, previous, at = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[at], bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = previous[i]
            c = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + b) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + ((a + b) >> 1)) & 0xFF
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
        previous = line
        if channels == 4:
            rows.append(bytes(v for i, v in enumerate(line) if i % 4 != 3))
        else:
            rows.append(bytes(line))
    return width, height, rows


def new_page(browser, url):
    page = browser.open_page("about:blank")
    page.send("Emulation.setDeviceMetricsOverride", {"width": VIEW_WIDTH, "height": VIEW_HEIGHT,
                                                     "deviceScaleFactor": 1, "mobile": False})
    page.send("Page.navigate", {"url": url})
    return page


def start_capture(capture, seed, frames, extra):
    return subprocess.Popen([capture, "--seed", str(seed), "--frames", frames] + extra,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)


def finish_capture(process, what):
    out, err = process.communicate(timeout=600)
    if process.returncode != 0:
        raise RuntimeError("molten-glass-capture (%s) failed: %s" % (what, err))
    return out


def test_mode(browser, base, capture, out):
    png_dir = os.path.join(out, "capture-frames")
    os.makedirs(png_dir, exist_ok=True)
    last = SCENE_FRAMES.split(",")[-1]
    native = start_capture(capture, SEED, SCENE_FRAMES, ["--hash"])
    native_png = start_capture(capture, SEED, last, ["--out", png_dir])
    native_other = start_capture(capture, OTHER_SEED, OTHER_FRAMES, ["--hash"])

    started = time.monotonic()
    page = new_page(browser, "%s/index.html?seed=%d&frames=%s" % (base, SEED, SCENE_FRAMES))
    web = page.wait_for("window.captureResult", timeout=600, interval=0.5)
    seconds = time.monotonic() - started
    expected = finish_capture(native, "hashes")
    check(web == expected and expected.count("\n") == len(SCENE_FRAMES.split(",")),
          "test mode: seed %d, frames %s hash as the capture does (%.1f s)"
          % (SEED, SCENE_FRAMES, seconds))
    if web != expected:
        print("  page:\n" + web + "  capture:\n" + expected)

    time.sleep(0.3)
    shot = page.screenshot()
    with open(os.path.join(out, "test-mode-frame-%s.png" % last), "wb") as f:
        f.write(shot)
    finish_capture(native_png, "png")
    with open(os.path.join(png_dir, "frame-%06d.png" % int(last)), "rb") as f:
        reference = read_png_rgb(f.read())
    picture = read_png_rgb(shot)
    check(picture == reference,
          "test mode: the last frame on the canvas equals the capture's PNG of frame %s" % last)
    page.send("Page.close")

    page = new_page(browser, "%s/index.html?seed=%d&frames=%s" % (base, OTHER_SEED, OTHER_FRAMES))
    web = page.wait_for("window.captureResult", timeout=120)
    check(web == finish_capture(native_other, "other seed"),
          "test mode: seed %d, frames %s as the capture" % (OTHER_SEED, OTHER_FRAMES))
    page.send("Page.close")

    page = new_page(browser, "%s/index.html?seed=x&frames=1" % base)
    web = page.wait_for("window.captureResult", timeout=60)
    check(web.startswith("error: bad seed") and page.evaluate("window.captureOk") is False,
          "test mode: a bad seed is reported, not run")
    page.send("Page.close")


def slow_machine(browser, base):
    """With the CPU slowed down sixfold every frame takes longer than the
    pacing target and never sleeps; the page must still give the browser
    and the render thread their turns: the picture moves, the music plays
    on, Escape still ends it."""
    page = new_page(browser, "%s/index.html" % base)
    page.wait_for("typeof MG !== 'undefined' && document.readyState === 'complete'", timeout=60)
    page.send("Emulation.setCPUThrottlingRate", {"rate": 6})
    page.click(VIEW_WIDTH // 2, VIEW_HEIGHT // 2)
    page.wait_for("window.showStats.started > 0", timeout=60)
    time.sleep(2)
    probe = "[window.showStats.presented, MG.audio.played, performance.now()]"
    first = page.evaluate(probe)
    time.sleep(3)
    later = page.evaluate(probe)
    seconds = (later[2] - first[2]) / 1000
    fps = (later[0] - first[0]) / seconds
    share = (later[1] - first[1]) / (seconds * 48000)
    # How much of real time the music kept up with is a figure of this
    # machine, printed; that both moved on is the check.
    check(later[0] > first[0] and later[1] > first[1],
          "slow machine: %.0f frames per second%s, the music played %.0f%% of real time"
          % (fps, "" if fps < 110 else " (frames within the pacing target: not a slow run)",
             100 * share))
    page.key("Escape", "Escape", 27)
    check(page.wait_for("window.showEnded === true", timeout=30),
          "slow machine: Escape ends the show")
    page.send("Page.close")


def from_file(browser, pages):
    """The pages need no server: opened as files they run and sound."""
    url = "file://" + os.path.abspath(os.path.join(pages, "index.html"))
    page = new_page(browser, url + "?seed=%d&frames=0,296" % SEED)
    web = page.wait_for("window.captureResult", timeout=120)
    page.send("Page.close")
    page = new_page(browser, url)
    page.wait_for("typeof MG !== 'undefined' && document.readyState === 'complete'", timeout=60)
    page.click(VIEW_WIDTH // 2, VIEW_HEIGHT // 2)
    played = page.wait_for("MG.audio.played > 48000 && MG.audio.played", timeout=60)
    page.send("Page.close")
    check(web.count("\n") == 2 and played > 0,
          "from a file: the test mode runs and the show plays its music")


def running_show(browser, base, capture, out):
    wav_path = os.path.join(out, "capture-audio.wav")
    frames = AUDIO_SECONDS * 120
    native = start_capture(capture, SEED, "0-%d" % (frames - 1), ["--audio", wav_path])

    page = new_page(browser, "%s/index.html?record=%d" % (base, AUDIO_SECONDS))
    page.wait_for("typeof MG !== 'undefined' && document.readyState === 'complete'", timeout=60)
    page.click(VIEW_WIDTH // 2, VIEW_HEIGHT // 2)
    page.wait_for("window.showStats.started > 0", timeout=60)
    # Until the worklet has played what is compared, however slow the machine.
    page.wait_for("MG.audio.played >= %d" % (AUDIO_SECONDS * 48000 + 4800), timeout=120,
                  interval=0.25)
    stats = page.evaluate("[window.showStats.presented, performance.now() - window.showStats.started,"
                          " MG.audio.played, MG.audio.underruns]")
    shot = page.screenshot()
    with open(os.path.join(out, "running-show.png"), "wb") as f:
        f.write(shot)
    presented, elapsed_ms, played, underruns = stats
    print("      running page: %d frames in %.2f s = %.1f frames per second; "
          "%d audio frames played, %d frames of underrun"
          % (presented, elapsed_ms / 1000, presented * 1000 / elapsed_ms, played, underruns))

    # The worklet's copy of what it played, as little-endian 16-bit bytes.
    recorded = page.evaluate("""MG.readRecording().then(function (m) {
        if (!m || !m.recording) return null;
        var bytes = new Uint8Array(m.recording.buffer, m.recording.byteOffset, m.recording.byteLength);
        var parts = [];
        for (var i = 0; i < bytes.length; i += 32768)
          parts.push(String.fromCharCode.apply(null, bytes.subarray(i, i + 32768)));
        return btoa(parts.join(''));
      })""", timeout=60)
    finish_capture(native, "audio")
    with wave.open(wav_path, "rb") as w:
        reference = w.readframes(w.getnframes())
    music = base64.b64decode(recorded) if recorded else b""
    with wave.open(os.path.join(out, "page-audio.wav"), "wb") as w:
        w.setnchannels(2)
        w.setsampwidth(2)
        w.setframerate(48000)
        w.writeframes(music)
    wanted = AUDIO_SECONDS * 48000 * 4
    same = len(music) >= wanted and music[:wanted] == reference[:wanted]
    if not same and music:
        first = next((i for i in range(min(len(music), len(reference))) if music[i] != reference[i]),
                     None)
        print("      recorded %d bytes; first difference at byte %s" % (len(music), first))
    check(same and any(reference[:wanted]),
          "running page: the first %d s the worklet played equal the capture's --audio sample "
          "for sample" % AUDIO_SECONDS)

    # The intro's text panel is at the top of the picture.
    width, height, rows = read_png_rgb(shot)
    band = height // 5

    def brightness(selected):
        return sum(sum(row) for row in selected) / (len(selected) * width * 3)

    top, bottom = brightness(rows[:band]), brightness(rows[-band:])
    check(top > 3 * bottom and top > 8,
          "running page: the screenshot is the right way up (top band %.1f, bottom band %.1f)"
          % (top, bottom))

    page.key("Escape", "Escape", 27)
    ended = page.wait_for("window.showEnded === true", timeout=30)
    check(ended, "running page: Escape ends the show")
    page.send("Page.close")


CELL = (r"(?:[A-G][-#][0-7]|===|\.\.\.) (?:[0-9A-F]{2}|\.\.) (?:[0-9A-F]{2}|[-+DUSVPLRM][0-9A-F]|\.\.) "
        r"(?:[0-9A-Z][0-9A-F]{2}|\.\.\.)")


def player(browser, base, testdata, out):
    """player.html: title and file, the time against the length with a seek
    bar, a meter per channel and mute by a click, a pattern view around the
    row heard, a playlist of dropped files that skips a refused one and goes
    on at each song's end, and ?module= from a file."""
    module = "vor__mph.xm"
    with open(os.path.join(testdata, "modules", module), "rb") as f:
        title = f.read(37)[17:].split(b"\0")[0].decode("latin-1").strip()
    page = new_page(browser, "%s/player.html?module=/testdata/modules/%s" % (base, module))
    first = page.wait_for("window.playerStatus && window.playerStatus.playing && "
                          "window.playerStatus.ms > 0 && window.playerStatus", timeout=60)
    # Until 1.5 s of the song have played, however slow the machine.
    later = page.wait_for("window.playerStatus.ms >= %d && window.playerStatus" % (first["ms"] + 1500),
                          timeout=60)
    heading = page.evaluate("[document.getElementById('title').textContent,"
                            " document.getElementById('file').textContent]")
    advanced = (later["order"], later["row"]) != (first["order"], first["row"])
    check(later["playing"] and later["ms"] >= first["ms"] + 1500 and advanced
          and heading == [title, module] and later["lengthMs"] == 97920,
          "player: %s plays, %s, position %d/%d -> %d/%d, %d -> %d ms of %d"
          % (module, heading, first["order"], first["row"], later["order"], later["row"],
             first["ms"], later["ms"], later["lengthMs"]))

    # The seek bar: the time heard moves there at once, with the rows of that place.
    page.evaluate("var b = document.getElementById('seekbar'); b.value = 60000;"
                  " b.dispatchEvent(new Event('change'))")
    sought = page.wait_for("window.playerStatus.ms >= 60000 && window.playerStatus", timeout=10)
    where = page.evaluate("document.getElementById('where').textContent")
    check(60000 <= sought["ms"] <= 61500 and where.startswith("1:0") and "/ 1:37.9" in where
          and sought["order"] >= 8,
          "player: the seek bar goes to 1:00 (%d ms, order %d, %r)" % (sought["ms"], sought["order"], where))
    page.evaluate("var b = document.getElementById('seekbar'); b.value = 5000;"
                  " b.dispatchEvent(new Event('change'))")
    back = page.wait_for("window.playerStatus.ms < 30000 && window.playerStatus", timeout=10)
    check(5000 <= back["ms"] <= 6500, "player: ... and back to 0:05 (%d ms)" % back["ms"])

    # A meter per channel; a click mutes one, the next brings it back.
    channels = page.evaluate("document.querySelectorAll('#channels .channel').length")
    check(channels == later["channels"] == len(later["levels"]) and channels > 1
          and page.wait_for("window.playerStatus.levels[0] > 0", timeout=10),
          "player: a meter for each of its %d channels, channel 1 heard" % channels)
    page.evaluate("document.querySelector('#channels .channel').click()")
    muted = page.wait_for("window.playerStatus.muted[0] === 1 && window.playerStatus", timeout=5)
    time.sleep(0.3)
    quiet = page.evaluate("[window.playerStatus.levels[0], window.playerStatus.levels.slice(1).some(l => l > 0),"
                          " document.querySelector('#channels .channel').classList.contains('muted')]")
    check(muted["muted"][1:] == [0] * (channels - 1) and quiet == [0, True, True],
          "player: a click on channel 1 mutes it alone (its level 0, shown muted)")
    shot = page.screenshot()
    with open(os.path.join(out, "player.png"), "wb") as f:
        f.write(shot)
    page.evaluate("document.querySelector('#channels .channel').click()")
    heard = page.wait_for("window.playerStatus.muted[0] === 0 && window.playerStatus.levels[0] > 0", timeout=10)
    check(heard, "player: a second click brings it back")

    # The pattern view: the row heard in the middle, rows around it, scrolling.
    def pattern():
        return page.evaluate("[Array.from(document.querySelectorAll('#pattern div')).map(d => d.textContent),"
                             " Array.from(document.querySelectorAll('#pattern div')).findIndex("
                             "d => d.className === 'now'), window.playerStatus.row]")
    lines, now, row = pattern()
    full = [l for l in lines if l.strip()]
    shaped = all(re.fullmatch(r"\d\d+\|(?:%s\|){%d}" % (CELL, channels), l) for l in full)
    check(len(lines) == 17 and now == 8 and int(lines[now].split("|")[0]) in (row, row - 1, row + 1)
          and shaped and any(re.search(r"\|[A-G][-#][0-7] [0-9A-F]{2} ", l) for l in full),
          "player: the pattern view shows 17 rows in tracker notation, the one heard (%d) in the middle: %r"
          % (row, lines[now][:60]))
    time.sleep(0.5)
    later_lines, _, _ = pattern()
    check(later_lines != lines and later_lines[now] in lines[now + 1:] + later_lines,
          "player: ... and scrolls as the rows play")

    order = page.evaluate("window.playerStatus.order")
    page.evaluate("document.getElementById('next').click()")
    jumped = page.wait_for("window.playerStatus.order !== %d && window.playerStatus" % order, timeout=10)
    check(jumped["order"] == order + 1 and jumped["row"] < 8,
          "player: next order goes from order %d to %d (row %d)" % (order, jumped["order"], jumped["row"]))
    page.evaluate("document.getElementById('pause').click()")
    page.wait_for("window.playerStatus.paused", timeout=30)
    time.sleep(0.5)
    paused = page.evaluate("window.playerStatus")
    time.sleep(0.5)
    still = page.evaluate("window.playerStatus")
    check(paused["paused"] and (still["order"], still["row"], still["ms"])
          == (paused["order"], paused["row"], paused["ms"]),
          "player: pause holds the position")
    page.send("Page.close")

    # Dropped files: a playlist in order; a refused file is named with the
    # loader's reason and skipped; each song's end starts the next.
    others = sorted(m for m in os.listdir(os.path.join(testdata, "modules")) if m.endswith(".xm"))
    names = others[:2] + ["notes.txt"] + others[2:]
    page = new_page(browser, "%s/player.html" % base)
    page.wait_for("typeof MG !== 'undefined' && MG.report && document.readyState === 'complete'", timeout=60)
    page.evaluate("Promise.all(%r.map(n => n === 'notes.txt' ? new Blob(['not a module']) :"
                  " fetch('/testdata/modules/' + n).then(r => r.blob())))"
                  ".then(bs => addFiles(bs.map((b, i) => new File([b], %r[i]))))" % (names, names))
    shown = []
    for i, name in enumerate(names):
        if name == "notes.txt":
            continue
        status = page.wait_for("current === %d && window.playerStatus.songs === loads && "
                               "window.playerStatus.playing && window.playerStatus.ms > 200 && "
                               "window.playerStatus" % i, timeout=30)
        heading = page.evaluate("[document.getElementById('title').textContent,"
                                " document.getElementById('file').textContent]")
        shown.append((name, status and heading[1] == name, heading[0]))
        # Near the end: the next one follows by itself.
        page.evaluate("command(8, window.playerStatus.lengthMs - 300)")
    items = page.evaluate("Array.from(document.querySelectorAll('#playlist li')).map(l => [l.textContent, l.className])")
    message = page.evaluate("document.getElementById('message').textContent")
    check(len(shown) == len(names) - 1 and all(ok for _, ok, _ in shown),
          "player: %d dropped files play one after another, each at its end: %r" % (len(names), shown))
    check(all(t == t.strip() and t != "" or t == "" for _, _, t in shown)
          and ("heroes-sound-tracks__heroes01.xm", True, "") in shown,
          "player: titles trimmed, a blank one left out beside the file's name")
    check("notes.txt: not played: not an XM module" in message and items[2] == ["notes.txt", " refused"]
          and [n for n, _ in items] == names,
          "player: the refused file is named with the loader's reason (%r) and skipped" % message)
    final = page.wait_for("window.playerStatus.ended && window.playerStatus", timeout=30)
    check(final["ended"] and not final["playing"], "player: the playlist ends after its last song")
    page.send("Page.close")

    # Not a module, alone.
    page = new_page(browser, "%s/player.html?module=/index.html" % base)
    status = page.wait_for("window.playerStatus && window.playerStatus.loaded === -1 && "
                           "window.playerStatus", timeout=60)
    message = page.evaluate("document.getElementById('message').textContent")
    check(not status["playing"] and message.startswith("index.html: not played: "),
          "player: a file that is no module is refused with its name and why (%r)" % message)
    page.send("Page.close")


def it_with_message(message):
    """A one-pattern Impulse Tracker module (a looped square on channel 1)
    carrying `message` (lines ended by a carriage return)."""
    text = message.replace("\n", "\r").encode("latin-1") + b"\0"
    header = bytearray(b"IMPM" + b"browser it".ljust(26, b"\0") + bytes(2))
    header += bytes([2, 0, 0, 0, 1, 0, 1, 0, 0x14, 2, 0x14, 2, 9, 0, 1, 0])
    header += bytes([128, 48, 6, 125, 128, 0]) + len(text).to_bytes(2, "little")
    message_at = 0xC0 + 2 + 8
    sample_at = message_at + len(text)
    pattern_at = sample_at + 80
    packed = bytes([0x81, 0x03, 60, 1, 0])
    data_at = pattern_at + 8 + len(packed)
    header += message_at.to_bytes(4, "little") + bytes(4) + bytes([32] * 64) + bytes([64] * 64)
    header += bytes([0, 255]) + sample_at.to_bytes(4, "little") + pattern_at.to_bytes(4, "little")
    sample = bytearray(b"IMPS" + bytes(12) + bytes([0, 64, 1 | 16, 64]) + b"square".ljust(26, b"\0"))
    sample += bytes([1, 0]) + (32).to_bytes(4, "little") + bytes(4) + (32).to_bytes(4, "little")
    sample += (8363).to_bytes(4, "little") + bytes(8) + data_at.to_bytes(4, "little") + bytes(4)
    pattern = len(packed).to_bytes(2, "little") + (4).to_bytes(2, "little") + bytes(4) + packed
    return bytes(header + text + sample + pattern + bytes([100] * 16 + [156] * 16))


def player_song_message(browser, base, out):
    """player.html shows the song message an IT carries, line by line."""
    wanted = "made for the browser test\nsecond line"
    page = new_page(browser, "%s/player.html" % base)
    page.wait_for("typeof MG !== 'undefined' && MG.report && document.readyState === 'complete'", timeout=60)
    page.evaluate("addFiles([new File([new Uint8Array(%r)], 'message.it')])" % list(it_with_message(wanted)))
    status = page.wait_for("window.playerStatus && window.playerStatus.playing && window.playerStatus", timeout=30)
    shown = page.evaluate("document.getElementById('songMessage').textContent")
    with open(os.path.join(out, "player-message.png"), "wb") as f:
        f.write(page.screenshot())
    check(status and shown == wanted, "player: an IT's song message is shown line by line (%r)" % shown)
    page.send("Page.close")


def player_from_file(browser, pages):
    url = "file://" + os.path.abspath(os.path.join(pages, "player.html")) + "?module=song.xm"
    page = new_page(browser, url)
    page.wait_for("document.readyState === 'complete'", timeout=60)
    message = page.evaluate("document.getElementById('message').textContent")
    check("opened as a file" in message and "http.server" in message and "http://127.0.0.1:8000/player.html" in message,
          "player: ?module= from file:// says the browser blocks it and how to serve the page (%r)"
          % message[:80])
    page.send("Page.close")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--pages", required=True)
    parser.add_argument("--capture", required=True)
    parser.add_argument("--testdata", required=True)
    parser.add_argument("--out", default=None)
    parser.add_argument("--chromium", default="chromium")
    parser.add_argument("--parts", default="test-mode,running,player",
                        help="comma-separated: test-mode, running, player")
    args = parser.parse_args()
    for path, what in ((os.path.join(args.pages, "index.html"), "the pages (scripts/build-web)"),
                       (args.capture, "the Linux capture tool")):
        if not os.path.isfile(path):
            print("browser tests: %s missing: no %s" % (what, path))
            return 1
    out = args.out or tempfile.mkdtemp(prefix="mg-web-test-")
    os.makedirs(out, exist_ok=True)
    server, base = devtools.serve([("/testdata/", os.path.abspath(args.testdata)),
                                   ("/", os.path.abspath(args.pages))])
    browser = devtools.Browser(args.chromium)
    started = time.monotonic()
    try:
        parts = args.parts.split(",")
        if "test-mode" in parts:
            test_mode(browser, base, os.path.abspath(args.capture), out)
        if "running" in parts:
            running_show(browser, base, os.path.abspath(args.capture), out)
            from_file(browser, args.pages)
            slow_machine(browser, base)
        if "player" in parts:
            player(browser, base, args.testdata, out)
            player_song_message(browser, base, out)
            player_from_file(browser, args.pages)
    finally:
        browser.close()
        server.shutdown()
    print("browser tests: %.1f s; pictures and sound in %s" % (time.monotonic() - started, out))
    if failures:
        print("%d browser check(s) failed" % len(failures))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
