// The key queue: decoded DOS key codes waiting for the program.
#include "platform/keys.h"

#include "platform/backend.h"

// Codes waiting to be read, as a ring; an extended key takes two slots.
struct KeyQueueState {
    uint8_t codes[8192];
    int head;   // next code to read
    int count;  // codes waiting
    bool droppedBlind;  // keys were dropped unseen since the program last asked
};
static KeyQueueState KeyQueue;

// Waits "forever" in waitInput terms: the backend treats this as no deadline.
static const uint64_t KeyNoDeadline = UINT64_MAX;

/* ------------------------------------------------------------------ queue */

// Adds one code to the queue; a full queue drops the code (never overwrites).
void KeyQueuePush(uint8_t code) {
    if (KeyQueue.count >= (int)sizeof KeyQueue.codes) return;
    KeyQueue.codes[(KeyQueue.head + KeyQueue.count) % sizeof KeyQueue.codes] = code;
    KeyQueue.count++;
}

// Adds an extended key: both codes or neither, so a scan code never arrives alone.
void KeyQueuePushExtended(uint8_t scan) {
    if (KeyQueue.count + 2 > (int)sizeof KeyQueue.codes) return;
    KeyQueuePush(0);
    KeyQueuePush(scan);
}

// Number of codes waiting.
int KeyQueueCount() { return KeyQueue.count; }

// Number of codes the queue can still take.
int KeyQueueRoom() { return (int)sizeof KeyQueue.codes - KeyQueue.count; }

// Empties the queue.
void KeyQueueClear() { KeyQueue.head = KeyQueue.count = 0; }

/* ------------------------------------------------------ keys typed blind */

// Notes that keys were dropped unseen.
void KeyNoteDroppedBlind() { KeyQueue.droppedBlind = true; }

// True once after keys were dropped unseen.
bool KeyTakeDroppedBlind() {
    bool dropped = KeyQueue.droppedBlind;
    KeyQueue.droppedBlind = false;
    return dropped;
}

/* ---------------------------------------------------------------- reading */

// True when a key is waiting; shows the screen and reads pending input without blocking.
bool KeyPressed() {
    if (KeyQueue.count > 0) return true;
    Platform.present();
    Platform.waitInput(0);
    return KeyQueue.count > 0;
}

// Reads one code, waiting as long as it takes.
int KeyRead() {
    while (KeyQueue.count == 0) {
        Platform.present();
        Platform.waitInput(KeyNoDeadline);
    }
    uint8_t code = KeyQueue.codes[KeyQueue.head];
    KeyQueue.head = (KeyQueue.head + 1) % (int)sizeof KeyQueue.codes;
    KeyQueue.count--;
    return code;
}

// Waits until a key is waiting or timeoutMs have passed.
bool KeyWait(int timeoutMs) {
    uint64_t deadline = Platform.monoMs() + (uint64_t)(timeoutMs > 0 ? timeoutMs : 0);
    while (KeyQueue.count == 0) {
        Platform.present();
        if (Platform.monoMs() >= deadline) {
            Platform.waitInput(0);
            break;
        }
        Platform.waitInput(deadline);
    }
    return KeyQueue.count > 0;
}
