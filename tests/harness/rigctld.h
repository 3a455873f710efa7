// Radios for the tests: a real rigctld (Hamlib's network daemon with its dummy radio) started on a
// free port of 127.0.0.1 and stopped again, and a slow stand-in in front of it that holds every
// request for a while before passing it on, as a radio that takes seconds to answer.
#pragma once
#include <atomic>
#include <memory>
#include <string>
#include <vector>

// A rigctld the test started.
struct Rigctld {
    int pid = -1;
    int port = 0;
};

// True when rigctld is installed (the radio tests skip without it).
bool RigctldInstalled();
// A port of 127.0.0.1 that nothing listens on right now.
int FreeLocalPort();
// Starts rigctld with the dummy radio (keyed by CAT PTT) on port (a free one when 0) and waits until it answers.
bool RigctldStart(Rigctld* daemon, int port = 0);
// Stops it and waits for its end.
void RigctldStop(Rigctld* daemon);
// Sends one command of rigctld's protocol ("F 14025000", "M USB 2400", "f") and returns its answer
// ("" when it could not be reached).
std::string RigctldCommand(int port, const std::string& command);

// The frequencies of a side file of QSO frequencies (".frq"), one a line, in file order.
std::vector<unsigned long long> FrqFrequencies(const std::string& frq);

// The slow stand-in: listens on its own port, forwards every request to the target after delayMs,
// and the answers straight back.
struct SlowRadio {
    int port = 0;
    int listenFd = -1;
    std::shared_ptr<std::atomic<int>> requests = std::make_shared<std::atomic<int>>(0);  // pieces received
};
// Starts the stand-in in front of targetPort; false when no socket can be had.
bool SlowRadioStart(SlowRadio* radio, int targetPort, int delayMs);
// Stops accepting; the connections still open end with the test process.
void SlowRadioStop(SlowRadio* radio);

// Why the tests of Hamlib against a rigctld cannot run here (a build without Hamlib, no rigctld
// installed), or null when they can.
const char* RigctldSkipReason();

// A rigctld with the slow stand-in in front of it: a radio that takes delayMs to answer each request.
struct SlowRigctld {
    Rigctld daemon;
    SlowRadio slow;
};
// Starts the rigctld, then the stand-in on its port; false (nothing left running) when either fails.
bool SlowRigctldStart(SlowRigctld* radio, int delayMs);
// Stops the stand-in, then the rigctld.
void SlowRigctldStop(SlowRigctld* radio);
