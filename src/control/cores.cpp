// The cores free for a call's threads. The threads ready to run are the
// kernel's count of runnable threads on the whole machine (the fourth field
// of /proc/loadavg, "running/total"), read with plain system calls: no
// allocation and nothing thrown, so a pool may read it between batches.
#include "cores.h"

#include <thread>

#if defined(__linux__)
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>
#endif

namespace quorvik {
namespace {

// The runnable threads of the machine, the reader included; 0 where they
// cannot be read.
int runnable_threads() {
#if defined(__linux__)
    const int fd = open("/proc/loadavg", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    char text[128];
    const ssize_t got = read(fd, text, sizeof text - 1);
    close(fd);
    if (got <= 0) return 0;
    text[got] = '\0';
    // Three load averages, then the runnable count before the '/'.
    int field = 0;
    const char *c = text;
    while (*c != '\0' && field < 3) {
        if (*c == ' ') ++field;
        ++c;
    }
    int running = 0;
    for (; *c >= '0' && *c <= '9'; ++c) running = running * 10 + (*c - '0');
    return *c == '/' ? running : 0;
#else
    return 0;
#endif
}

// The cores of the machine that are online, at least 1.
int online_cores() {
#if defined(__linux__)
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    if (online > 0) return static_cast<int>(online);
#endif
    const unsigned hardware = std::thread::hardware_concurrency();
    return hardware > 0 ? static_cast<int>(hardware) : 1;
}

}  // namespace

int usable_cores() {
#if defined(__linux__)
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0) return count;
    }
#endif
    const unsigned hardware = std::thread::hardware_concurrency();
    return hardware > 0 ? static_cast<int>(hardware) : 1;
}

int free_cores(int own) {
    const int cores = usable_cores();
    const int running = runnable_threads();
    if (running <= 0) return cores;
    const int others = running - own;
    if (others <= 0) return cores;
    // The count of ready threads is the machine's: it is held against the
    // machine's cores, and what is left against the cores of this process.
    const int left = online_cores() - others;
    return left <= 0 ? 0 : left < cores ? left : cores;
}

}  // namespace quorvik
