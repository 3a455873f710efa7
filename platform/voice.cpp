// The voice keyer's device behind its driver, its PTT lead setting, and its files: message files
// checked with libsndfile before they are played, recordings scaled and written as WAV files.
#include "platform/voice.h"

#include <errno.h>
#include <sndfile.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include "platform/files.h"

// The driver the voice keyer plays through; null for none.
static const VoiceDriver* VoiceDevice = nullptr;

/* ------------------------------------------------------------ the driver */

// Picks the driver.
void VoiceUseDriver(const VoiceDriver* driver) { VoiceDevice = driver; }

// True when a driver is set.
bool VoiceHaveDriver() { return VoiceDevice != nullptr; }

// Readies the device.
void VoiceReady() {
    if (VoiceDevice) VoiceDevice->ready();
}

// Plays a message file with PTT.
bool VoicePlayFile(const char* path, const VoicePtt* ptt) { return VoiceDevice && VoiceDevice->playFile(path, ptt); }

// Plays samples without PTT.
bool VoicePlaySamples(const int16_t* mono, size_t frames, int rate) {
    return VoiceDevice && VoiceDevice->playSamples(mono, frames, rate);
}

// Stops the message that plays.
void VoiceStop() {
    if (VoiceDevice) VoiceDevice->stop();
}

// The device's state; idle without a device.
VoiceStatus VoiceCurrent() {
    if (VoiceDevice) return VoiceDevice->status();
    return {VoiceIdle, 0, 0, 0};
}

// Starts recording.
bool VoiceRecordStart(int rate, size_t maxFrames) { return VoiceDevice && VoiceDevice->recordStart(rate, maxFrames); }

// Ends the recording and hands over its samples.
size_t VoiceRecordStop(int16_t** mono) {
    *mono = nullptr;
    return VoiceDevice ? VoiceDevice->recordStop(mono) : 0;
}

// Stops the device for the end of the program.
void VoiceShutdown() {
    if (VoiceDevice) VoiceDevice->shutdown();
}

// The PTT lead from KEYLOG_PTT_LEAD, when it is a whole number of ms in range.
int VoicePttLeadMs(int fallbackMs) {
    const char* text = getenv("KEYLOG_PTT_LEAD");
    if (!text || !*text) return fallbackMs;
    char* end = nullptr;
    errno = 0;
    long ms = strtol(text, &end, 10);
    if (errno || *end || ms < 0 || ms > VoiceLeadMaxMs) return fallbackMs;
    return (int)ms;
}

/* ------------------------------------------------------------- the files */

// Checks a message file before it is played: its kind, sample format, channels, rate and length.
bool VoiceFileCheck(const char* path, VoiceFileInfo* info, char* why, size_t cap) {
    if (cap > 0) why[0] = 0;
    struct stat st;
    if (stat(path, &st) != 0) {
        snprintf(why, cap, "%s", errno == ENOENT ? "no such file" : strerror(errno));
        return false;
    }
    if (!S_ISREG(st.st_mode)) {  // a FIFO would block the open, a folder is no message
        snprintf(why, cap, "not a regular file");
        return false;
    }
    SF_INFO sf;
    memset(&sf, 0, sizeof sf);
    SNDFILE* file = sf_open(path, SFM_READ, &sf);
    if (!file) {
        FILE* probe = fopen(path, "rb");  // tell a file that cannot be read from one that is no sound
        if (!probe) snprintf(why, cap, "%s", strerror(errno));
        else snprintf(why, cap, "not a WAV file");
        if (probe) fclose(probe);
        return false;
    }
    sf_close(file);
    int kind = sf.format & SF_FORMAT_TYPEMASK, sub = sf.format & SF_FORMAT_SUBMASK;
    if ((kind != SF_FORMAT_WAV && kind != SF_FORMAT_WAVEX) || sub != SF_FORMAT_PCM_16)
        snprintf(why, cap, "not a 16-bit PCM WAV file");
    else if (sf.channels < 1 || sf.channels > 2)
        snprintf(why, cap, "%d channels (mono or stereo only)", sf.channels);
    else if (sf.samplerate < VoiceRateMin || sf.samplerate > VoiceRateMax)
        snprintf(why, cap, "%d Hz (8000-48000 only)", sf.samplerate);
    else if (sf.frames <= 0)
        snprintf(why, cap, "holds no sound");
    if (why[0]) return false;
    info->rate = sf.samplerate;
    info->channels = sf.channels;
    info->frames = (uint64_t)sf.frames;
    return true;
}

// Scales samples so the loudest one has the magnitude peak.
void VoiceNormalise(int16_t* samples, size_t count, int peak) {
    int loudest = 0;
    for (size_t i = 0; i < count; i++) {
        int m = samples[i] < 0 ? -(int)samples[i] : samples[i];
        if (m > loudest) loudest = m;
    }
    if (loudest == 0) return;
    double gain = (double)peak / loudest;
    for (size_t i = 0; i < count; i++) {
        double v = samples[i] * gain;
        long r = v < 0 ? (long)(v - 0.5) : (long)(v + 0.5);
        if (r > 32767) r = 32767;
        if (r < -32768) r = -32768;
        samples[i] = (int16_t)r;
    }
}

// Puts a 16- or 32-bit little-endian number into a header.
static void PutLe(uint8_t* at, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; i++) at[i] = (uint8_t)(value >> (8 * i));
}

// Writes the samples as a RIFF WAV (16-bit PCM mono) through an atomic rewrite of path.
bool VoiceFileWrite(const char* path, const int16_t* mono, size_t frames, int rate, char* why, size_t cap) {
    if (cap > 0) why[0] = 0;
    uint32_t dataBytes = (uint32_t)(frames * 2);
    uint8_t header[44];
    memcpy(header, "RIFF", 4);
    PutLe(header + 4, 36 + dataBytes, 4);
    memcpy(header + 8, "WAVEfmt ", 8);
    PutLe(header + 16, 16, 4);  // the format chunk's size
    PutLe(header + 20, 1, 2);   // PCM
    PutLe(header + 22, 1, 2);   // mono
    PutLe(header + 24, (uint32_t)rate, 4);
    PutLe(header + 28, (uint32_t)rate * 2, 4);  // bytes a second
    PutLe(header + 32, 2, 2);                   // bytes a frame
    PutLe(header + 34, 16, 2);                  // bits a sample
    memcpy(header + 36, "data", 4);
    PutLe(header + 40, dataBytes, 4);
    static TextFile f;  // large (its buffer): kept out of the stack
    f.fd = -1;
    f.temp[0] = 0;
    bool ok = FileCreateAtomic(&f, path) && FileWrite(&f, (const char*)header, sizeof header);
    uint8_t chunk[8192];
    for (size_t at = 0; ok && at < frames;) {
        size_t n = frames - at < sizeof chunk / 2 ? frames - at : sizeof chunk / 2;
        for (size_t i = 0; i < n; i++) PutLe(chunk + 2 * i, (uint16_t)mono[at + i], 2);
        ok = FileWrite(&f, (const char*)chunk, (int)(n * 2));
        at += n;
    }
    if (ok && FileCommit(&f)) return true;
    snprintf(why, cap, "%s", FileErrorText(FileError()));
    if (f.fd >= 0 || f.temp[0]) FileAbandon(&f);
    return false;
}
