// The voice keyer's part of the sound process, spoken to over its socket as the program does, on
// ALSA's "null" devices: a message is opened and told with its length, sounds no earlier than the
// instant it is given, is told done; a file that cannot be read is told failed; a stop or a new
// message cuts the one in hand short; samples and recordings travel in memory files; the process
// ends when the program's end of the socket closes.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/monotonic.h"
#include "platform/sound/term_alsa.h"
#include "platform/sound/term_voice_process.h"

namespace {

// Writes a 16-bit PCM mono WAV of frames samples at rate.
void WriteWav(const char* path, int rate, int frames) {
    FILE* f = fopen(path, "wb");
    ASSERT_NE(f, nullptr);
    uint32_t data = (uint32_t)frames * 2, riff = 36 + data, fmt = 16, byteRate = (uint32_t)rate * 2;
    uint16_t pcm = 1, channels = 1, align = 2, bits = 16;
    uint32_t r = (uint32_t)rate;
    fwrite("RIFF", 1, 4, f), fwrite(&riff, 4, 1, f), fwrite("WAVEfmt ", 1, 8, f), fwrite(&fmt, 4, 1, f);
    fwrite(&pcm, 2, 1, f), fwrite(&channels, 2, 1, f), fwrite(&r, 4, 1, f), fwrite(&byteRate, 4, 1, f);
    fwrite(&align, 2, 1, f), fwrite(&bits, 2, 1, f), fwrite("data", 1, 4, f), fwrite(&data, 4, 1, f);
    for (int i = 0; i < frames; i++) {
        int16_t v = (int16_t)(i % 40 < 20 ? 8000 : -8000);
        fwrite(&v, 2, 1, f);
    }
    fclose(f);
}

// A voice part in a process of its own (it ends the process when the socket closes), and the
// program's end of its socket.
struct VoicePart {
    pid_t pid = -1;
    int sock = -1;
    char dir[64];

    VoicePart() {
        snprintf(dir, sizeof dir, "/tmp/keylog-voicepart-XXXXXX");
        if (!mkdtemp(dir)) dir[0] = 0;
        setenv("KEYLOG_VOICE", "null", 1);
        setenv("KEYLOG_MIC", "null", 1);
        int sv[2];
        if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sv) != 0) return;
        pid = fork();
        if (pid == 0) {
            close(sv[0]);
            TermAlsaLoad();
            TermVoiceProcessStart(sv[1]);
            for (;;) pause();
        }
        close(sv[1]);
        sock = sv[0];
    }
    ~VoicePart() {
        if (sock >= 0) close(sock);
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        unsetenv("KEYLOG_VOICE");
        unsetenv("KEYLOG_MIC");
        if (dir[0]) system((std::string("rm -rf ") + dir).c_str());
    }
    std::string Path(const char* name) const { return std::string(dir) + "/" + name; }

    // Sends one request.
    void Ask(int kind, uint32_t id, const std::string& path = "", uint64_t startUs = 0, uint64_t frames = 0,
             int rate = 0, int fd = -1) {
        ASSERT_TRUE(TermVoiceSendRequestOn(sock, kind, id, startUs, frames, rate, path.c_str(), fd));
    }
    // The next report within ms; kind 0 when none came.
    TermVoiceReport Told(int ms = 2000) {
        TermVoiceReport r;
        memset(&r, 0, sizeof r);
        struct pollfd p = {sock, POLLIN, 0};
        if (poll(&p, 1, ms) <= 0) return r;
        int fd = -1;
        long n = TermVoiceReceive(sock, &r, sizeof r, &fd);
        if (fd >= 0) close(fd);
        if (n != (long)sizeof r) memset(&r, 0, sizeof r);
        return r;
    }
};

// A memory file of size bytes holding bytes.
int MemoryFile(const void* bytes, size_t size) {
    int fd = memfd_create("voice-test", MFD_CLOEXEC);
    if (fd >= 0 && ftruncate(fd, (off_t)size) == 0 && bytes && write(fd, bytes, size) != (ssize_t)size) {
        close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

TEST(TermVoiceProcess, AMessageIsOpenedToldStartedAtItsInstantAndToldDone) {
    VoicePart part;
    ASSERT_GT(part.pid, 0);
    WriteWav(part.Path("F1.wav").c_str(), 16000, 3200);
    part.Ask(VoiceAskOpen, 1, part.Path("F1.wav"));
    TermVoiceReport r = part.Told();
    if (r.kind == VoiceToldFailed) GTEST_SKIP() << "no ALSA \"null\" device here";
    ASSERT_EQ(r.kind, VoiceToldOpened);
    EXPECT_EQ(r.id, 1u);
    EXPECT_EQ(r.frames, 3200u);
    EXPECT_EQ(r.rate, 16000);
    // Nothing sounds before the start it is given; then it plays out and is told done.
    uint64_t start = MonotonicUs() + 500000;  // further ahead than the message is long
    part.Ask(VoiceAskGo, 1, "", start);
    r = part.Told();
    ASSERT_EQ(r.kind, VoiceToldDone);
    EXPECT_EQ(r.id, 1u);
    EXPECT_GE(r.atUs, start);
    EXPECT_EQ(part.Told(200).kind, 0) << "one report a message";
}

TEST(TermVoiceProcess, FilesThatCannotBeReadAreToldFailed) {
    VoicePart part;
    ASSERT_GT(part.pid, 0);
    FILE* f = fopen(part.Path("text.wav").c_str(), "w");
    ASSERT_NE(f, nullptr);
    fputs("not a sound\n", f);
    fclose(f);
    const char* names[] = {"missing.wav", "text.wav"};
    uint32_t id = 10;
    for (const char* name : names) {
        part.Ask(VoiceAskOpen, ++id, part.Path(name));
        TermVoiceReport r = part.Told();
        EXPECT_EQ(r.kind, VoiceToldFailed) << name;
        EXPECT_EQ(r.id, id) << name;
    }
}

TEST(TermVoiceProcess, AStopOrANewMessageCutsTheOneInHandShort) {
    VoicePart part;
    ASSERT_GT(part.pid, 0);
    WriteWav(part.Path("F1.wav").c_str(), 16000, 16000);
    // Stopped while it waits for its start: told done, nothing more.
    part.Ask(VoiceAskOpen, 1, part.Path("F1.wav"));
    TermVoiceReport r = part.Told();
    if (r.kind == VoiceToldFailed) GTEST_SKIP() << "no ALSA \"null\" device here";
    ASSERT_EQ(r.kind, VoiceToldOpened);
    part.Ask(VoiceAskStop, 1);
    r = part.Told();
    EXPECT_EQ(r.kind, VoiceToldDone);
    EXPECT_EQ(r.id, 1u);
    // Replaced while it waits for a start a second ahead: the old one is told done at once, the new
    // one opened.
    part.Ask(VoiceAskOpen, 2, part.Path("F1.wav"));
    ASSERT_EQ(part.Told().kind, VoiceToldOpened);
    part.Ask(VoiceAskGo, 2, "", MonotonicUs() + 1000000);
    uint64_t asked = MonotonicUs();
    part.Ask(VoiceAskOpen, 3, part.Path("F1.wav"));
    r = part.Told();
    EXPECT_EQ(r.kind, VoiceToldDone);
    EXPECT_EQ(r.id, 2u);
    EXPECT_LT(r.atUs - asked, 500000u) << "the old message was cut short at once";
    r = part.Told();
    EXPECT_EQ(r.kind, VoiceToldOpened);
    EXPECT_EQ(r.id, 3u);
}

TEST(TermVoiceProcess, SamplesAndRecordingsTravelInMemoryFiles) {
    VoicePart part;
    ASSERT_GT(part.pid, 0);
    std::vector<int16_t> samples(8000, 1000);
    int fd = MemoryFile(samples.data(), samples.size() * sizeof(int16_t));
    ASSERT_GE(fd, 0);
    part.Ask(VoiceAskOpen, 1, "", 0, samples.size(), 16000, fd);
    close(fd);
    TermVoiceReport r = part.Told();
    if (r.kind == VoiceToldFailed) GTEST_SKIP() << "no ALSA \"null\" device here";
    ASSERT_EQ(r.kind, VoiceToldOpened);
    EXPECT_EQ(r.frames, samples.size());
    EXPECT_EQ(r.rate, 16000);
    part.Ask(VoiceAskGo, 1, "", 0);
    EXPECT_EQ(part.Told().kind, VoiceToldDone);
    // A recording: the count in the file's head is the one told, never more than asked for.
    const uint64_t most = 4000;
    size_t size = TermVoiceRecordingData + most * sizeof(int16_t);
    fd = MemoryFile(nullptr, size);
    ASSERT_GE(fd, 0);
    void* m = mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
    ASSERT_NE(m, MAP_FAILED);
    part.Ask(VoiceAskRecord, 2, "", 0, most, 16000, fd);
    close(fd);
    struct timespec ts = {0, 200 * 1000 * 1000};
    nanosleep(&ts, nullptr);
    part.Ask(VoiceAskRecordStop, 2);
    r = part.Told();
    ASSERT_EQ(r.kind, VoiceToldRecorded);
    EXPECT_EQ(r.id, 2u);
    EXPECT_GT(r.frames, 0u);
    EXPECT_LE(r.frames, most);
    EXPECT_EQ(((const TermVoiceRecordingHead*)m)->frames, r.frames);
    munmap(m, size);
    // Nothing recording: an empty hand-over.
    part.Ask(VoiceAskRecordStop, 3);
    r = part.Told();
    EXPECT_EQ(r.kind, VoiceToldRecorded);
    EXPECT_EQ(r.frames, 0u);
}

TEST(TermVoiceProcess, TheProcessEndsWhenTheProgramCloses) {
    VoicePart part;
    ASSERT_GT(part.pid, 0);
    close(part.sock);
    part.sock = -1;
    int status = -1;
    pid_t w = 0;
    for (int i = 0; i < 100 && w == 0; i++) {
        w = waitpid(part.pid, &status, WNOHANG);
        struct timespec ts = {0, 10 * 1000 * 1000};
        if (w == 0) nanosleep(&ts, nullptr);
    }
    ASSERT_EQ(w, part.pid);
    part.pid = -1;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}
