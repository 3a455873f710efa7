// What the sound process's two users of ALSA share: the sidetone and the voice keyer open their
// streams, name their devices and keep ALSA quiet the same way.
#pragma once
#include <stdint.h>

// The device named by the variable first, else by second (when not null), else "default".
const char* TermSoundDeviceName(const char* first, const char* second);

// Loads ALSA (the sound process alone does: term_alsa_library.cpp); false when it is not installed.
bool TermAlsaLoad();

#if KEYLOG_HAVE_ALSA
#include <alsa/asoundlib.h>

// ALSA's own messages have nowhere to go: the terminal is not the sound process's.
void TermAlsaQuiet();
// Opens the device name for non-blocking 16-bit interleaved playback at rate with channels (resampled
// where the card needs it), the buffer and period near the times asked for, started once startFrames
// are written (0: one period); null when it cannot be.
snd_pcm_t* TermAlsaOpenPlayback(const char* name, int rate, int channels, unsigned bufferUs, unsigned periodUs,
                                unsigned startFrames);
// Opens the device name for non-blocking 16-bit mono capture at rate, started; null when it cannot be.
snd_pcm_t* TermAlsaOpenCapture(const char* name, int rate, unsigned bufferUs, unsigned periodUs);
#endif
