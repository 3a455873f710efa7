// The voice keyer's recording, from the program's side: the memory file the sound process records
// into, mapped here too so the count recorded so far is always at hand, and copied out once it ends so
// nothing of it stays mapped.
#include <stdlib.h>
#include <string.h>

#include "platform/monotonic.h"
#include "platform/sound/term_voice.h"

#if KEYLOG_HAVE_ALSA
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include "platform/sound/term_alsa.h"
#include "platform/sound/term_voice_state.h"

// Hands the recording over to recordStop: frames of the memory file (all there is when frames is
// more), copied out so nothing of it stays mapped; none when the file is gone.
void TermVoiceHandOver(uint64_t frames) {
    pthread_mutex_lock(&TermVoice.lock);
    free(TermVoice.taken);
    TermVoice.taken = nullptr;
    TermVoice.takenFrames = 0;
    if (TermVoice.head) {
        uint64_t have = __atomic_load_n(&TermVoice.head->frames, __ATOMIC_ACQUIRE);
        uint64_t room = (TermVoice.headSize - TermVoiceRecordingData) / sizeof(int16_t);
        if (frames > have) frames = have;
        if (frames > room) frames = room;
        TermVoice.taken = (int16_t*)malloc(frames * sizeof(int16_t) + 2);
        if (TermVoice.taken) {
            memcpy(TermVoice.taken, (char*)TermVoice.head + TermVoiceRecordingData, frames * sizeof(int16_t));
            TermVoice.takenFrames = frames;
        }
        munmap(TermVoice.head, TermVoice.headSize);
        TermVoice.head = nullptr;
    }
    TermVoice.handed = true;
    pthread_cond_broadcast(&TermVoice.done);
    pthread_mutex_unlock(&TermVoice.lock);
    TermVoice.recordId = 0;
    TermVoice.recordDeadlineUs = 0;
}

// Starts a recording into a new memory file both processes map; one that cannot be made fails at once.
void TermVoiceStartRecording(const VoiceAsk& a) {
    if (TermVoice.recordId) TermVoiceHandOver(0);  // one recording at a time
    size_t size = TermVoiceRecordingData + a.frames * sizeof(int16_t);
    int fd = memfd_create("keylog-recording", MFD_CLOEXEC);
    void* m = fd >= 0 && ftruncate(fd, (off_t)size) == 0 ? mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0)
                                                         : MAP_FAILED;
    TermVoice.recordId = ++TermVoice.lastId;
    if (m != MAP_FAILED) {
        pthread_mutex_lock(&TermVoice.lock);
        TermVoice.head = (TermVoiceRecordingHead*)m;
        TermVoice.headSize = size;
        pthread_mutex_unlock(&TermVoice.lock);
    }
    bool sent = m != MAP_FAILED && TermVoiceSendRequest(VoiceAskRecord, TermVoice.recordId, 0, a.frames, a.rate, nullptr, fd);
    if (fd >= 0) close(fd);
    if (!sent) {
        TermVoice.failures.fetch_add(1);
        TermVoiceHandOver(0);
        TermVoicePublishIdle();
    }
}

// The recording ended by itself (the device failed) and was handed over then.
void TermVoiceHandedAlready() {
    pthread_mutex_lock(&TermVoice.lock);
    TermVoice.handed = true;
    pthread_cond_broadcast(&TermVoice.done);
    pthread_mutex_unlock(&TermVoice.lock);
}

/* ------------------------------------------------------------- entries */

// The published state.
VoiceStatus TermVoiceStatus() {
    pthread_mutex_lock(&TermVoice.lock);
    uint64_t recorded = TermVoice.head ? __atomic_load_n(&TermVoice.head->frames, __ATOMIC_ACQUIRE) : 0;
    pthread_mutex_unlock(&TermVoice.lock);
    return {TermVoice.phase.load(), TermVoice.endUs.load(), TermVoice.failures.load(), recorded};
}

// Starts recording.
bool TermVoiceRecordStart(int rate, size_t maxFrames) {
    if (!TermVoiceReadyForRequest()) return false;
    pthread_mutex_lock(&TermVoice.lock);
    free(TermVoice.taken);
    TermVoice.taken = nullptr;
    TermVoice.takenFrames = 0;
    TermVoice.handed = false;
    pthread_mutex_unlock(&TermVoice.lock);
    VoiceAsk a = TermVoiceAskOf(AskRecord);
    a.frames = maxFrames;
    a.rate = rate;
    TermVoiceAsk(a, VoiceRecording);
    return true;
}

// Ends the recording and takes its samples; waits a bounded while for the thread to hand them over.
size_t TermVoiceRecordStop(int16_t** mono) {
    *mono = nullptr;
    if (!TermVoice.started) return 0;
    TermVoiceAsk(TermVoiceAskOf(AskRecordStop));
    uint64_t until = MonotonicUs() + VoiceHandOverMaxUs + 200000;
    struct timespec ts = {(time_t)(until / 1000000u), (long)(until % 1000000u) * 1000};
    pthread_mutex_lock(&TermVoice.lock);
    while (!TermVoice.handed && pthread_cond_timedwait(&TermVoice.done, &TermVoice.lock, &ts) == 0) {
    }
    size_t frames = 0;
    if (TermVoice.handed) {
        *mono = TermVoice.taken;
        frames = TermVoice.takenFrames;
        TermVoice.taken = nullptr;
        TermVoice.takenFrames = 0;
    }
    pthread_mutex_unlock(&TermVoice.lock);
    return frames;
}

// Ends the thread: the sound stopped and PTT released first.

#endif
