// The browser side of the web backend: canvas, input, clock yields, the
// WebAudio device and the files a page hands to the program. The C++ side
// reaches it through EM_JS functions (platform/web/*.cpp).
var MG = {
  // Window messages waiting for the pump: [message, wParam, lParam].
  events: [],
  canvas: null,
  context: null,
  image: null,
  windowOpen: false,
  // The show was fullscreen; leaving fullscreen (the browser's own Escape)
  // ends it as an Escape release does.
  wasFullscreen: false,
  // Files by name: Uint8Array images fetched or dropped by the page.
  files: new Map(),
  // Called when the program's main returns.
  onEnd: null,
};

// --- yielding to the browser ----------------------------------------------

// setTimeout is clamped to about 4 ms once nested; a message on a channel
// comes back after the browser has run its other tasks, in about 0.05 ms.
MG.channel = new MessageChannel();
MG.channelWaiters = [];
MG.channel.port1.onmessage = () => {
  const wake = MG.channelWaiters.shift();
  if (wake) wake();
};
MG.yieldMs = (ms) => new Promise((resolve) => {
  if (ms >= 4) {
    setTimeout(resolve, ms);
  } else {
    MG.channelWaiters.push(resolve);
    MG.channel.port2.postMessage(0);
  }
});

// --- window ----------------------------------------------------------------

MG.sizeParam = () => {
  const w = Math.max(1, Math.min(0xFFFF, Math.round(window.innerWidth)));
  const h = Math.max(1, Math.min(0xFFFF, Math.round(window.innerHeight)));
  return (w | (h << 16)) | 0;
};

MG.queueKey = (event, up) => {
  if (!MG.windowOpen) return;
  const key = event.key === 'Escape' ? 0x1B : 0x100 + (event.keyCode & 0xFF);
  // Bit 30: the key was down before; bit 31: it is being released.
  const bits = 1 | ((up || event.repeat) ? (1 << 30) : 0) | (up ? (1 << 31) : 0);
  MG.events.push([up ? 0x0101 : 0x0100, key, bits | 0]);
  if (event.key === 'Escape') event.preventDefault();
};

MG.openWindow = (title) => {
  document.title = title;
  let canvas = document.getElementById('screen');
  if (!canvas) {
    canvas = document.createElement('canvas');
    canvas.id = 'screen';
    document.body.appendChild(canvas);
  }
  canvas.width = 640;
  canvas.height = 480;
  MG.canvas = canvas;
  MG.context = canvas.getContext('2d', { alpha: false });
  MG.image = MG.context.createImageData(640, 480);
  MG.windowOpen = true;
  window.addEventListener('keydown', (e) => MG.queueKey(e, false));
  window.addEventListener('keyup', (e) => MG.queueKey(e, true));
  window.addEventListener('resize', () => MG.events.push([0x0005, 0, MG.sizeParam()]));
  window.addEventListener('pagehide', () => MG.events.push([0x0010, 0, 0]));
  document.addEventListener('fullscreenchange', () => {
    if (document.fullscreenElement) {
      MG.wasFullscreen = true;
    } else if (MG.wasFullscreen) {
      MG.wasFullscreen = false;
      MG.events.push([0x0101, 0x1B, ((1 << 30) | (1 << 31) | 1) | 0]);
    }
  });
};

MG.present = (rgba, width, height) => {
  if (!MG.context) return;
  if (MG.image.width !== width || MG.image.height !== height) {
    MG.canvas.width = width;
    MG.canvas.height = height;
    MG.image = MG.context.createImageData(width, height);
  }
  // Straight from the program's memory (a view, not a copy).
  MG.context.putImageData(new ImageData(new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4),
                                        width, height), 0, 0);
};

// --- audio -------------------------------------------------------------------

// Runs in the AudioWorkletGlobalScope: plays the 16-bit stereo slices it is
// sent, in order, and counts the frames it played. Underruns give silence and
// lose nothing. It can keep a copy of the first frames it plays.
MG.workletMain = function () {
  class RingPlayer extends AudioWorkletProcessor {
    constructor() {
      super();
      this.queue = [];
      this.offset = 0;       // samples used of queue[0]
      this.played = 0;       // frames played
      this.underruns = 0;    // frames of silence for want of data since the start
      this.quanta = 0;
      this.gen = 0;          // which start of the device the counts belong to
      this.gaps = [];        // the first underruns: [context frame, length, frames played before]
      this.record = null;    // Int16Array of interleaved samples
      this.recorded = 0;     // samples kept
      this.port.onmessage = (e) => {
        const m = e.data;
        if (m.slice) this.queue.push(m.slice);
        else if (m.record) { this.record = new Int16Array(m.record * 2); this.recorded = 0; }
        else if (m.getRecording) {
          this.port.postMessage({ recording: this.record ? this.record.subarray(0, this.recorded) : null,
                                  played: this.played, underruns: this.underruns, gaps: this.gaps });
        } else if (m.reset !== undefined) {
          this.queue = []; this.offset = 0; this.played = 0; this.underruns = 0; this.gaps = []; this.gen = m.reset;
        }
      };
    }
    process(inputs, outputs) {
      const left = outputs[0][0];
      const right = outputs[0][1] || outputs[0][0];
      const n = left.length;
      for (let i = 0; i < n; ++i) {
        while (this.queue.length && this.offset >= this.queue[0].length) {
          this.queue.shift();
          this.offset = 0;
        }
        if (!this.queue.length) {
          left[i] = 0; right[i] = 0;
          if (this.gen && (!this.gaps.length || this.gaps[this.gaps.length - 1][2] !== this.played)) {
            if (this.gaps.length < 32) this.gaps.push([currentFrame + i, 0, this.played]);
          }
          if (this.gen && this.gaps.length) this.gaps[this.gaps.length - 1][1]++;
          this.underruns++;
          continue;
        }
        const s = this.queue[0];
        const l = s[this.offset], r = s[this.offset + 1];
        this.offset += 2;
        left[i] = l / 32768; right[i] = r / 32768;
        if (this.record && this.recorded < this.record.length) {
          this.record[this.recorded++] = l;
          this.record[this.recorded++] = r;
        }
        this.played++;
      }
      if (++this.quanta % 4 === 0) this.port.postMessage({ played: this.played, underruns: this.underruns, gen: this.gen });
      return true;
    }
  }
  registerProcessor('mg-ring-player', RingPlayer);
};

MG.audio = {
  context: null,     // the page's AudioContext, made on a user gesture
  node: null,
  ready: false,
  ring: 0,           // heap address of the player's ring
  ringBytes: 0,
  playing: false,
  gen: 0,            // one more on every start and stop of the device
  sent: 0,           // bytes handed to the worklet since the start
  played: 0,         // frames the worklet reported as played
  underruns: 0,
  aheadBytes: 32768, // what the worklet holds beyond what it played (170 ms)
  fresh: 0,          // the ring holds this stream's bytes up to here
  polled: -1,        // the position the render thread asked for last
  recordFrames: 0,
  recordingWaiter: null,
};

// Makes the AudioContext and loads the worklet; call from a user gesture
// (click, key) so that the browser lets it sound. Resolves to true when
// the worklet is ready.
MG.prepareAudio = async () => {
  const a = MG.audio;
  try {
    if (!a.context) {
      a.context = new AudioContext({ sampleRate: 48000, latencyHint: 'playback' });
      // A data: URL, since a page opened from a file cannot load a blob: one.
      const source = '(' + MG.workletMain.toString() + ')();';
      await a.context.audioWorklet.addModule('data:text/javascript,' + encodeURIComponent(source));
      a.node = new AudioWorkletNode(a.context, 'mg-ring-player',
                                    { numberOfInputs: 0, outputChannelCount: [2] });
      a.node.port.onmessage = (e) => {
        const m = e.data;
        if (m.recording !== undefined) {
          if (a.recordingWaiter) a.recordingWaiter(m);
          a.recordingWaiter = null;
          return;
        }
        if (m.gen !== a.gen) return;  // counts of an earlier start
        a.played = m.played;
        a.underruns = m.underruns;
        MG.feedAudio();
      };
      a.node.connect(a.context.destination);
      if (a.recordFrames > 0) a.node.port.postMessage({ record: a.recordFrames });
      a.ready = true;
    }
    if (a.context.state !== 'running') await a.context.resume();
  } catch (e) {
    console.error('audio unavailable:', e);
    a.ready = false;
  }
  return a.ready;
};

// Copies the ring's next bytes to the worklet, up to aheadBytes past what it
// played, and never past the bytes the ring is known to hold for their turn:
// the render thread asks for the position, then renders every block that
// position has left; when it asks again, the whole ring from there on is
// fresh, certainly its first half. A stalled page (a hidden tab's throttled
// timers) then gives silence, not old blocks again.
MG.feedAudio = () => {
  const a = MG.audio;
  if (!a.playing || !a.ready) return;
  const target = Math.min(a.played * 4 + a.aheadBytes, a.fresh);
  while (a.sent < target) {
    const at = a.sent % a.ringBytes;
    const n = Math.min(target - a.sent, a.ringBytes - at);
    const slice = new Int16Array(n / 2);
    slice.set(new Int16Array(HEAPU8.buffer, a.ring + at, n / 2));
    a.node.port.postMessage({ slice }, [slice.buffer]);
    a.sent += n;
  }
};

// The render thread's poll of the play position.
MG.pollAudio = () => {
  const a = MG.audio;
  if (a.polled >= 0) a.fresh = Math.max(a.fresh, a.polled + a.ringBytes / 2);
  a.polled = a.played * 4;
  MG.feedAudio();
  return a.polled;
};

// The worklet's copy of the first frames it played (Int16Array), with its
// counts.
MG.readRecording = () => new Promise((resolve) => {
  const a = MG.audio;
  if (!a.node) { resolve(null); return; }
  a.recordingWaiter = resolve;
  a.node.port.postMessage({ getRecording: true });
});
