// The run-time choice of a kernel: the widest the processor has, unless pinned.
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "kernels.h"

#if defined(CARDIOLUX_AVX512_KERNEL)
#include <cpuid.h>
#endif

namespace {

std::atomic<MandelDispatch> g_forced{MandelDispatch::automatic};

constexpr MandelDispatch kPinnable[] = {MandelDispatch::scalar, MandelDispatch::sse2,
                                        MandelDispatch::avx2, MandelDispatch::avx512};

#if defined(CARDIOLUX_AVX512_KERNEL)
// AVX-512F in the processor, and the operating system saving what it adds to a thread's state
// (the mask registers and all 32 ZMM registers whole) besides the SSE and AVX state.
bool avx512_usable() {
  unsigned a, b, c, d;
  if (!__get_cpuid(1, &a, &b, &c, &d) || !(c & bit_OSXSAVE)) return false;
  if (__get_cpuid_max(0, nullptr) < 7) return false;
  __cpuid_count(7, 0, a, b, c, d);
  if (!(b & bit_AVX512F)) return false;
  unsigned lo, hi;
  asm("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
  constexpr unsigned kSseAvxOpmaskZmm = 0x02 | 0x04 | 0x20 | 0x40 | 0x80;
  return (lo & kSseAvxOpmaskZmm) == kSseAvxOpmaskZmm;
}
#endif

// CARDIOLUX_KERNEL=scalar|sse2|avx2|avx512 pins a kernel (CARDIOLUX_SCALAR=1, the older switch, the
// scalar one), so that a report can say which path drew; automatic when unset or unknown.
MandelDispatch environment_choice() {
  if (const char* v = std::getenv("CARDIOLUX_KERNEL")) {
    for (MandelDispatch d : kPinnable)
      if (std::strcmp(v, mandel_dispatch_name(d)) == 0) return d;
  }
  const char* scalar = std::getenv("CARDIOLUX_SCALAR");
  if (scalar && std::strcmp(scalar, "1") == 0) return MandelDispatch::scalar;
  return MandelDispatch::automatic;
}

}  // namespace

void mandel_set_dispatch(MandelDispatch d) { g_forced.store(d); }

bool mandel_dispatch_available(MandelDispatch d) {
  switch (d) {
    case MandelDispatch::automatic:
    case MandelDispatch::scalar:
      return true;
#if defined(CARDIOLUX_SSE2_KERNEL)
    case MandelDispatch::sse2:
      return true;
#endif
#if defined(__x86_64__)
    case MandelDispatch::avx2:
      return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
#endif
#if defined(CARDIOLUX_AVX512_KERNEL)
    case MandelDispatch::avx512: {
      static const bool usable = avx512_usable();
      return usable;
    }
#endif
    default:
      return false;
  }
}

MandelDispatch mandel_dispatch_in_use() {
  const MandelDispatch forced = g_forced.load();
  if (forced != MandelDispatch::automatic && mandel_dispatch_available(forced)) return forced;
  const MandelDispatch pinned = environment_choice();
  if (pinned != MandelDispatch::automatic && mandel_dispatch_available(pinned)) return pinned;
  if (mandel_dispatch_available(MandelDispatch::avx512)) return MandelDispatch::avx512;
  if (mandel_dispatch_available(MandelDispatch::avx2)) return MandelDispatch::avx2;
  if (mandel_dispatch_available(MandelDispatch::sse2)) return MandelDispatch::sse2;
  return MandelDispatch::scalar;
}

MandelKernel mandel_kernel(MandelDispatch d) {
  switch (d) {
#if defined(CARDIOLUX_SSE2_KERNEL)
    case MandelDispatch::sse2: return mandel_kernel_sse2;
#endif
#if defined(__x86_64__)
    case MandelDispatch::avx2: return mandel_kernel_avx2;
#endif
#if defined(CARDIOLUX_AVX512_KERNEL)
    case MandelDispatch::avx512: return mandel_kernel_avx512;
#endif
    default: return mandel_kernel_scalar;
  }
}

const char* mandel_dispatch_name(MandelDispatch d) {
  switch (d) {
    case MandelDispatch::automatic: return "automatic";
    case MandelDispatch::scalar: return "scalar";
    case MandelDispatch::sse2: return "sse2";
    case MandelDispatch::avx2: return "avx2";
    case MandelDispatch::avx512: return "avx512";
  }
  return "?";
}
