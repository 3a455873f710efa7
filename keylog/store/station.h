// The station set-up: settings file and the title screens before the operating screen.
#pragma once

// Runs the whole set-up sequence (settings, contest name, operation, mode, port, own call,
// old log, category, sent number).
void StationSetup();
// Reads "Vel_Brod.ini" into the station state; missing or malformed lines keep their defaults.
void LoadSettings();

// Applies line number 1-5 of the settings file to the station state (other numbers do nothing).
void ApplySettingsLine(int number, const char* line);
// Completes the sent text read from the settings to four characters ("" gives "1001").
void CompleteSentText(char sent[6]);
// The subtitle follows the contest name: the built-in subtitle with the built-in name, else none.
void FollowContestName();

// The "Good luck in:" screen: the contest name, edited in place.
void EditContestName();
// The "OPERATING" / "WRITELOG" choice.
void ChooseOperation();
// The "CW" / "SB" choice.
void ChooseMode();
// The keying-port screen: the hints and the choice of port; sets the port choice (kept as read when
// the operator accepts the choice shown) and returns the chosen port 1-7 (1 is " NONE").
int ChooseKeyingPortScreen();
// The "CATEGORY:" prompt.
void ChooseCategory();
// The "SENT  NR: " prompt: sets the sent text and the sent serial.
void AskSentNumber();
