// The terminal backend's voice keyer device: messages played on the sound card through ALSA with
// PTT on the keying port, and recordings from its microphone.
#pragma once

// Makes the sound card the voice keyer's device (nothing plays until a message is asked for).
void TermVoiceInstall();
