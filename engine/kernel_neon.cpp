// The vector kernel on NEON, which every 64-bit ARM processor has: two lanes of doubles.
#include "kernels.h"

#if defined(CARDIOLUX_NEON_KERNEL)
#include <arm_neon.h>

#include "kernel_simd.h"

namespace {

struct Neon {
  using D = float64x2_t;
  using M = D;  // a test's lanes: all ones or all zeros, as doubles' bits
  static constexpr int kLanes = 2;
  static D bits(uint64x2_t m) { return vreinterpretq_f64_u64(m); }
  static uint64x2_t mask(D m) { return vreinterpretq_u64_f64(m); }
  static D load(const double* p) { return vld1q_f64(p); }
  static void store(double* p, D v) { vst1q_f64(p, v); }
  static D set1(double v) { return vdupq_n_f64(v); }
  static D zero() { return vdupq_n_f64(0.0); }
  static M none() { return zero(); }
  static D add(D a, D b) { return vaddq_f64(a, b); }
  static D sub(D a, D b) { return vsubq_f64(a, b); }
  static D mul(D a, D b) { return vmulq_f64(a, b); }
  // p*2 + c: p + p is exactly p*2, then one rounding for the sum, as in the scalar.
  static D twice_plus(D p, D c) { return vaddq_f64(vaddq_f64(p, p), c); }
  // a > b ? a : b, so b where either is NaN, as SSE2's max (NEON's own gives the NaN).
  static D max(D a, D b) { return vbslq_f64(vcgtq_f64(a, b), a, b); }
  static D ge(D a, D b) { return bits(vcgeq_f64(a, b)); }
  static D eq(D a, D b) { return bits(vceqq_f64(a, b)); }
  static D lt(D a, D b) { return bits(vcltq_f64(a, b)); }
  static D bit_and(D a, D b) { return bits(vandq_u64(mask(a), mask(b))); }
  static D bit_or(D a, D b) { return bits(vorrq_u64(mask(a), mask(b))); }
  static D andnot(D a, D b) { return bits(vbicq_u64(mask(b), mask(a))); }  // ~a & b
  static D blend(D a, D b, D m) { return vbslq_f64(mask(m), b, a); }
  static D bit_not(D a) { return bits(veorq_u64(mask(a), vdupq_n_u64(~uint64_t{0}))); }
  static unsigned movemask(D m) {
    const uint64x2_t u = mask(m);
    return static_cast<unsigned>((vgetq_lane_u64(u, 0) >> 63) | (vgetq_lane_u64(u, 1) >> 63) << 1);
  }
  static D lanes_below(int n) {  // all ones in the lanes before lane n
    return from_bits(n >= 2 ? 3u : n == 1 ? 1u : 0u);
  }
  static D from_int32(const int32_t* p) { return vcvtq_f64_s64(vmovl_s32(vld1_s32(p))); }
  static D abs(D a) { return vabsq_f64(a); }
  static D sign_zero(D a) { return bit_and(set1(-0.0), a); }  // +0 or -0, as a's sign
  static D from_bits(unsigned b) {  // all ones in the lanes whose bit is set
    const uint64_t lanes[2] = {b & 1 ? ~uint64_t{0} : 0, b & 2 ? ~uint64_t{0} : 0};
    return bits(vld1q_u64(lanes));
  }
  static D gather(const double* base, D index) {  // base[index] in each lane, index whole
    const double lanes[2] = {base[static_cast<int>(vgetq_lane_f64(index, 0))],
                             base[static_cast<int>(vgetq_lane_f64(index, 1))]};
    return vld1q_f64(lanes);
  }
};

}  // namespace

#include "perturb_simd.h"

int mandel_kernel_neon(MandelColumn& col, int from, int to, MandelEscape* out, bool detect_cycles) {
  return run_column<Neon, 4>(col, from, to, out, detect_cycles);
}

void perturb_kernel_neon(const PerturbReference& r, PerturbPixel* pixels, int count, int stop, int* steps,
                         long& iterations) {
  perturb_lanes<Neon>(r, pixels, count, stop, steps, iterations);
}

#endif  // CARDIOLUX_NEON_KERNEL
