// The table of kernels and the run-time choice among them: the widest the processor has,
// unless pinned.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <mutex>
#include <string>

#include "kernels.h"

#if defined(CARDIOLUX_AVX512_KERNEL)
#include <cpuid.h>
#endif

namespace {

bool always() { return true; }

#if defined(CARDIOLUX_AVX512_KERNEL)
// AVX-512F in the processor, and the operating system saving what it adds to a thread's state
// (the mask registers and all 32 ZMM registers whole) besides the SSE and AVX state. Asked
// once: neither changes while the program runs.
bool avx512_usable() {
  static const bool usable = [] {
    unsigned a, b, c, d;
    if (!__get_cpuid(1, &a, &b, &c, &d) || !(c & bit_OSXSAVE)) return false;
    if (__get_cpuid_max(0, nullptr) < 7) return false;
    __cpuid_count(7, 0, a, b, c, d);
    if (!(b & bit_AVX512F)) return false;
    unsigned lo, hi;
    asm("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
    constexpr unsigned kSseAvxOpmaskZmm = 0x02 | 0x04 | 0x20 | 0x40 | 0x80;
    return (lo & kSseAvxOpmaskZmm) == kSseAvxOpmaskZmm;
  }();
  return usable;
}
#endif

#if defined(CARDIOLUX_SSE2_KERNEL) && defined(__EMSCRIPTEN__)
// WebAssembly's two lanes lose to one delta at a time (their blends and gathers cost more than
// they save: a deep picture takes 1.1 to 1.8 times as long), so the page steps deltas plainly.
constexpr PerturbKernel kPerturbSse2 = perturb_kernel_scalar;
#elif defined(CARDIOLUX_SSE2_KERNEL)
constexpr PerturbKernel kPerturbSse2 = perturb_kernel_sse2;
#endif

// From the plain iteration to the widest vectors; the order is the automatic choice's
// preference, last first. A row stands under the condition its kernel's file is built on.
constexpr MandelKernelEntry kKernels[] = {
    {"scalar", always, mandel_kernel_scalar, perturb_kernel_scalar},
#if defined(CARDIOLUX_SSE2_KERNEL)
    {"sse2", always, mandel_kernel_sse2, kPerturbSse2},
#endif
#if defined(__x86_64__)
    {"avx2", [] { return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"); }, mandel_kernel_avx2,
     perturb_kernel_avx2},
#endif
#if defined(CARDIOLUX_AVX512_KERNEL)
    {"avx512", avx512_usable, mandel_kernel_avx512, perturb_kernel_avx512},
#endif
#if defined(CARDIOLUX_NEON_KERNEL)
    {"neon", always, mandel_kernel_neon, perturb_kernel_neon},
#endif
};

std::atomic<const MandelKernelEntry*> g_chosen{nullptr};

std::string listed(bool only_available) {
  std::string s;
  for (const MandelKernelEntry& k : kKernels)
    if (!only_available || k.available()) s += (s.empty() ? "" : ", ") + std::string(k.name);
  return s.empty() ? "none" : s;
}

// Once for each value, not at every drawing.
void say_ignored(const char* value, const char* why) {
  static std::mutex mutex;
  static std::string said;
  std::lock_guard<std::mutex> lock(mutex);
  if (said == value) return;
  said = value;
  std::fprintf(stderr, "cardiolux: CARDIOLUX_KERNEL=%s ignored: %s (kernels: %s; available here: %s)\n",
               value, why, listed(false).c_str(), listed(true).c_str());
}

// CARDIOLUX_KERNEL=NAME pins a kernel (CARDIOLUX_SCALAR=1, the older switch, the scalar one),
// so that a report can say which path drew; nullptr when unset or unusable.
const MandelKernelEntry* environment_choice() {
  const char* v = std::getenv("CARDIOLUX_KERNEL");
  if (v && *v) {
    const MandelKernelEntry* k = mandel_kernel_named(v);
    if (k && k->available()) return k;
    say_ignored(v, k ? "this processor cannot run it" : "no such kernel");
  }
  const char* scalar = std::getenv("CARDIOLUX_SCALAR");
  if (scalar && std::strcmp(scalar, "1") == 0) return &kKernels[0];
  return nullptr;
}

}  // namespace

MandelKernelTable mandel_kernels() { return {kKernels, static_cast<int>(std::size(kKernels))}; }

std::vector<const MandelKernelEntry*> mandel_kernels_available() {
  std::vector<const MandelKernelEntry*> all;
  for (const MandelKernelEntry& k : kKernels)
    if (k.available()) all.push_back(&k);
  return all;
}

const MandelKernelEntry* mandel_kernel_named(const std::string& name) {
  for (const MandelKernelEntry& k : kKernels)
    if (name == k.name) return &k;
  return nullptr;
}

void mandel_set_kernel(const MandelKernelEntry* kernel) { g_chosen.store(kernel); }

const MandelKernelEntry& mandel_kernel_in_use() {
  const MandelKernelEntry* chosen = g_chosen.load();
  if (chosen && chosen->available()) return *chosen;
  if (const MandelKernelEntry* pinned = environment_choice()) return *pinned;
  for (int i = static_cast<int>(std::size(kKernels)) - 1; i > 0; --i)
    if (kKernels[i].available()) return kKernels[i];
  return kKernels[0];
}
