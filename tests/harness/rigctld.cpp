// The test radios: rigctld started as a child process, and the slow stand-in as threads of the test.
#include "tests/harness/rigctld.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/radio/rig_hamlib.h"

extern char** environ;

/* -------------------------------------------------------------- sockets */

// A socket connected to port of 127.0.0.1, or -1.
static int ConnectLocal(int port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_port = htons((uint16_t)port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, (sockaddr*)&a, sizeof a) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// A socket listening on port of 127.0.0.1 (a free one for 0), or -1; the port taken goes to *bound.
static int ListenLocal(int port, int* bound) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_port = htons((uint16_t)port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (bind(fd, (sockaddr*)&a, sizeof a) != 0 || listen(fd, 8) != 0 || getsockname(fd, (sockaddr*)&a, &len) != 0) {
        close(fd);
        return -1;
    }
    *bound = ntohs(a.sin_port);
    return fd;
}

// A free port: the kernel picks one for a socket that is closed again at once.
int FreeLocalPort() {
    int port = 0;
    int fd = ListenLocal(0, &port);
    if (fd >= 0) close(fd);
    return port;
}

/* -------------------------------------------------------------- rigctld */

// True when rigctld is on the PATH.
bool RigctldInstalled() { return system("command -v rigctld >/dev/null 2>&1") == 0; }

// Starts rigctld -m 1 on 127.0.0.1 and waits up to 10 s for it to take connections.
bool RigctldStart(Rigctld* daemon, int port) {
    if (port == 0) port = FreeLocalPort();
    std::string portText = std::to_string(port);
    // PTT type RIG: the dummy radio keys by CAT, so a second client sees PTT with "t".
    const char* argv[] = {"rigctld", "-m", "1", "-P", "RIG", "-T", "127.0.0.1", "-t", portText.c_str(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    int rc = posix_spawnp(&pid, "rigctld", &actions, nullptr, (char* const*)argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return false;
    daemon->pid = pid;
    daemon->port = port;
    for (int i = 0; i < 200; i++) {
        int fd = ConnectLocal(port);
        if (fd >= 0) {
            close(fd);
            return true;
        }
        int status;
        if (waitpid(pid, &status, WNOHANG) == pid) break;  // it ended: the port was taken after all
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    RigctldStop(daemon);
    return false;
}

// Stops rigctld and reaps it.
void RigctldStop(Rigctld* daemon) {
    if (daemon->pid <= 0) return;
    kill(daemon->pid, SIGTERM);
    for (int i = 0; i < 100; i++) {
        int status;
        if (waitpid(daemon->pid, &status, WNOHANG) == daemon->pid) {
            daemon->pid = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(daemon->pid, SIGKILL);
    waitpid(daemon->pid, nullptr, 0);
    daemon->pid = -1;
}

// One command and its answer on a connection of its own, read until rigctld closes it; "" when it
// could not be sent or no answer came.
static std::string RigctldCommandOnce(int port, const std::string& command) {
    int fd = ConnectLocal(port);
    if (fd < 0) return "";
    std::string line = command + "\n";
    if (write(fd, line.data(), line.size()) != (ssize_t)line.size()) {
        close(fd);
        return "";
    }
    shutdown(fd, SHUT_WR);  // rigctld answers, then sees the end and closes
    std::string answer;
    char buf[512];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) break;
        answer.append(buf, (size_t)n);
    }
    close(fd);
    return answer;
}

// One command and its answer. rigctld 4.5 closes the descriptor of a client that has left three
// times, so a client it accepted meanwhile under the same number may be cut off before its answer:
// the command (setting or reading a value, so sending it twice does no harm) is sent again then.
std::string RigctldCommand(int port, const std::string& command) {
    std::string answer;
    for (int attempt = 0; attempt < 10 && answer.empty(); attempt++) {  // a loaded machine meets more cut-offs
        if (attempt) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        answer = RigctldCommandOnce(port, command);
    }
    return answer;
}

// The number after the last space of each line.
std::vector<unsigned long long> FrqFrequencies(const std::string& frq) {
    std::vector<unsigned long long> out;
    size_t at = 0;
    while (at < frq.size()) {
        size_t end = frq.find('\n', at);
        if (end == std::string::npos) end = frq.size();
        std::string line = frq.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        size_t space = line.rfind(' ');
        if (space != std::string::npos) out.push_back(strtoull(line.c_str() + space + 1, nullptr, 10));
        at = end + 1;
    }
    return out;
}

/* ----------------------------------------------------------- slow radio */

// Copies bytes from one socket to the other, each piece counted and held for delayMs first.
static void Pump(int from, int to, int delayMs, std::shared_ptr<std::atomic<int>> pieces) {
    char buf[4096];
    for (;;) {
        ssize_t n = read(from, buf, sizeof buf);
        if (n <= 0) break;
        if (pieces) (*pieces)++;
        if (delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        if (write(to, buf, (size_t)n) != n) break;
    }
    shutdown(to, SHUT_WR);
}

// Starts the stand-in's accepting thread.
bool SlowRadioStart(SlowRadio* radio, int targetPort, int delayMs) {
    radio->listenFd = ListenLocal(0, &radio->port);
    if (radio->listenFd < 0) return false;
    int listenFd = radio->listenFd;
    std::shared_ptr<std::atomic<int>> requests = radio->requests;
    std::thread([listenFd, targetPort, delayMs, requests] {
        for (;;) {
            int client = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) return;
            int server = ConnectLocal(targetPort);
            if (server < 0) {
                close(client);
                continue;
            }
            std::thread(Pump, client, server, delayMs, requests).detach();
            std::thread(Pump, server, client, 0, nullptr).detach();
        }
    }).detach();
    return true;
}

// Stops accepting new connections.
void SlowRadioStop(SlowRadio* radio) {
    if (radio->listenFd < 0) return;
    shutdown(radio->listenFd, SHUT_RDWR);
    close(radio->listenFd);
    radio->listenFd = -1;
}

/* -------------------------------------------------- the radio tests' set-up */

// A build without Hamlib, or a machine without rigctld.
const char* RigctldSkipReason() {
    if (!RigHamlibBuilt()) return "built without Hamlib";
    if (!RigctldInstalled()) return "rigctld is not installed";
    return nullptr;
}

// The daemon first, the stand-in in front of it.
bool SlowRigctldStart(SlowRigctld* radio, int delayMs) {
    if (!RigctldStart(&radio->daemon)) return false;
    if (SlowRadioStart(&radio->slow, radio->daemon.port, delayMs)) return true;
    RigctldStop(&radio->daemon);
    return false;
}

// The stand-in first, so nothing more reaches the daemon.
void SlowRigctldStop(SlowRigctld* radio) {
    SlowRadioStop(&radio->slow);
    RigctldStop(&radio->daemon);
}
