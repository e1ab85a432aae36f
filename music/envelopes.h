// Instrument envelopes, fade-out and auto-vibrato: stepped once per tick for
// every channel.
#pragma once
#include <cstdint>

namespace mgm {

struct Channel;
struct Instrument;

enum EnvelopeKind : uint8_t {
  VOLUME_ENVELOPE = 0,
  PANNING_ENVELOPE = 1,
};

// One tick of the chosen envelope; sets its update flag on every call.
void StepEnvelope(Channel* channel, const Instrument* instrument, EnvelopeKind kind);
// Releases the channel's note (key-off): sustain points no longer hold and
// the fade-out begins. Without a volume envelope the note is also silenced by
// setting the channel's volume to 0 (unless cutWithoutEnvelope is false), so
// a later volume command brings it back, fading.
void ReleaseNote(Channel* channel, const Instrument* instrument, bool cutWithoutEnvelope);
// fadeoutVolume -= the instrument's fade-out, not below 0; after tick 0 it
// also asks for a volume update.
void StepFadeout(Channel* channel, const Instrument* instrument, bool afterFirstTick);
// Adds the instrument's automatic vibrato to periodDelta.
void StepAutoVibrato(Channel* channel, const Instrument* instrument);
// Moves the volume envelope to tick `position` (effect L).
void SetEnvelopePosition(Channel* channel, const Instrument* instrument, uint32_t position);
// Envelope and auto-vibrato progress back to the start of a note (tick
// counters, points, slopes, done flags, key-off, sweep and position).
void RestartEnvelopes(Channel* channel);

}  // namespace mgm
