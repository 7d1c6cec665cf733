#include "processors.h"

#include <sched.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace {

std::string read_text(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return in ? text.str() : std::string();
}

// ceil(quota / period), or 0 when either is not a positive number.
int processors_of(long long quota, long long period) {
  if (quota <= 0 || period <= 0) return 0;
  return static_cast<int>(std::min<long long>((quota + period - 1) / period, 1 << 20));
}

// The quota of one cgroup folder, 0 when it sets none.
int folder_quota(const std::string& folder, bool v2) {
  if (v2) {
    std::istringstream max(read_text(folder + "/cpu.max"));
    std::string quota;
    long long period = 0;
    if (!(max >> quota >> period) || quota == "max") return 0;
    try {
      return processors_of(std::stoll(quota), period);
    } catch (const std::exception&) {
      return 0;
    }
  }
  long long quota = 0, period = 0;
  std::istringstream(read_text(folder + "/cpu.cfs_quota_us")) >> quota;
  std::istringstream(read_text(folder + "/cpu.cfs_period_us")) >> period;
  return processors_of(quota, period);
}

// The smallest quota from `folder` up to `top`, 0 when none is set.
int smallest_quota(std::string folder, const std::string& top, bool v2) {
  int smallest = 0;
  for (;;) {
    const int q = folder_quota(folder, v2);
    if (q > 0) smallest = smallest > 0 ? std::min(smallest, q) : q;
    if (folder.size() <= top.size()) return smallest;
    folder.erase(folder.rfind('/'));
  }
}

}  // namespace

int cgroup_quota_processors(const std::string& self_cgroup, const std::string& root) {
  int smallest = 0;
  std::istringstream lines(self_cgroup);
  for (std::string line; std::getline(lines, line);) {
    // "ID:CONTROLLERS:PATH"; v2's line is "0::PATH", v1's name the cpu controller.
    const auto first = line.find(':'), second = line.find(':', first + 1);
    if (first == std::string::npos || second == std::string::npos) continue;
    const std::string controllers = line.substr(first + 1, second - first - 1);
    std::string path = line.substr(second + 1);
    if (path.find("/..") != std::string::npos) continue;
    while (!path.empty() && path.back() == '/') path.pop_back();
    std::vector<std::string> tops;
    const bool v2 = controllers.empty();
    if (v2) {
      tops.push_back(root);
    } else {
      std::istringstream names(controllers);
      bool cpu = false;
      for (std::string name; std::getline(names, name, ',');) cpu = cpu || name == "cpu";
      if (!cpu) continue;
      tops.push_back(root + "/" + controllers);
      if (controllers != "cpu") tops.push_back(root + "/cpu");
    }
    for (const std::string& top : tops) {
      const int q = smallest_quota(top + path, top, v2);
      if (q > 0) smallest = smallest > 0 ? std::min(smallest, q) : q;
    }
  }
  return smallest;
}

int usable_processors() {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
  return 1;  // the one-thread page: the painting thread computes the columns itself
#endif
  int n = 0;
#if !defined(__EMSCRIPTEN__)
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) n = CPU_COUNT(&allowed);
#endif
  // Where there is no mask (the page: the browser's navigator.hardwareConcurrency), the count
  // the system gives.
  if (n <= 0) n = static_cast<int>(std::thread::hardware_concurrency());
#if !defined(__EMSCRIPTEN__)
  // A process's cgroup does not move under it: its quota is read once.
  static const int quota = cgroup_quota_processors(read_text("/proc/self/cgroup"), "/sys/fs/cgroup");
  if (quota > 0) n = std::min(n, quota);
#endif
  return std::max(1, n);
}
