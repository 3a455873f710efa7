// ALSA loaded at run time, in the sound process alone: the programs are compiled against its header
// but never linked with it, so neither program's own process maps the library (nor, through it, a
// sound server's plugins). The calls the sound process makes are defined here under ALSA's own names
// and forward to the library that TermAlsaLoad found; before it is loaded (or when there is none)
// every call fails, and opening a device says there is none.
#include "platform/sound/term_alsa.h"

#if KEYLOG_HAVE_ALSA
#include <dlfcn.h>
#include <errno.h>

// The calls, each with the symbol version the programs were built against, its type and its answer
// when there is no library.
#define TERM_ALSA_CALLS(X)                                                                                       \
    X("ALSA_0.9", int, snd_lib_error_set_handler, (snd_lib_error_handler_t h), (h), -ENOSYS)                     \
    X("ALSA_0.9", int, snd_pcm_open, (snd_pcm_t * *pcm, const char* name, snd_pcm_stream_t s, int mode),         \
      (pcm, name, s, mode), -ENODEV)                                                                              \
    X("ALSA_0.9", int, snd_pcm_close, (snd_pcm_t * pcm), (pcm), -ENOSYS)                                         \
    X("ALSA_0.9", snd_pcm_sframes_t, snd_pcm_avail_update, (snd_pcm_t * pcm), (pcm), -ENOSYS)                    \
    X("ALSA_0.9", int, snd_pcm_delay, (snd_pcm_t * pcm, snd_pcm_sframes_t * d), (pcm, d), -ENOSYS)               \
    X("ALSA_0.9", int, snd_pcm_drop, (snd_pcm_t * pcm), (pcm), -ENOSYS)                                          \
    X("ALSA_0.9", int, snd_pcm_prepare, (snd_pcm_t * pcm), (pcm), -ENOSYS)                                       \
    X("ALSA_0.9", int, snd_pcm_start, (snd_pcm_t * pcm), (pcm), -ENOSYS)                                         \
    X("ALSA_0.9", snd_pcm_state_t, snd_pcm_state, (snd_pcm_t * pcm), (pcm), SND_PCM_STATE_DISCONNECTED)          \
    X("ALSA_0.9", int, snd_pcm_recover, (snd_pcm_t * pcm, int err, int silent), (pcm, err, silent), -ENOSYS)     \
    X("ALSA_0.9", snd_pcm_sframes_t, snd_pcm_writei, (snd_pcm_t * pcm, const void* b, snd_pcm_uframes_t n),      \
      (pcm, b, n), -ENOSYS)                                                                                       \
    X("ALSA_0.9", snd_pcm_sframes_t, snd_pcm_readi, (snd_pcm_t * pcm, void* b, snd_pcm_uframes_t n), (pcm, b, n), \
      -ENOSYS)                                                                                                    \
    X("ALSA_0.9", size_t, snd_pcm_hw_params_sizeof, (void), (), 0)                                               \
    X("ALSA_0.9", size_t, snd_pcm_sw_params_sizeof, (void), (), 0)                                               \
    X("ALSA_0.9", int, snd_pcm_hw_params, (snd_pcm_t * pcm, snd_pcm_hw_params_t * p), (pcm, p), -ENOSYS)         \
    X("ALSA_0.9", int, snd_pcm_hw_params_any, (snd_pcm_t * pcm, snd_pcm_hw_params_t * p), (pcm, p), -ENOSYS)     \
    X("ALSA_0.9.0rc4", int, snd_pcm_hw_params_get_period_size,                                                   \
      (const snd_pcm_hw_params_t* p, snd_pcm_uframes_t* f, int* dir), (p, f, dir), -ENOSYS)                      \
    X("ALSA_0.9", int, snd_pcm_hw_params_set_access, (snd_pcm_t * pcm, snd_pcm_hw_params_t * p, snd_pcm_access_t a), \
      (pcm, p, a), -ENOSYS)                                                                                       \
    X("ALSA_0.9.0rc4", int, snd_pcm_hw_params_set_buffer_time_near,                                              \
      (snd_pcm_t * pcm, snd_pcm_hw_params_t * p, unsigned* v, int* dir), (pcm, p, v, dir), -ENOSYS)             \
    X("ALSA_0.9", int, snd_pcm_hw_params_set_channels, (snd_pcm_t * pcm, snd_pcm_hw_params_t * p, unsigned v),   \
      (pcm, p, v), -ENOSYS)                                                                                       \
    X("ALSA_0.9", int, snd_pcm_hw_params_set_format, (snd_pcm_t * pcm, snd_pcm_hw_params_t * p, snd_pcm_format_t v), \
      (pcm, p, v), -ENOSYS)                                                                                       \
    X("ALSA_0.9.0rc4", int, snd_pcm_hw_params_set_period_time_near,                                              \
      (snd_pcm_t * pcm, snd_pcm_hw_params_t * p, unsigned* v, int* dir), (pcm, p, v, dir), -ENOSYS)             \
    X("ALSA_0.9", int, snd_pcm_hw_params_set_rate, (snd_pcm_t * pcm, snd_pcm_hw_params_t * p, unsigned v, int d), \
      (pcm, p, v, d), -ENOSYS)                                                                                    \
    X("ALSA_0.9", int, snd_pcm_hw_params_set_rate_resample, (snd_pcm_t * pcm, snd_pcm_hw_params_t * p, unsigned v), \
      (pcm, p, v), -ENOSYS)                                                                                       \
    X("ALSA_0.9", int, snd_pcm_sw_params, (snd_pcm_t * pcm, snd_pcm_sw_params_t * p), (pcm, p), -ENOSYS)         \
    X("ALSA_0.9", int, snd_pcm_sw_params_current, (snd_pcm_t * pcm, snd_pcm_sw_params_t * p), (pcm, p), -ENOSYS) \
    X("ALSA_0.9", int, snd_pcm_sw_params_set_start_threshold,                                                    \
      (snd_pcm_t * pcm, snd_pcm_sw_params_t * p, snd_pcm_uframes_t v), (pcm, p, v), -ENOSYS)

// The library's entries, found once by TermAlsaLoad (before the sound process starts its threads).
struct TermAlsaLibrary {
    void* handle;  // the library (null: not loaded, or there is none)
#define TERM_ALSA_SLOT(version, ret, name, params, args, none) ret(*name) params;
    TERM_ALSA_CALLS(TERM_ALSA_SLOT)
#undef TERM_ALSA_SLOT
};
static TermAlsaLibrary Alsa;

// Loads the library and finds its entries; false when it (or one of them) is not there.
bool TermAlsaLoad() {
    if (Alsa.handle) return true;
    void* handle = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!handle) return false;
    bool all = true;
#define TERM_ALSA_FIND(version, ret, name, params, args, none)                     \
    Alsa.name = (ret(*) params)dlvsym(handle, #name, version);                     \
    if (!Alsa.name) Alsa.name = (ret(*) params)dlsym(handle, #name);               \
    all = all && Alsa.name;
    TERM_ALSA_CALLS(TERM_ALSA_FIND)
#undef TERM_ALSA_FIND
    if (!all) {
        dlclose(handle);
        Alsa = TermAlsaLibrary();
        return false;
    }
    Alsa.handle = handle;
    return true;
}

// ALSA's calls, forwarded to the library loaded.
#define TERM_ALSA_FORWARD(version, ret, name, params, args, none) \
    ret name params { return Alsa.name ? Alsa.name args : none; }
TERM_ALSA_CALLS(TERM_ALSA_FORWARD)
#undef TERM_ALSA_FORWARD

#else  // no ALSA at build time

// There is nothing to load.
bool TermAlsaLoad() { return false; }

#endif
