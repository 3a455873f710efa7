// The Morse keying engine: the keying port and its three values, the Morse patterns,
// the speeds, and the senders that plan a text character by character on deadlines for the
// platform's keying executor.
#pragma once
#include <stdint.h>

enum {
    SpeedCount = 22,       // speed indexes 1 (48 WpM) to 22 (6 WpM)
    SidetoneHz = 588,      // the tone while the key is down
    LeadTimeMs = 25,       // key-up (transmitter on) to the first element of a message
    SendTextCapacity = 255 // a text being keyed, with what "$", "#" and "@" put into it
};

// The keying port: the choice made at start-up and the values written to it.
struct KeyingPortState {
    int choice;       // 1-7 as on the port screen; 1 " NONE"
    int kind;         // PortNone, PortCom or PortLpt (platform/port.h); PortNone also when it could not be opened
    int index;        // COM 1-4, LPT 1-2
    uint8_t found;    // the register as found (only its upper four bits matter: they stay in the LPT values)
    uint8_t idle;     // no message: transmitter released
    uint8_t keyUp;    // sending, key open: transmitter on
    uint8_t keyDown;  // an element: key closed
    bool tried;       // the port of this choice was already opened (or refused) on the port screen
    char device[64];  // the device of the port last tried, for the operator's messages
};
extern KeyingPortState KeyingPort;

// One speed: the length of a dot and the label shown with " WpM".
struct SpeedEntry {
    uint8_t unitMs;
    const char* label;
};
// The 22 speeds, 1-based (index 0 unused).
extern const SpeedEntry SpeedTable[SpeedCount + 1];

// Morse patterns by character code: digits 1 (dot) and 3 (dash), "" for codes without one.
extern const char* MorseTable[256];

// The engine's running state: the global unit and the keying of the text in hand.
struct KeyingState {
    int unitMs;          // the global unit, from SpeedTable by StepSpeed
    uint64_t deadlineUs; // the timeline's present end (the last planned instant): every wait and plan runs on
                         // from here, so errors never add up
    int normalUnit;      // of the running text: the unit of its speed
    int textUnit;        // of the running text: the unit of plain characters (two thirds under half-baud)
    int currentUnit;     // of the running text: the unit of the next wait
    int steps;           // the operator's speed steps while the text was keyed (- faster, + slower)
    bool delInCall;      // Del took a character of the call-sign field during the character being keyed
    bool transmitting;   // key-up or key-down was written since the last idle value: the transmitter is on
    bool senderOpen;     // the keyboard sender holds the transmitter on between its characters and messages
};
extern KeyingState Keying;

// The label of a speed index ("48" .. "6"); indexes out of range are clamped.
const char* SpeedLabel(int index);
// The index whose label is the WpM value (even 6..48); 0 when none.
int SpeedIndexOfWpm(int wpm);
// Fills MorseTable.
void BuildMorseTable();
// The idle, key-up and key-down values of a port kind for the register as found.
void ComputeKeyingValues(int kind, uint8_t found, uint8_t* idle, uint8_t* keyUp, uint8_t* keyDown);
// Opens the port of a choice (1-7), computes its values and writes the idle value; tells the operator
// when the device cannot be opened (keying then gives the sidetone only). Returns what the open gave
// (PortBusy: another program holds the device, keylog goes on as " NONE"; nothing told here).
int OpenKeyingPort(int choice);
// After the port screen: the patterns, the messages read again, the chosen port opened (unless the
// screen did), the sound device readied, the unit set.
void StartKeyer(int choice);
// Writes the idle value (nothing without a port).
void WriteIdle();
// Writes the key-up value.
void WriteKeyUp();
// Writes the key-down value.
void WriteKeyDown();
// Key-up, then the transmitter lead time: the start of every message.
void BeginMessage();
// Idle value and the sidetone's stream ended (key-up while the keyboard sender holds the transmitter):
// the end of every message.
void EndMessage();
// Waits ms on the keying deadlines (the keyboard sender's space).
void KeyerWaitMs(int ms);
// Keys one character of a running text at its current unit: planned whole before it begins, keys read
// while it is keyed.
void SendChar(int code);
// Keys one typed character at the global unit with the fixed corrections; reads no key.
void KeyChar(int code);
// Keys a prepared text; returns at its end or when StopSending is set.
void SendText(const char* text);
// A key that arrived while a text is keyed: typing, queued requests, speed, Esc.
void HandleKeyWhileSending();
