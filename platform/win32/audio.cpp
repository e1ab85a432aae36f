// The waveform-audio output: one device, one WAVEHDR looping over the ring.
#include "platform/audio.h"

#include <windows.h>
#include <mmsystem.h>

struct AudioDevice {
  HWAVEOUT waveOut;
  WAVEHDR header;
};

namespace {
// The player opens at most one device at a time; nothing is allocated.
AudioDevice gDevice;
}  // namespace

AudioDevice* OpenAudioDevice() {
  WAVEFORMATEX format{};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = 2;
  format.nSamplesPerSec = 48000;
  format.nAvgBytesPerSec = 192000;
  format.nBlockAlign = 4;
  format.wBitsPerSample = 16;
  format.cbSize = 0;
  HWAVEOUT waveOut = nullptr;
  if (waveOutOpen(&waveOut, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR) {
    return nullptr;
  }
  gDevice = AudioDevice{};
  gDevice.waveOut = waveOut;
  return &gDevice;
}

void PrepareAudioRing(AudioDevice* device, uint8_t* ring, uint32_t bytes) {
  if (device == nullptr) return;
  WAVEHDR& h = device->header;
  h = WAVEHDR{};
  h.lpData = reinterpret_cast<LPSTR>(ring);
  h.dwBufferLength = bytes;
  h.dwFlags = WHDR_BEGINLOOP | WHDR_ENDLOOP;
  h.dwLoops = 0xFFFFFFFF;
  waveOutPrepareHeader(device->waveOut, &h, sizeof(WAVEHDR));
}

bool StartAudioRing(AudioDevice* device) {
  if (device == nullptr) return false;
  return waveOutWrite(device->waveOut, &device->header, sizeof(WAVEHDR)) == MMSYSERR_NOERROR;
}

uint32_t GetAudioPosition(AudioDevice* device) {
  if (device == nullptr) return 0;
  MMTIME time{};
  time.wType = TIME_BYTES;
  waveOutGetPosition(device->waveOut, &time, sizeof(MMTIME));
  return time.u.cb;
}

// waveOut reads the ring inside the system, which orders its own reads.
void PublishAudioRing(AudioDevice*) {}

void ResetAudioDevice(AudioDevice* device) {
  if (device != nullptr) waveOutReset(device->waveOut);
}

void UnprepareAudioRing(AudioDevice* device) {
  if (device != nullptr) waveOutUnprepareHeader(device->waveOut, &device->header, sizeof(WAVEHDR));
}

void CloseAudioDevice(AudioDevice* device) {
  if (device != nullptr) waveOutClose(device->waveOut);
}
