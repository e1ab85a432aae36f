"""The Molten Glass module player (XM, MOD, S3M) from Python: songs decoded into numpy arrays.

    import molten_glass_music as mgm
    with mgm.Song("song.xm") as song:
        frames = song.render()          # (n, 2) int16, the whole song, once
        for block in song.blocks(1024): # or piece by piece
            ...

Built on the shared library libmolten-glass-music.so.1 through ctypes.
"""
import ctypes
import errno
import math
import os
import threading
import warnings as _warnings
from dataclasses import dataclass
from typing import Any, Dict, Iterator, List, Optional, Tuple, Union

import numpy as np

from . import _library
from ._library import LibraryNotFoundError

__all__ = ["Song", "Instrument", "Sample", "Envelope", "Pattern", "ModuleError", "LibraryNotFoundError",
           "CELL_DTYPE", "INTERPOLATIONS", "library_version", "library_path"]
__version__ = "1.1.0"

# mgm_error codes
OK = 0
NOT_MODULE = 1
TRUNCATED = 2
BEYOND_LIMITS = 3
OUT_OF_MEMORY = 4
CANNOT_READ = 5
BAD_ARGUMENT = 6

_DTYPES = {
    np.dtype(np.int16): "mgm_render_s16",
    np.dtype(np.float32): "mgm_render_f32",
}
_MONO_DTYPES = {
    np.dtype(np.int16): "mgm_render_mono_s16",
    np.dtype(np.float32): "mgm_render_mono_f32",
}

# mgm_set_interpolation's kinds by name (each the sample points it reads,
# as openmpt123's --filter counts them).
INTERPOLATIONS: Dict[str, int] = {"nearest": 1, "linear": 2, "cubic": 4, "sinc": 8}

# Calls up to this many frames keep the GIL (see _library.holding_gil);
# longer ones release it, so that other threads run meanwhile.
_HOLD_GIL_FRAMES = 4096
# What blocks() renders at once while nothing else is asked of the song.
_READ_AHEAD_FRAMES = 65536

# One pattern cell, as mgm_cell: note (0 none, 1 ... 96, 97 key off),
# instrument (from 1), volume column byte, effect (0 ... 35), parameter.
CELL_DTYPE = np.dtype([("note", "u1"), ("instrument", "u1"), ("volume", "u1"),
                       ("effect", "u1"), ("param", "u1")])

Source = Union[str, "os.PathLike[str]", "os.PathLike[bytes]", bytes, bytearray, memoryview]


class ModuleError(Exception):
    """The loader refused the module: `code` (NOT_MODULE, TRUNCATED, ...)
    and `message`, the loader's one line."""

    def __init__(self, code: int, message: str) -> None:
        super().__init__(message)
        self.code = code
        self.message = message


@dataclass(frozen=True)
class Envelope:
    """An instrument's volume or panning envelope: (tick, value 0 ... 64)
    points and the point numbers of its sustain and loop."""
    points: Tuple[Tuple[int, int], ...]
    on: bool
    sustain_on: bool
    loop_on: bool
    sustain: int
    loop_start: int
    loop_end: int


@dataclass(frozen=True)
class Sample:
    """One sample of an instrument, as stored (lengths in sample points)."""
    name: str
    length: int
    loop_start: int
    loop_length: int
    loop_type: int  # 0 none, 1 forward, 2 ping-pong
    bits: int       # 8 or 16
    packed: bool    # 4-bit packed (ModPlug) data
    volume: int     # 0 ... 64
    finetune: int   # -128 ... 127
    panning: int    # 0 ... 255
    relative_note: int


@dataclass(frozen=True)
class Instrument:
    """One instrument with its samples (index from 0, as in the song)."""
    index: int
    name: str
    samples: Tuple[Sample, ...]
    fadeout: int
    volume_envelope: Envelope
    panning_envelope: Envelope
    vibrato_type: int
    vibrato_sweep: int
    vibrato_depth: int
    vibrato_rate: int
    keymap: Tuple[int, ...]  # sample number (from 0) for each of the 96 notes


@dataclass(frozen=True)
class Pattern:
    """One pattern: `cells` is a (rows, channels) array of CELL_DTYPE
    (cells["note"][row, channel] ...); all zero for a pattern stored
    without cells or a blank one the order table names."""
    index: int
    rows: int
    packed_bytes: int
    stored: bool
    has_cells: bool
    cells: np.ndarray


def library_version() -> str:
    """The shared library's version, e.g. "1.1.0"."""
    v = _library.load().mgm_version()
    return f"{v // 10000}.{v // 100 % 100}.{v % 100}"


def library_path() -> str:
    """Where the shared library in use was loaded from."""
    return _library.loaded_path()


def _text(raw: bytes) -> str:
    return raw.decode("ascii", "replace")


def _file_error(path: Union[str, bytes], message: str) -> OSError:
    """The OSError Python itself gives for a file the library cannot read
    (FileNotFoundError, IsADirectoryError, PermissionError ... with its
    errno), or OSError(EIO) when it opens but cannot be read."""
    try:
        with open(path, "rb") as f:
            f.read(1)
    except OSError as e:
        return e
    return OSError(errno.EIO, message, os.fsdecode(path))


class Song:
    """One module (XM, MOD, S3M or IT) and its playback position.

    `source` is a path (str or os.PathLike) or the module's bytes (any
    bytes-like object). `repeat`: 0 plays once, n plays n more passes, -1
    for ever. A file that cannot be read raises the OSError Python's own
    open() would (FileNotFoundError, IsADirectoryError ...); a module the
    loader refuses raises ModuleError.

    Threads: calls on one song are serialized by its own lock; different
    songs decode on different threads at once. The library's renders of
    more than 4096 frames release the GIL; shorter ones keep it (handing it
    over costs more than they take). render() and blocks() of short pieces
    read ahead in longer ones, so that they too leave the GIL to others."""

    def __init__(self, source: Source, sample_rate: int = 48000, repeat: int = 0) -> None:
        lib = _library.load()
        for name, value in (("sample_rate", sample_rate), ("repeat", repeat)):
            if isinstance(value, bool) or not isinstance(value, int):
                raise TypeError(f"{name} must be an int, not {type(value).__name__}")
        # Out-of-range values are the library's to judge (its message below);
        # only what does not fit the C fields is stopped here.
        if not 0 < sample_rate < 2**32 or not -2**31 <= repeat < 2**31:
            raise ValueError(f"sample_rate {sample_rate} or repeat {repeat} is out of range")
        self._lib = lib
        self._quick = _library.holding_gil()
        self._handle: Optional[int] = None
        self._lock = threading.RLock()
        self._repeat = repeat
        self._ahead: Optional[np.ndarray] = None  # frames rendered, not handed out yet
        self._ahead_allowed = True
        options = _library.Options(sample_rate, repeat)
        error = _library.Error()
        path = None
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
            if error.code == CANNOT_READ and path is not None:
                raise _file_error(os.fspath(source), message)  # type: ignore[arg-type]
            raise ModuleError(error.code, message)
        self._handle = handle
        self._info = self._get_info()
        self._warn()

    def _warn(self) -> None:
        """A damaged or odd module loads with a warning: Python's warnings
        take it (the library's one line)."""
        if self._info["warnings"]:
            _warnings.warn(self._info["warning"] or "the module is damaged or odd", stacklevel=3)

    # Lifetime

    def close(self) -> None:
        """Frees the song; later calls raise ValueError. Closing twice is fine."""
        lock = getattr(self, "_lock", None)
        if lock is None:
            return
        with lock:
            if self._handle:
                self._lib.mgm_close(self._handle)
                self._handle = None
                self._ahead = None

    def __enter__(self) -> "Song":
        return self

    def __exit__(self, *exc: Any) -> None:
        self.close()

    def __del__(self) -> None:
        self.close()

    @property
    def closed(self) -> bool:
        return not self._handle

    def _open_handle(self) -> int:
        if not self._handle:
            raise ValueError("the song is closed")
        return self._handle

    # Sound

    def render(self, frames: Optional[int] = None, dtype: Any = "int16") -> np.ndarray:
        """The next `frames` frames as an (n, 2) array of left and right;
        n < frames only at the song's end, 0 once it has ended. None: the
        rest of the song (refused for a song that repeats for ever).
        dtype "int16" (xm-render's samples) or "float32" (the same mix
        before rounding and clipping, 1.0 = 32768).

        Calls of fewer than 65536 frames read ahead as blocks() does, until
        the first call that looks at the song or changes it (state, mute,
        seek ...): that one puts the song back where the frames handed out
        end, and from then on render() reads no further than asked (so a
        program that looks at the state after every call pays for that
        once). Nothing of it shows but the speed."""
        dt = np.dtype(dtype)
        if dt not in _DTYPES:
            raise ValueError(f"dtype must be int16 or float32, not {dt}")
        if frames is not None:
            if isinstance(frames, bool) or not isinstance(frames, (int, np.integer)):
                raise TypeError(f"frames must be an int or None, not {type(frames).__name__}")
            if frames < 0:
                raise ValueError(f"frames is negative ({frames})")
            frames = int(frames)
            if 0 < frames < _READ_AHEAD_FRAMES:
                with self._lock:
                    return self._next_block(self._open_handle(), frames, dt)
            out = np.empty((frames, 2), dt)
            n = self.render_into(out)
            return out[:n]
        with self._lock:
            handle = self._open_handle()
            if self._repeat == -1:
                raise ValueError("render() of the rest of a song that repeats for ever")
            self._settle()
            state = self._get_state(handle)
            # Play once: the rest is known, one call renders it all.
            rest = (self._info["duration_seconds"] - state.position_seconds) * self._info["sample_rate"]
            size = max(int(math.ceil(rest)) + 2, 1) if self._repeat == 0 and state.pass_ == 1 else 1 << 20
            chunks = []
            while True:
                out = np.empty((size, 2), dt)
                n = self._render(handle, out, 0, size)
                chunks.append(out[:n] if n > size // 2 else out[:n].copy())
                if n < size:
                    break
                size = 1 << 20
        return chunks[0] if len(chunks) == 1 else np.concatenate(chunks)

    def render_into(self, out: np.ndarray) -> int:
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
            handle = self._open_handle()
            done = self._take_ahead(out)
            return done + self._render(handle, out, done, out.shape[0] - done)

    def blocks(self, frames: int = 1024, dtype: Any = "int16") -> Iterator[np.ndarray]:
        """Yields the song as (frames, 2) arrays (the last one shorter)
        until its end: they join to what render() gives. Reads ahead in
        pieces of 65536 frames with the GIL released, as long as nothing
        else is asked of the song; the first call that looks at it or
        changes it (state, seek, mute, repeat ...) puts it back exactly
        where the blocks handed out end, and the blocks go on frame-exact
        from there, `frames` at a time."""
        if isinstance(frames, bool) or not isinstance(frames, (int, np.integer)) or frames <= 0:
            raise ValueError(f"frames must be a positive int, not {frames!r}")
        frames = int(frames)
        dt = np.dtype(dtype)
        if dt not in _DTYPES:
            raise ValueError(f"dtype must be int16 or float32, not {dt}")
        with self._lock:
            self._open_handle()
            self._settle()
            self._ahead_allowed = True
        while True:
            with self._lock:
                block = self._next_block(self._open_handle(), frames, dt)
            if len(block) == 0:
                return
            yield block
            if len(block) < frames:
                return

    def _next_block(self, handle: int, frames: int, dt: np.dtype) -> np.ndarray:
        """The next `frames` frames (fewer at the end), from what was read
        ahead, reading ahead whole blocks per piece so that each block is a
        view of one piece: a copy would release the GIL (numpy does, for
        copies this large), and every release costs a hand-over when
        threads are busy."""
        piece = max(1, _READ_AHEAD_FRAMES // frames) * frames
        ahead = self._ahead
        if ahead is not None and ahead.dtype == dt and len(ahead) >= frames:
            block, rest = ahead[:frames], ahead[frames:]
        elif ahead is None and self._ahead_allowed and frames < _READ_AHEAD_FRAMES:
            chunk = np.empty((piece, 2), dt)
            got = self._render(handle, chunk, 0, piece)
            block, rest = chunk[:min(frames, got)], chunk[min(frames, got):got]
        else:
            # A rest shorter than a block, another dtype, or no reading ahead.
            block = np.empty((frames, 2), dt)
            n = self._take_ahead(block)
            block, rest = block[:n + self._render(handle, block, n, frames - n)], block[:0]
        self._ahead = rest if len(rest) > 0 else None
        return block

    def _take_ahead(self, out: np.ndarray) -> int:
        """Hands out what blocks() rendered ahead, first; 0 if none."""
        if self._ahead is None:
            return 0
        if self._ahead.dtype != out.dtype:
            self._settle()
            return 0
        n = min(len(self._ahead), out.shape[0])
        out[:n] = self._ahead[:n]
        rest = self._ahead[n:]
        self._ahead = rest if len(rest) > 0 else None
        return n

    def _settle(self) -> None:
        """Puts the library's song back where the frames handed out end
        (a seek to the frame before, then that one frame: so the library
        has mixed exactly what it would have) and stops reading ahead."""
        self._ahead_allowed = False
        if self._ahead is None:
            return
        pending = len(self._ahead)
        self._ahead = None
        handle = self._open_handle()
        rate = self._info["sample_rate"]
        rendered = round(self._get_state(handle).position_seconds * rate)
        delivered = rendered - pending
        scratch = np.empty((1, 2), np.int16)
        if delivered <= 0:
            self._check(self._lib.mgm_seek_seconds(handle, 0.0), "seek")
            return
        self._check(self._lib.mgm_seek_seconds(handle, (delivered - 0.5) / rate), "seek")
        self._render(handle, scratch, 0, 1)

    def _render(self, handle: int, out: np.ndarray, first: int, count: int) -> int:
        if count <= 0:
            return 0
        lib = self._quick if count <= _HOLD_GIL_FRAMES else self._lib
        address = out.ctypes.data + first * out.strides[0]
        return getattr(lib, _DTYPES[out.dtype])(handle, address, count)

    # Moving about

    def seek(self, seconds: float) -> None:
        """Continues at frame floor(seconds x rate) of the render from the
        start, bit for bit; beyond the end the song has ended."""
        seconds = float(seconds)
        if not seconds >= 0 or seconds > 1e9:
            raise ValueError(f"cannot seek to {seconds} seconds")
        with self._lock:
            handle = self._open_handle()
            self._ahead = None
            self._ahead_allowed = False
            self._check(self._lib.mgm_seek_seconds(handle, seconds), "seek")

    def seek_order(self, order: int, row: int = 0) -> None:
        """Continues where that order's row starts (from 0)."""
        if not 0 <= order < self._info["orders"] or not 0 <= row < 2**32:
            raise IndexError(f"order {order} is outside 0 ... {self._info['orders'] - 1}")
        with self._lock:
            handle = self._open_handle()
            self._ahead = None
            self._ahead_allowed = False
            self._check(self._lib.mgm_seek_order(handle, order, row), "seek_order")

    @property
    def repeat(self) -> int:
        return self._repeat

    @repeat.setter
    def repeat(self, value: int) -> None:
        if isinstance(value, bool) or not isinstance(value, int) or not -1 <= value < 2**31:
            raise ValueError(f"repeat must be -1, 0 or more, not {value!r}")
        with self._lock:
            handle = self._open_handle()
            self._settle()
            self._lib.mgm_set_repeat(handle, value)
            self._repeat = value

    def mute(self, channel: int, muted: bool = True) -> None:
        """Silences a channel (from 0) or brings it back (muted=False); it
        plays on unheard. Heard from the next block of 1024 frames."""
        if isinstance(channel, bool) or not isinstance(channel, (int, np.integer)):
            raise TypeError("channel must be an int")
        if not 0 <= channel < self._info["channels"]:
            raise IndexError(f"channel {channel} is outside 0 ... {self._info['channels'] - 1}")
        with self._lock:
            handle = self._open_handle()
            self._settle()
            self._lib.mgm_set_channel_mute(handle, int(channel), 1 if muted else 0)

    # Render controls: each heard from the frames rendered after it is set
    # (interpolation, separation and channel volumes from the library's
    # next block of 1024 frames); a value out of range raises ValueError
    # and changes nothing.

    def _set(self, name: str, *args: Any) -> None:
        with self._lock:
            handle = self._open_handle()
            self._settle()
            if getattr(self._lib, name)(handle, *args) != OK:
                raise ValueError(f"{name[8:].replace('_', ' ')} {args[-1]!r} is out of range")

    def _get(self, name: str, kind: Any) -> Any:
        value = kind()
        with self._lock:
            self._check(getattr(self._lib, name)(self._open_handle(), ctypes.byref(value)), name[8:])
        return value.value

    @staticmethod
    def _number(value: Any, what: str, kinds: Tuple[type, ...]) -> None:
        if isinstance(value, bool) or not isinstance(value, kinds):
            raise TypeError(f"{what} must be a number, not {type(value).__name__}")

    @property
    def interpolation(self) -> str:
        """How the samples are resampled: "nearest", "linear" (the
        default), "cubic" (4-point) or "sinc" (8-tap windowed sinc)."""
        with self._lock:
            kind = self._lib.mgm_get_interpolation(self._open_handle())
        return next(name for name, value in INTERPOLATIONS.items() if value == kind)

    @interpolation.setter
    def interpolation(self, name: str) -> None:
        if not isinstance(name, str) or name not in INTERPOLATIONS:
            raise ValueError(f"interpolation must be one of {', '.join(INTERPOLATIONS)}, not {name!r}")
        self._set("mgm_set_interpolation", INTERPOLATIONS[name])

    @property
    def gain_millibel(self) -> int:
        """The output's gain in 1/100 dB, -10000 ... 2000 (0: as it is)."""
        return int(self._get("mgm_get_gain_millibel", ctypes.c_int32))

    @gain_millibel.setter
    def gain_millibel(self, value: int) -> None:
        self._number(value, "gain_millibel", (int, np.integer))
        if not -2**31 <= value < 2**31:
            raise ValueError(f"gain millibel {value!r} is out of range")
        self._set("mgm_set_gain_millibel", int(value))

    @property
    def tempo_factor(self) -> float:
        """Every tick lasts 1/factor as long, 0.25 ... 4 (1: as written);
        duration follows it."""
        return float(self._get("mgm_get_tempo_factor", ctypes.c_double))

    @tempo_factor.setter
    def tempo_factor(self, value: float) -> None:
        self._number(value, "tempo_factor", (int, float, np.integer, np.floating))
        self._set("mgm_set_tempo_factor", float(value))
        self._info = self._get_info()

    @property
    def pitch_factor(self) -> float:
        """Every frequency times the factor, 0.25 ... 4 (2: an octave up)."""
        return float(self._get("mgm_get_pitch_factor", ctypes.c_double))

    @pitch_factor.setter
    def pitch_factor(self, value: float) -> None:
        self._number(value, "pitch_factor", (int, float, np.integer, np.floating))
        self._set("mgm_set_pitch_factor", float(value))

    @property
    def stereo_separation(self) -> int:
        """How far apart the channels sound, in percent, 0 (mono) ... 200;
        each format's default until set (100 for XM, 50 for MOD)."""
        return int(self._get("mgm_get_stereo_separation_percent", ctypes.c_int))

    @stereo_separation.setter
    def stereo_separation(self, value: int) -> None:
        self._number(value, "stereo_separation", (int, np.integer))
        if not -2**31 <= value < 2**31:
            raise ValueError(f"stereo separation percent {value!r} is out of range")
        self._set("mgm_set_stereo_separation_percent", int(value))

    def channel_volume(self, channel: int) -> int:
        """A channel's volume (from 0), 0 ... 64."""
        self._channel(channel)
        volume = ctypes.c_uint32()
        with self._lock:
            self._check(self._lib.mgm_get_channel_volume(self._open_handle(), int(channel), ctypes.byref(volume)),
                        "channel volume")
        return int(volume.value)

    def set_channel_volume(self, channel: int, volume: int) -> None:
        """Scales a channel's voices by volume / 64 (0 ... 64; 64 as the
        song plays it), ramped there without a click."""
        self._channel(channel)
        self._number(volume, "volume", (int, np.integer))
        if not 0 <= volume <= 64:
            raise ValueError(f"channel volume {volume!r} is outside 0 ... 64")
        self._set("mgm_set_channel_volume", int(channel), int(volume))

    def _channel(self, channel: int) -> None:
        if isinstance(channel, bool) or not isinstance(channel, (int, np.integer)):
            raise TypeError("channel must be an int")
        if not 0 <= channel < self._info["channels"]:
            raise IndexError(f"channel {channel} is outside 0 ... {self._info['channels'] - 1}")

    def render_mono(self, frames: int, dtype: Any = "int16") -> np.ndarray:
        """The next `frames` frames as one side, (left + right) / 2 of the
        mix: a 1-D array, shorter only at the song's end."""
        dt = np.dtype(dtype)
        if dt not in _MONO_DTYPES:
            raise ValueError(f"dtype must be int16 or float32, not {dt}")
        if isinstance(frames, bool) or not isinstance(frames, (int, np.integer)) or frames < 0:
            raise ValueError(f"frames must be an int of 0 or more, not {frames!r}")
        out = np.empty(int(frames), dt)
        with self._lock:
            handle = self._open_handle()
            self._settle()
            n = getattr(self._lib, _MONO_DTYPES[dt])(handle, out.ctypes.data, len(out)) if len(out) else 0
        return out[:n]

    # What it is and what it plays

    @property
    def sample_rate(self) -> int:
        """Frames per second of the output."""
        self._open_handle()
        return int(self._info["sample_rate"])

    @property
    def channels(self) -> int:
        """The module's channels (tracks), not the output's two sides."""
        self._open_handle()
        return int(self._info["channels"])

    @property
    def duration(self) -> float:
        """Seconds of one pass: exactly what play-once renders."""
        self._open_handle()
        return float(self._info["duration_seconds"])

    @property
    def warnings(self) -> int:
        """What was odd or damaged in the file, as the library's warning
        bits (MGM_WARNING_*); 0 for none. info["warning"] says it in one
        line, which Python's warnings also get when the song opens."""
        self._open_handle()
        return int(self._info["warnings"])

    @property
    def info(self) -> Dict[str, Any]:
        """A dict of the module's facts (mgm_info's fields; `order_table`
        holds the orders in use)."""
        self._open_handle()
        return dict(self._info, order_table=list(self._info["order_table"]))

    @property
    def state(self) -> Dict[str, Any]:
        """A dict of what plays now (mgm_state's fields; `channel` is a list
        of `channels` dicts)."""
        with self._lock:
            handle = self._open_handle()
            self._settle()
            s = self._get_state(handle)
        return {
            "order": s.order, "pattern": s.pattern, "row": s.row, "tick": s.tick,
            "speed": s.speed, "bpm": s.bpm, "pass": s.pass_, "ended": bool(s.ended),
            "position_seconds": s.position_seconds, "channels": s.channels, "voices": s.voices,
            "channel": [{"note": c.note, "instrument": c.instrument, "volume": c.volume,
                         "panning": c.panning, "level": c.level, "muted": bool(c.muted)}
                        for c in s.channel[:s.channels]],
        }

    @property
    def instruments(self) -> List[Instrument]:
        """Every instrument, each with its samples."""
        with self._lock:
            handle = self._open_handle()
            return [self._instrument(handle, i) for i in range(self._info["instruments"])]

    @property
    def samples(self) -> List[Sample]:
        """Every sample of every instrument, in order."""
        return [s for instrument in self.instruments for s in instrument.samples]

    @property
    def patterns(self) -> List[Pattern]:
        """Every pattern (the blank ones the order table names included)."""
        with self._lock:
            handle = self._open_handle()
            return [self._pattern(handle, p) for p in range(self._info["patterns"])]

    def pattern(self, index: int) -> Pattern:
        """One pattern with its cells."""
        if isinstance(index, bool) or not isinstance(index, (int, np.integer)):
            raise TypeError("index must be an int")
        if not 0 <= index < self._info["patterns"]:
            raise IndexError(f"pattern {index} is outside 0 ... {self._info['patterns'] - 1}")
        with self._lock:
            return self._pattern(self._open_handle(), int(index))

    def _instrument(self, handle: int, index: int) -> Instrument:
        r = _library.InstrumentRecord()
        self._check(self._quick.mgm_get_instrument(handle, index, ctypes.byref(r)), "instrument")
        samples = []
        for s in range(r.samples):
            sr = _library.SampleRecord()
            self._check(self._quick.mgm_get_sample(handle, index, s, ctypes.byref(sr)), "sample")
            samples.append(Sample(_text(sr.name), sr.length, sr.loop_start, sr.loop_length, sr.loop_type,
                                  sr.bits, bool(sr.packed), sr.volume, sr.finetune, sr.panning,
                                  sr.relative_note))

        def envelope(e: _library.Envelope) -> Envelope:
            return Envelope(tuple((e.x[i], e.y[i]) for i in range(min(e.points, 12))), bool(e.on),
                            bool(e.sustain_on), bool(e.loop_on), e.sustain, e.loop_start, e.loop_end)
        return Instrument(index, _text(r.name), tuple(samples), r.fadeout, envelope(r.volume_envelope),
                          envelope(r.panning_envelope), r.vibrato_type, r.vibrato_sweep, r.vibrato_depth,
                          r.vibrato_rate, tuple(r.keymap))

    def _pattern(self, handle: int, index: int) -> Pattern:
        r = _library.PatternRecord()
        self._check(self._quick.mgm_get_pattern(handle, index, ctypes.byref(r)), "pattern")
        channels = self._info["channels"]
        cells = np.zeros((r.rows, channels), CELL_DTYPE)
        if r.has_cells:
            raw = cells.view(np.uint8).reshape(-1)
            cell = _library.CellRecord()
            get = self._quick.mgm_get_cell
            for row in range(r.rows):
                for channel in range(channels):
                    self._check(get(handle, index, row, channel, ctypes.byref(cell)), "cell")
                    at = (row * channels + channel) * 5
                    raw[at:at + 5] = (cell.note, cell.instrument, cell.volume, cell.effect, cell.param)
        return Pattern(index, r.rows, r.packed_bytes, bool(r.stored), bool(r.has_cells), cells)

    def _get_info(self) -> Dict[str, Any]:
        i = _library.Info()
        self._check(self._lib.mgm_get_info(self._handle, ctypes.byref(i)), "info")
        info = {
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
        return info

    def _get_state(self, handle: int) -> _library.State:
        s = _library.State()
        self._check(self._quick.mgm_get_state(handle, ctypes.byref(s)), "state")
        return s

    @staticmethod
    def _check(code: int, what: str) -> None:
        if code != OK:
            raise ValueError(f"{what}: the library refused it (code {code})")

    def __repr__(self) -> str:
        if self.closed:
            return "<molten_glass_music.Song (closed)>"
        return (f"<molten_glass_music.Song {self._info['title']!r}, {self._info['channels']} channels, "
                f"{self._info['sample_rate']} Hz>")
