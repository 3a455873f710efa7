// The terminal's reader: a small thread that always waits in read() on standard input, so each
// byte is stamped with the moment it arrived, however busy the main loop is (an fsync, a rewrite,
// a loaded machine). The main loop hands the bytes to the key decoder with those stamps, so an Esc
// and a key typed 200 ms after it stay two keys even when the program takes them together.
//
// The thread blocks while nothing comes and wakes the main loop's poll through an eventfd, which
// is readable while bytes wait and for good once standard input is gone. When the program cannot
// start the thread, the main loop reads standard input itself, as the reader would.
#include <errno.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <string.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include "platform/keys.h"
#include "platform/terminal/term_state.h"

enum {
    ReaderReadMax = 4096,   // bytes taken from one read(), stamped together
    ReaderBytes = 65536,    // bytes held for the main loop; a full store waits, the terminal keeps the rest
    ReaderChunks = 1024,    // reads held for the main loop
    ReaderStack = 64 << 10, // the thread's stack
};

// What one read() brought.
struct ReaderChunk {
    uint64_t atMs;  // monotonic milliseconds when read() returned it
    int len;        // its bytes, next in the byte ring
};

// The reader thread and what it has read for the main loop.
static struct {
    bool started;                     // the thread runs (or ran until standard input was gone)
    bool threadless;                  // the thread could not start: the main loop reads standard input
    int wakeFd;                       // eventfd: readable while chunks wait, and once input is gone
    pthread_mutex_t lock;             // guards the rings and gone
    pthread_cond_t room;              // signalled when the main loop has taken a chunk
    uint8_t bytes[ReaderBytes];       // ring of the bytes read
    int byteHead, byteCount;          // first byte waiting, bytes waiting
    ReaderChunk chunks[ReaderChunks]; // ring of the reads
    int chunkHead, chunkCount;        // first read waiting, reads waiting
    bool gone;                        // read() found the end or an error: nothing more will come
    bool heldBack;                    // the key queue was full: bytes wait here for room (main loop only)
} Reader = {false, false, -1, PTHREAD_MUTEX_INITIALIZER, PTHREAD_COND_INITIALIZER, {}, 0, 0, {}, 0, 0, false, false};

/* ------------------------------------------------------------ the thread */

// Wakes the main loop's poll.
static void ReaderWake() {
    uint64_t one = 1;
    if (write(Reader.wakeFd, &one, sizeof one) < 0) {
        // the counter is full: the main loop is woken already
    }
}

// Stores one read with its stamp, waiting while the store is full.
static void ReaderStore(const uint8_t* bytes, int len, uint64_t atMs) {
    pthread_mutex_lock(&Reader.lock);
    while (Reader.byteCount + len > ReaderBytes || Reader.chunkCount == ReaderChunks)
        pthread_cond_wait(&Reader.room, &Reader.lock);
    for (int i = 0; i < len; i++) Reader.bytes[(Reader.byteHead + Reader.byteCount + i) % ReaderBytes] = bytes[i];
    Reader.byteCount += len;
    Reader.chunks[(Reader.chunkHead + Reader.chunkCount) % ReaderChunks] = {atMs, len};
    Reader.chunkCount++;
    pthread_mutex_unlock(&Reader.lock);
    ReaderWake();
}

// The thread: read, stamp, store, until standard input is gone.
static void* ReaderRun(void*) {
    uint8_t buf[ReaderReadMax];
    for (;;) {
        ssize_t n = read(0, buf, sizeof buf);
        if (n > 0) {
            ReaderStore(buf, (int)n, TermMonoMs());
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            struct pollfd p = {0, POLLIN, 0};  // someone made standard input non-blocking: wait in poll
            poll(&p, 1, -1);
        } else {
            break;
        }
    }
    pthread_mutex_lock(&Reader.lock);
    Reader.gone = true;
    pthread_mutex_unlock(&Reader.lock);
    ReaderWake();
    return nullptr;
}

// A child of a fork has no reader thread: it starts its own when it needs one.
static void ReaderForgetInChild() {
    if (Reader.wakeFd >= 0) close(Reader.wakeFd);
    Reader.wakeFd = -1;
    Reader.started = Reader.threadless = Reader.gone = false;
    Reader.byteHead = Reader.byteCount = Reader.chunkHead = Reader.chunkCount = 0;
    pthread_mutex_init(&Reader.lock, nullptr);
    pthread_cond_init(&Reader.room, nullptr);
}

/* ---------------------------------------------------------- the main loop */

// Starts the reader thread once (signals stay with the main thread); without one, the main loop reads.
void TermReaderStart() {
    if (Reader.started || Reader.threadless) return;
    static bool forkHandled;
    if (!forkHandled) pthread_atfork(nullptr, nullptr, ReaderForgetInChild);
    forkHandled = true;
    Reader.wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, ReaderStack);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &before);
    pthread_t thread;
    Reader.started = Reader.wakeFd >= 0 && pthread_create(&thread, &attr, ReaderRun, nullptr) == 0;
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    pthread_attr_destroy(&attr);
    Reader.threadless = !Reader.started;
}

// The descriptor a poll watches for input: the reader's eventfd, or standard input without a reader.
int TermInputFd() {
    TermReaderStart();
    return Reader.threadless ? 0 : Reader.wakeFd;
}

// How many input bytes the key queue has room for, whatever keys they are.
static int BytesThatFit() {
    int n = ReaderReadMax;
    while (n > 0 && KeyCodesOfBytesMax(n) > KeyQueueRoom()) n /= 2;
    return n;
}

// Without a thread: reads what standard input holds now, stamped now, never waiting, as much as the key
// queue has room for; false when it is gone.
static bool ReadDirectly(void (*take)(const uint8_t*, int, uint64_t)) {
    uint8_t buf[ReaderReadMax];
    for (;;) {
        int fit = BytesThatFit();
        Reader.heldBack = fit == 0;
        if (fit == 0) return true;  // the terminal keeps the rest until the program has read keys
        struct pollfd p = {0, POLLIN, 0};
        int ready = poll(&p, 1, 0);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0 || !(p.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL))) return true;
        ssize_t n = read(0, buf, (size_t)fit);
        if (n > 0) take(buf, (int)n, TermMonoMs());
        else if (n < 0 && errno == EINTR) continue;
        else return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
}

// True when bytes wait in the reader because the key queue had no room for them.
bool TermReaderHeldBack() { return Reader.heldBack; }

// Hands every read waiting to take, oldest first, each with its arrival time, as far as the key queue
// has room: the rest waits in the reader (and, once its store is full, in the terminal), so no key is
// lost. False once standard input is gone and nothing is left to take.
bool TermReaderTake(void (*take)(const uint8_t*, int, uint64_t)) {
    TermReaderStart();
    if (Reader.threadless) return ReadDirectly(take);
    uint64_t count;
    if (read(Reader.wakeFd, &count, sizeof count) < 0) {
        // nothing was signalled: the rings are looked at anyway
    }
    uint8_t chunk[ReaderReadMax];
    for (;;) {
        pthread_mutex_lock(&Reader.lock);
        if (Reader.chunkCount == 0) {
            bool gone = Reader.gone;
            pthread_mutex_unlock(&Reader.lock);
            if (gone) ReaderWake();  // stays readable: every later wait sees the end at once
            return !gone;
        }
        int fit = BytesThatFit();
        Reader.heldBack = fit == 0;
        if (fit == 0) {
            pthread_mutex_unlock(&Reader.lock);
            return true;
        }
        ReaderChunk& head = Reader.chunks[Reader.chunkHead];
        ReaderChunk c = {head.atMs, head.len < fit ? head.len : fit};  // a part of a read keeps its stamp
        for (int i = 0; i < c.len; i++) chunk[i] = Reader.bytes[(Reader.byteHead + i) % ReaderBytes];
        Reader.byteHead = (Reader.byteHead + c.len) % ReaderBytes;
        Reader.byteCount -= c.len;
        head.len -= c.len;
        if (head.len == 0) {
            Reader.chunkHead = (Reader.chunkHead + 1) % ReaderChunks;
            Reader.chunkCount--;
        }
        pthread_cond_signal(&Reader.room);
        pthread_mutex_unlock(&Reader.lock);
        take(chunk, c.len, c.atMs);
    }
}
