// The voice keyer's sign: while a message plays, row 23 (empty in SB operation) names it, as the CW
// key bar lights the message being keyed; F10's repetitions are named through their pauses too, so
// the operator sees that the loop still runs. The row is empty again once nothing plays.
#include <stdio.h>
#include <string.h>

#include "console/console.h"
#include "keylog/core/opscreen.h"
#include "keylog/voice/voice.h"
#include "platform/screen.h"

// The sign's text for what plays now; "" when nothing does.
static void VoiceSignText(char* out, size_t cap) {
    out[0] = 0;
    if (VoiceKeyer.repeating && VoiceKeyer.playing)
        snprintf(out, cap, "AUTO F10: F%d.wav   Esc = STOP", VoiceKeyer.repeatFile);
    else if (VoiceKeyer.repeating)
        snprintf(out, cap, "AUTO F10: F%d.wav again after the pause   Esc = STOP", VoiceKeyer.repeatFile);
    else if (VoiceKeyer.playing)
        snprintf(out, cap, "F%d.wav   Esc = STOP", VoiceKeyer.playing);
}

// Draws the sign (white on black, as a lit key label) or clears it; a screen redrawn under it gets it
// again at the next look, and an unchanged sign costs nothing on the terminal.
void ShowVoiceSign() {
    char text[80];
    VoiceSignText(text, sizeof text);
    if (!text[0] && !VoiceKeyer.signShown) return;
    OpenWindow(2, 23, 79, 23, 0, 15);
    ScreenWrite(text, (int)strlen(text));
    VoiceKeyer.signShown = text[0] != 0;
    ScreenTextBackground(7);
    ScreenTextColor(1);
    PlaceEntryCursor();
}
