// Priority classes on Linux: idle = SCHED_IDLE and nice 19, normal = nice 0, high = nice -10,
// real-time = nice -20 (never a real-time policy, which could starve the system).
#include "platform/posix/priority.h"

#include <dirent.h>
#include <errno.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace tarvelo::platform {

namespace posix {

// Turns a priority class into a scheduling policy and a nice value, applies the pair to threads
// and reads a thread's settings back as a class. The values set here and those tested in
// ReadPriority must agree, or a class that was set reads back as Other. An id of 0 stands for the
// calling thread. GetThreadScheduling and SetThreadScheduling bypass the classes and carry the raw
// values, so that settings no class describes can be put back too.
bool PriorityToPolicy(PriorityClass priority, int& policy, int& niceValue) {
    policy = SCHED_OTHER;
    switch (priority) {
        case PriorityClass::Idle:
            policy = SCHED_IDLE;
            niceValue = 19;
            return true;
        case PriorityClass::Normal:
            niceValue = 0;
            return true;
        case PriorityClass::High:
            niceValue = -10;
            return true;
        case PriorityClass::RealTime:
            niceValue = -20;
            return true;
        // niceValue is left untouched here, so callers must check the result before using it.
        case PriorityClass::Other:
            break;
    }
    return false;
}

bool ApplyPriority(pid_t id, PriorityClass priority) {
    int policy = 0;
    int niceValue = 0;
    if (!PriorityToPolicy(priority, policy, niceValue)) {
        return false;
    }
    sched_param param{};
    // SCHED_OTHER and SCHED_IDLE accept no static priority but 0.
    param.sched_priority = 0;
    bool ok = sched_setscheduler(id, policy, &param) == 0;
    // Leaving SCHED_IDLE may be refused while the nice value still can change: try both.
    ok = setpriority(PRIO_PROCESS, static_cast<id_t>(id), niceValue) == 0 && ok;
    return ok;
}

}  // namespace posix

bool SetOwnPriority(PriorityClass priority) {
    // Linux applies nice values and policies per thread: change every thread of the process.
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr) {
        // Without /proc the threads cannot be listed, and only the calling one is changed.
        return posix::ApplyPriority(0, priority);
    }
    bool ok = true;
    while (dirent* entry = readdir(tasks)) {
        // Skips "." and ".."; the other entries are thread ids.
        if (entry->d_name[0] == '.') {
            continue;
        }
        pid_t tid = static_cast<pid_t>(std::strtol(entry->d_name, nullptr, 10));
        if (tid > 0 && !posix::ApplyPriority(tid, priority) && errno != ESRCH) {
            ok = false;  // a thread that ended meanwhile is no failure
        }
    }
    closedir(tasks);
    return ok;
}

namespace {

PriorityClass ReadPriority(pid_t id) {
    int policy = sched_getscheduler(id);
    // Tested before the nice value, because under this policy the thread counts as idle whatever
    // its nice value is.
    if (policy == SCHED_IDLE) {
        return PriorityClass::Idle;
    }
    if (policy == SCHED_FIFO || policy == SCHED_RR) {
        return PriorityClass::RealTime;
    }
    // -1 is a valid nice value as well as the error result of getpriority, so only errno, cleared
    // beforehand, tells them apart.
    errno = 0;
    int niceValue = getpriority(PRIO_PROCESS, static_cast<id_t>(id));
    if (errno != 0) {
        return PriorityClass::Other;
    }
    switch (niceValue) {
        // Nice 19 under the ordinary policy also reads as Idle, so a thread whose change to
        // SCHED_IDLE was refused can still report that class.
        case 19:
            return PriorityClass::Idle;
        case 0:
            return PriorityClass::Normal;
        case -10:
            return PriorityClass::High;
        case -20:
            return PriorityClass::RealTime;
        // A value between the classes, such as nice 5, has no class of its own.
        default:
            return PriorityClass::Other;
    }
}

}  // namespace

PriorityClass GetOwnPriority() {
    // Reads the calling thread alone, which speaks for the process only while its threads are set
    // alike.
    return ReadPriority(0);
}

ThreadId CurrentThreadId() {
    // The scheduling calls take this kernel id, not the value of pthread_self.
    return static_cast<ThreadId>(syscall(SYS_gettid));
}

bool SetThreadPriority(ThreadId thread, PriorityClass priority) {
    // An id of 0 would silently change the calling thread, so it is refused.
    return thread > 0 && posix::ApplyPriority(static_cast<pid_t>(thread), priority);
}

PriorityClass GetThreadPriority(ThreadId thread) {
    return thread > 0 ? ReadPriority(static_cast<pid_t>(thread)) : PriorityClass::Other;
}

ThreadScheduling GetThreadScheduling() {
    ThreadScheduling s;
    s.policy = sched_getscheduler(0);
    s.niceValue = getpriority(PRIO_PROCESS, 0);
    return s;
}

void SetThreadScheduling(const ThreadScheduling& scheduling) {
    // A negative policy comes from a failed sched_getscheduler in GetThreadScheduling and is not
    // applied. Values already in force are not set again.
    if (scheduling.policy >= 0 && sched_getscheduler(0) != scheduling.policy) {
        sched_param param{};
        sched_setscheduler(0, scheduling.policy, &param);
    }
    if (getpriority(PRIO_PROCESS, 0) != scheduling.niceValue) {
        setpriority(PRIO_PROCESS, 0, scheduling.niceValue);
    }
}

}  // namespace tarvelo::platform
