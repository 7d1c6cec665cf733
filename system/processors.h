// How many threads the programs compute with: the processors this process may use, not the
// machine's.
#pragma once

#include <string>

// The processors this process may run on (its affinity mask: taskset, a container's CPU set),
// no more than its cgroup's CPU quota grants, rounded up (a container held to 2.5 CPUs has 3);
// at least 1.
int usable_processors();

// The CPU quota in processors, rounded up, along the cgroup named in `self_cgroup` (the text
// of /proc/self/cgroup) and its ancestors under the cgroup file system mounted at `root`: the
// smallest of cgroup v2's cpu.max and v1's cpu.cfs_quota_us over cpu.cfs_period_us; 0 where
// none is set.
int cgroup_quota_processors(const std::string& self_cgroup, const std::string& root);
