// The real serial device of the port tests, and a watcher of its lines.
#pragma once

// The serial device of the port tests: $KEYLOG_TEST_SERIAL, else /dev/ttyS0.
const char* TestSerial();
// A watcher's descriptor of the device at speed 0 (so neither this open nor a later one raises DTR and
// RTS), the lines low and the device not exclusive (as a program that ended before may have left it),
// or -1 when the machine has no working serial port. The device's tests run one at a time (ctest runs
// them side by side, the real-device scripts too): the first watcher of a process waits for their lock
// and keeps it until the process ends.
int OpenWatcher();
// DTR and RTS as the watcher reads them (TIOCM_DTR | TIOCM_RTS bits).
int Lines(int fd);
