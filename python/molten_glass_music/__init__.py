"""The Molten Glass module player (XM, MOD) from Python: songs decoded into numpy arrays.

    import molten_glass_music as mgm
    with mgm.Song("song.xm") as song:
        frames = song.render()          # (n, 2) int16, the whole song, once

Built on the shared library libmolten-glass-music.so.1 through ctypes.
"""
import ctypes
import math
import os
import threading

import numpy as np

from . import _library
from ._library import LibraryNotFoundError

__all__ = ["Song", "ModuleError", "LibraryNotFoundError", "library_version", "library_path"]
__version__ = "1.0.0"

# mgm_error codes
OK = 0
NOT_MODULE = 1
TRUNCATED = 2
BEYOND_LIMITS = 3
OUT_OF_MEMORY = 4
CANNOT_READ = 5
BAD_ARGUMENT = 6

_DTYPES = {
    np.dtype(np.int16): ("mgm_render_s16", ctypes.c_int16),
    np.dtype(np.float32): ("mgm_render_f32", ctypes.c_float),
}


class ModuleError(Exception):
    """The loader refused the module: `code` (NOT_MODULE, TRUNCATED, ...)
    and `message`, the loader's one line."""

    def __init__(self, code, message):
        super().__init__(message)
        self.code = code
        self.message = message


def library_version():
    """The shared library's version, e.g. "1.0.0"."""
    v = _library.load().mgm_version()
    return f"{v // 10000}.{v // 100 % 100}.{v % 100}"


def library_path():
    """Where the shared library in use was loaded from."""
    return _library.loaded_path()


def _text(raw):
    return raw.decode("ascii", "replace")


class Song:
    """One module (XM, MOD or IT) and its playback position.

    `source` is a path (str or os.PathLike) or the module's bytes (any
    bytes-like object). `repeat`: 0 plays once, n plays n more passes, -1
    for ever. Calls on one song are serialized by its own lock; different
    songs decode on different threads at once (the library releases the
    GIL while it renders)."""

    def __init__(self, source, sample_rate=48000, repeat=0):
        lib = _library.load()
        for name, value in (("sample_rate", sample_rate), ("repeat", repeat)):
            if isinstance(value, bool) or not isinstance(value, int):
                raise TypeError(f"{name} must be an int, not {type(value).__name__}")
        # Out-of-range values are the library's to judge (its message below);
        # only what does not fit the C fields is stopped here.
        if not 0 < sample_rate < 2**32 or not -2**31 <= repeat < 2**31:
            raise ValueError(f"sample_rate {sample_rate} or repeat {repeat} is out of range")
        self._lib = lib
        self._handle = None
        self._lock = threading.Lock()
        self._repeat = repeat
        options = _library.Options(sample_rate, repeat)
        error = _library.Error()
        if isinstance(source, (str, os.PathLike)):
            path = os.fsencode(os.fspath(source))
            if b"\0" in path:
                raise ValueError("the path contains a NUL character")
            handle = lib.mgm_open_file(path, ctypes.byref(options), ctypes.byref(error))
        else:
            try:
                data = bytes(memoryview(source))
            except TypeError:
                raise TypeError("source must be a path or bytes, not "
                                f"{type(source).__name__}") from None
            # The library copies what it keeps, so the bytes may go after.
            handle = lib.mgm_open_memory(data, len(data), ctypes.byref(options),
                                         ctypes.byref(error))
        if not handle:
            message = _text(error.message) or "the module was refused"
            if error.code == BAD_ARGUMENT:
                raise ValueError(message)
            raise ModuleError(error.code, message)
        self._handle = handle
        self._info = self._get_info()

    # Lifetime

    def close(self):
        """Frees the song; later calls raise ValueError. Closing twice is fine."""
        lock = getattr(self, "_lock", None)
        if lock is None:
            return
        with lock:
            if self._handle:
                self._lib.mgm_close(self._handle)
                self._handle = None

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def __del__(self):
        self.close()

    @property
    def closed(self):
        return not self._handle

    def _open_handle(self):
        if not self._handle:
            raise ValueError("the song is closed")
        return self._handle

    # Sound

    def render(self, frames=None, dtype="int16"):
        """The next `frames` frames as an (n, 2) array of left and right;
        n < frames only at the song's end, 0 once it has ended. None: the
        rest of the song (refused for a song that repeats for ever).
        dtype "int16" (xm-render's samples) or "float32" (the same mix
        before rounding and clipping, 1.0 = 32768)."""
        dt = np.dtype(dtype)
        if dt not in _DTYPES:
            raise ValueError(f"dtype must be int16 or float32, not {dt}")
        if frames is not None:
            if isinstance(frames, bool) or not isinstance(frames, (int, np.integer)):
                raise TypeError(f"frames must be an int or None, not {type(frames).__name__}")
            if frames < 0:
                raise ValueError(f"frames is negative ({frames})")
            out = np.empty((int(frames), 2), dt)
            n = self.render_into(out)
            return out[:n]
        with self._lock:
            handle = self._open_handle()
            if self._repeat == -1:
                raise ValueError("render() of the rest of a song that repeats for ever")
            state = self._get_state(handle)
            # Play once: the rest is known, one call renders it all.
            rest = (self._info["duration_seconds"] - state.position_seconds) * self._info["sample_rate"]
            size = max(int(math.ceil(rest)) + 2, 1) if self._repeat == 0 and state.pass_ == 1 else 1 << 20
            chunks = []
            while True:
                out = np.empty((size, 2), dt)
                n = self._render(handle, out, size)
                chunks.append(out[:n] if n > size // 2 else out[:n].copy())
                if n < size:
                    break
                size = 1 << 20
        return chunks[0] if len(chunks) == 1 else np.concatenate(chunks)

    def render_into(self, out):
        """Renders into `out`, a writable C-contiguous (n, 2) int16 or
        float32 array (an audio callback's buffer, say); returns the frames
        written."""
        if not isinstance(out, np.ndarray) or out.ndim != 2 or out.shape[1] != 2:
            raise ValueError("out must be an (n, 2) numpy array")
        if out.dtype not in _DTYPES:
            raise ValueError(f"out must be int16 or float32, not {out.dtype}")
        if not out.flags.c_contiguous or not out.flags.writeable:
            raise ValueError("out must be C-contiguous and writable")
        with self._lock:
            return self._render(self._open_handle(), out, out.shape[0])

    def _render(self, handle, out, count):
        name, ctype = _DTYPES[out.dtype]
        if count == 0:
            return 0
        return getattr(self._lib, name)(handle, out.ctypes.data_as(ctypes.POINTER(ctype)), count)

    # Moving about

    def seek(self, seconds):
        """Continues at frame floor(seconds x rate) of the render from the
        start, bit for bit; beyond the end the song has ended."""
        seconds = float(seconds)
        if not seconds >= 0 or seconds > 1e9:
            raise ValueError(f"cannot seek to {seconds} seconds")
        with self._lock:
            self._check(self._lib.mgm_seek_seconds(self._open_handle(), seconds), "seek")

    def seek_order(self, order, row=0):
        """Continues where that order's row starts (from 0)."""
        if not 0 <= order < self._info["orders"] or not 0 <= row < 2**32:
            raise IndexError(f"order {order} is outside 0 ... {self._info['orders'] - 1}")
        with self._lock:
            self._check(self._lib.mgm_seek_order(self._open_handle(), order, row), "seek_order")

    @property
    def repeat(self):
        return self._repeat

    @repeat.setter
    def repeat(self, value):
        if isinstance(value, bool) or not isinstance(value, int) or not -1 <= value < 2**31:
            raise ValueError(f"repeat must be -1, 0 or more, not {value!r}")
        with self._lock:
            self._lib.mgm_set_repeat(self._open_handle(), value)
            self._repeat = value

    def mute(self, channel, muted=True):
        """Silences a channel (from 0) or brings it back (muted=False); it
        plays on unheard. Heard from the next block of 1024 frames."""
        if isinstance(channel, bool) or not isinstance(channel, (int, np.integer)):
            raise TypeError("channel must be an int")
        if not 0 <= channel < self._info["channels"]:
            raise IndexError(f"channel {channel} is outside 0 ... {self._info['channels'] - 1}")
        with self._lock:
            self._lib.mgm_set_channel_mute(self._open_handle(), int(channel), 1 if muted else 0)

    # What it is and what it plays

    @property
    def info(self):
        """A dict of the module's facts (mgm_info's fields; `order_table`
        holds the orders in use)."""
        self._open_handle()
        return dict(self._info, order_table=list(self._info["order_table"]))

    @property
    def state(self):
        """A dict of what plays now (mgm_state's fields; `channel` is a list
        of `channels` dicts)."""
        with self._lock:
            s = self._get_state(self._open_handle())
        return {
            "order": s.order, "pattern": s.pattern, "row": s.row, "tick": s.tick,
            "speed": s.speed, "bpm": s.bpm, "pass": s.pass_, "ended": bool(s.ended),
            "position_seconds": s.position_seconds, "channels": s.channels, "voices": s.voices,
            "channel": [{"note": c.note, "instrument": c.instrument, "volume": c.volume,
                         "panning": c.panning, "level": c.level, "muted": bool(c.muted)}
                        for c in s.channel[:s.channels]],
        }

    def _get_info(self):
        i = _library.Info()
        self._check(self._lib.mgm_get_info(self._handle, ctypes.byref(i)), "info")
        return {
            "title": _text(i.title), "tracker": _text(i.tracker), "channels": i.channels,
            "orders": i.orders, "patterns": i.patterns, "instruments": i.instruments,
            "samples": i.samples, "restart_order": i.restart_order,
            "initial_speed": i.initial_speed, "initial_bpm": i.initial_bpm,
            "linear_frequencies": bool(i.linear_frequencies), "sample_rate": i.sample_rate,
            "duration_seconds": i.duration_seconds, "memory_bytes": i.memory_bytes,
            "order_table": tuple(i.order_table[:i.orders]),
            "warnings": i.warnings, "warning": _text(i.warning),
            "format": _library.FORMATS.get(i.format, ""), "format_name": _text(i.format_name),
            "message": _text(self._lib.mgm_get_message(self._handle)),
        }

    def _get_state(self, handle):
        s = _library.State()
        self._check(self._lib.mgm_get_state(handle, ctypes.byref(s)), "state")
        return s

    @staticmethod
    def _check(code, what):
        if code != OK:
            raise ValueError(f"{what}: the library refused it (code {code})")

    def __repr__(self):
        if self.closed:
            return "<molten_glass_music.Song (closed)>"
        return (f"<molten_glass_music.Song {self._info['title']!r}, {self._info['channels']} channels, "
                f"{self._info['sample_rate']} Hz>")
