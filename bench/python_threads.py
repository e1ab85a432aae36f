#!/usr/bin/env python3
"""bench/python_threads.py [MODULE...]: the Python package decoding 8 songs
with 1024-frame calls, on one thread and on 8 threads at once, through
render(1024) and through blocks(1024); prints the best of 5 rounds of each.

Against this tree's build: MOLTEN_GLASS_MUSIC_LIBRARY=build/libmolten-glass-music.so.1
(the default here) and the package of python/."""
import os
import pathlib
import sys
import threading
import time

ROOT = pathlib.Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "python"))
os.environ.setdefault("MOLTEN_GLASS_MUSIC_LIBRARY", str(ROOT / "build/libmolten-glass-music.so.1"))
import molten_glass_music as mgm  # noqa: E402

modules = [pathlib.Path(p) for p in sys.argv[1:]] or sorted((ROOT.parent / "shared/testdata/modules").glob("*.xm"))
images = [m.read_bytes() for m in modules]
SONGS = 8
if os.environ.get("MG_BENCH_READ_AHEAD"):  # trying other sizes
    mgm._READ_AHEAD_FRAMES = int(os.environ["MG_BENCH_READ_AHEAD"])


def by_render(image):
    with mgm.Song(image) as song:
        while len(song.render(1024)) > 0:
            pass


def by_blocks(image):
    with mgm.Song(image) as song:
        for _ in song.blocks(1024):
            pass


def one_thread(work):
    for i in range(SONGS):
        work(images[i % len(images)])


def eight_threads(work):
    threads = [threading.Thread(target=work, args=(images[i % len(images)],)) for i in range(SONGS)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()


def best(run, work):
    times = []
    for _ in range(5):
        start = time.perf_counter()
        run(work)
        times.append(time.perf_counter() - start)
    return min(times)


print(f"{SONGS} songs from {len(modules)} modules, {os.cpu_count()} processors, library {mgm.library_version()}")
for name, work in (("render(1024)", by_render), ("blocks(1024)", by_blocks)):
    one, eight = best(one_thread, work), best(eight_threads, work)
    print(f"{name}: one thread {one * 1e3:.0f} ms, 8 threads {eight * 1e3:.0f} ms ({one / eight:.2f}x)")
