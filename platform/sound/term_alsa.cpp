// The sound process's shared ALSA set-up (see term_alsa.h).
#include "platform/sound/term_alsa.h"

#include <stdlib.h>
#include <time.h>

// The device a variable names, else a second one, else "default".
const char* TermSoundDeviceName(const char* first, const char* second) {
    const char* name = getenv(first);
    if ((!name || !*name) && second) name = getenv(second);
    return name && *name ? name : "default";
}

#if KEYLOG_HAVE_ALSA

// Swallows one of ALSA's messages.
static void QuietAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

// Sends ALSA's messages nowhere.
void TermAlsaQuiet() { snd_lib_error_set_handler(QuietAlsaMessage); }

// Sets the common part of a stream up: interleaved 16-bit frames of channels at rate, the buffer and
// period near the times asked for.
static bool SetFormat(snd_pcm_t* pcm, snd_pcm_hw_params_t* hw, int rate, int channels, unsigned bufferUs,
                      unsigned periodUs) {
    unsigned r = (unsigned)rate;
    int dir = 0;
    return snd_pcm_hw_params_any(pcm, hw) >= 0 &&
           snd_pcm_hw_params_set_access(pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED) >= 0 &&
           snd_pcm_hw_params_set_format(pcm, hw, SND_PCM_FORMAT_S16) >= 0 &&
           snd_pcm_hw_params_set_channels(pcm, hw, (unsigned)channels) >= 0 &&
           snd_pcm_hw_params_set_rate_resample(pcm, hw, 1) >= 0 && snd_pcm_hw_params_set_rate(pcm, hw, r, 0) >= 0 &&
           snd_pcm_hw_params_set_buffer_time_near(pcm, hw, &bufferUs, &dir) >= 0 &&
           snd_pcm_hw_params_set_period_time_near(pcm, hw, &periodUs, &dir) >= 0 && snd_pcm_hw_params(pcm, hw) >= 0;
}

// Opens a playback stream set up as asked.
snd_pcm_t* TermAlsaOpenPlayback(const char* name, int rate, int channels, unsigned bufferUs, unsigned periodUs,
                                unsigned startFrames) {
    snd_pcm_t* pcm = nullptr;
    if (snd_pcm_open(&pcm, name, SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) return nullptr;
    snd_pcm_hw_params_t* hw;
    snd_pcm_sw_params_t* sw;
    snd_pcm_hw_params_alloca(&hw);
    snd_pcm_sw_params_alloca(&sw);
    int dir = 0;
    snd_pcm_uframes_t period = 0;
    bool ok = SetFormat(pcm, hw, rate, channels, bufferUs, periodUs) &&
              snd_pcm_hw_params_get_period_size(hw, &period, &dir) >= 0 && snd_pcm_sw_params_current(pcm, sw) >= 0 &&
              snd_pcm_sw_params_set_start_threshold(pcm, sw, startFrames ? startFrames : period) >= 0 &&
              snd_pcm_sw_params(pcm, sw) >= 0;
    if (!ok) {
        snd_pcm_close(pcm);
        return nullptr;
    }
    return pcm;
}

// Opens a capture stream set up as asked and starts it.
snd_pcm_t* TermAlsaOpenCapture(const char* name, int rate, unsigned bufferUs, unsigned periodUs) {
    snd_pcm_t* pcm = nullptr;
    if (snd_pcm_open(&pcm, name, SND_PCM_STREAM_CAPTURE, SND_PCM_NONBLOCK) < 0) return nullptr;
    snd_pcm_hw_params_t* hw;
    snd_pcm_hw_params_alloca(&hw);
    if (!SetFormat(pcm, hw, rate, 1, bufferUs, periodUs) || snd_pcm_prepare(pcm) < 0 || snd_pcm_start(pcm) < 0) {
        snd_pcm_close(pcm);
        return nullptr;
    }
    return pcm;
}

#endif
