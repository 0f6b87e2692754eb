// How the Windows priority classes map onto Linux scheduling policies and nice values.
#pragma once

#include <sys/types.h>

#include "platform/platform.h"

namespace tarvelo::platform::posix {

// The scheduling policy (SCHED_IDLE or SCHED_OTHER) and nice value of a priority class;
// false for PriorityClass::Other, which cannot be set.
bool PriorityToPolicy(PriorityClass priority, int& policy, int& niceValue);

// Applies a class to one thread or process id (Linux keeps nice values per thread).
bool ApplyPriority(pid_t id, PriorityClass priority);

}  // namespace tarvelo::platform::posix
