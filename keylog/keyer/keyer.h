// The CW keyer as the rest of keylog sees it: its flags, its messages and the
// sending keys. The Morse engine behind SendMessage keys the port.
#pragma once

enum { MessageCount = 15, MessageCapacity = 16 };

// The keyer's flags and the sending state of the QSO in hand.
struct KeyerState {
    bool soundOn;      // SoundOn: the sidetone follows the keying
    bool stopSending;  // StopSending: Esc ends the message being keyed
    bool halfBaud;     // HalfBaud: characters keyed at two thirds of the unit
    bool autoActive;   // AutoActive: the CQ auto-sender runs
    bool dravStyle;    // sending style DRAV (Enter sends) or PELK (Enter only logs)
    int queued;        // the queued request: 0 none, 1-15 a message key, 20 Enter
    char zeroChar;     // how a 0 of the sent number is keyed: '0', 'O' or 'T'
};
extern KeyerState Keyer;

// The message being keyed, as the key bar shows it: while it lasts its function-key label and the
// "STOP" label of Esc are lit (the operating screen draws them from here).
struct SendingSign {
    bool keying;  // a message is being keyed
    int entry;    // the MessageTable entry the text was built from (15: F5 and F2), 0 for one of no entry
};
extern SendingSign Sending;

// The fifteen messages, 1-based, each at most 16 characters.
extern char MessageTable[MessageCount + 1][MessageCapacity + 1];

// Reads "Texts.lst" into the messages; shows a notice when it is missing.
void LoadTexts();
// Reads "Texts.lst" again when it can be read (the keyer start); silent otherwise.
void ReloadTexts();
// True, with the keyer's row saying so, when the keying port's guard is lost: nothing is keyed then.
bool KeyerGuardLost();
// Prepares and keys one message; returns when it is finished or stopped.
void SendMessage(const char* text);
// Keys a text built from a message entry ("TU " + entry 2, a queued " " + entry k): the same as
// SendMessage, and the key bar lights the entry's label.
void SendMessageOf(int entry, const char* text);
// Enter: sends the message that fits the entry state and logs when the exchange is done.
void EnterSend();
// Runs the request queued by a key pressed while a message was being keyed.
void RunQueuedRequest();
// Ins: sends the station call and number.
void SendStationAndNumber();
// "*": half-baud sending on or off.
void ToggleHalfBaud();
// Ctrl+Ins: switches between the styles PELK and DRAV.
void ToggleStyle();
// F10: the CQ auto-sender.
void AutoCq();
// Alt+K: the keyboard sender.
void KeyboardSender();
// Alt+S: the speed entry.
void EditSpeed();
// Alt+0: the choice of the zero character.
void EditZeroChar();
// One speed step: 1 faster, 2 slower, 0 only redraws the label.
void StepSpeed(int direction);
// Alt+T: the message editor.
void EditMessages();
// Puts the keying port back at quit (only when one was opened).
void RestoreKeyingPort();
