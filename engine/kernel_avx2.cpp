// The vector kernel on AVX2 with FMA: four lanes. Built with -mavx2 -mfma for this file only
// and run only when the processor has both.
#if defined(__x86_64__)
#include <immintrin.h>

#include "kernel_simd.h"

namespace {

struct Avx2 {
  using D = __m256d;
  using M = D;  // a test's lanes: all ones or all zeros
  static constexpr int kLanes = 4;
  static D load(const double* p) { return _mm256_loadu_pd(p); }
  static void store(double* p, D v) { _mm256_storeu_pd(p, v); }
  static D set1(double v) { return _mm256_set1_pd(v); }
  static D zero() { return _mm256_setzero_pd(); }
  static M none() { return _mm256_setzero_pd(); }
  static D add(D a, D b) { return _mm256_add_pd(a, b); }
  static D sub(D a, D b) { return _mm256_sub_pd(a, b); }
  static D mul(D a, D b) { return _mm256_mul_pd(a, b); }
  // p*2 + c with one rounding: p*2 is exact, so this is the scalar (p*2) + c.
  static D twice_plus(D p, D c) { return _mm256_fmadd_pd(p, _mm256_set1_pd(2.0), c); }
  static D max(D a, D b) { return _mm256_max_pd(a, b); }  // b where either is NaN
  static D ge(D a, D b) { return _mm256_cmp_pd(a, b, _CMP_GE_OQ); }
  static D eq(D a, D b) { return _mm256_cmp_pd(a, b, _CMP_EQ_OQ); }
  static D bit_and(D a, D b) { return _mm256_and_pd(a, b); }
  static D bit_or(D a, D b) { return _mm256_or_pd(a, b); }
  static D andnot(D a, D b) { return _mm256_andnot_pd(a, b); }  // ~a & b
  static D blend(D a, D b, D mask) { return _mm256_blendv_pd(a, b, mask); }
  static D bit_not(D a) { return _mm256_xor_pd(a, _mm256_castsi256_pd(_mm256_set1_epi64x(-1))); }
  static unsigned movemask(D m) { return static_cast<unsigned>(_mm256_movemask_pd(m)); }
  static D lanes_below(int n) {  // all ones in the lanes before lane n
    return _mm256_castsi256_pd(_mm256_cmpgt_epi64(_mm256_set1_epi64x(n), _mm256_setr_epi64x(0, 1, 2, 3)));
  }
  static D from_int32(const int32_t* p) {
    return _mm256_cvtepi32_pd(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
  }
  static D lt(D a, D b) { return _mm256_cmp_pd(a, b, _CMP_LT_OQ); }
  static D abs(D a) { return _mm256_andnot_pd(_mm256_set1_pd(-0.0), a); }
  static D sign_zero(D a) { return _mm256_and_pd(_mm256_set1_pd(-0.0), a); }  // +0 or -0, as a's sign
  static D from_bits(unsigned bits) {  // all ones in the lanes whose bit is set
    const __m256i lane = _mm256_setr_epi64x(1, 2, 4, 8);
    return _mm256_castsi256_pd(
        _mm256_cmpeq_epi64(_mm256_and_si256(_mm256_set1_epi64x(bits), lane), lane));
  }
  // base[index] in each lane, index whole. The masked form over all lanes, which gives the
  // same instruction: GCC 12 warns about the plain form's own header.
  static D gather(const double* base, D index) {
    return _mm256_mask_i32gather_pd(_mm256_setzero_pd(), base, _mm256_cvttpd_epi32(index),
                                    _mm256_castsi256_pd(_mm256_set1_epi64x(-1)), 8);
  }
};

// One step of vector u, scheduled by hand: the compiler's own schedule for five vectors runs
// out of registers and spills. x*x and y*y go to t1 and t2, x*y replaces y; then
// x = (t1 - t2) + cx, y = y*2 + cy in one rounding (exact: y*2 is exact), top = max(t1 + t2, top).
#define CARDIOLUX_AVX2_STEP(u)                                   \
  "vmulpd %[x" #u "], %[x" #u "], %[t1]\n\t"                    \
  "vmulpd %[y" #u "], %[y" #u "], %[t2]\n\t"                    \
  "vmulpd %[x" #u "], %[y" #u "], %[y" #u "]\n\t"               \
  "vsubpd %[t2], %[t1], %[x" #u "]\n\t"                         \
  "vaddpd %[t2], %[t1], %[t1]\n\t"                              \
  "vaddpd 160(%[c]), %[x" #u "], %[x" #u "]\n\t"                \
  "vfmadd213pd " #u "*32(%[c]), %[two], %[y" #u "]\n\t"          \
  "vmaxpd %[top], %[t1], %[top]\n\t"

// Five vectors, twenty points in flight: enough to hide the nine-cycle chain of one step.
template <>
struct Stepper<Avx2, 5> {
  using D = __m256d;
  static void run(Lanes<Avx2, 5>& s, D cx, const D (&cy)[5], D& top, int count) {
    alignas(32) D c[6] = {cy[0], cy[1], cy[2], cy[3], cy[4], cx};
    const D two = _mm256_set1_pd(2.0);
    D x0 = s.x[0], x1 = s.x[1], x2 = s.x[2], x3 = s.x[3], x4 = s.x[4];
    D y0 = s.y[0], y1 = s.y[1], y2 = s.y[2], y3 = s.y[3], y4 = s.y[4];
    D t1, t2;
    for (int k = 0; k < count; ++k) {
      asm(CARDIOLUX_AVX2_STEP(0) CARDIOLUX_AVX2_STEP(1) CARDIOLUX_AVX2_STEP(2)
              CARDIOLUX_AVX2_STEP(3) CARDIOLUX_AVX2_STEP(4)
          : [x0] "+x"(x0), [x1] "+x"(x1), [x2] "+x"(x2), [x3] "+x"(x3), [x4] "+x"(x4),
            [y0] "+x"(y0), [y1] "+x"(y1), [y2] "+x"(y2), [y3] "+x"(y3), [y4] "+x"(y4),
            [top] "+x"(top), [t1] "=&x"(t1), [t2] "=&x"(t2)
          : [two] "x"(two), [c] "r"(c), "m"(c));
    }
    s.x[0] = x0; s.x[1] = x1; s.x[2] = x2; s.x[3] = x3; s.x[4] = x4;
    s.y[0] = y0; s.y[1] = y1; s.y[2] = y2; s.y[3] = y3; s.y[4] = y4;
  }
};

#undef CARDIOLUX_AVX2_STEP

}  // namespace

#include "perturb_simd.h"

int mandel_kernel_avx2(MandelColumn& col, int from, int to, MandelEscape* out, bool detect_cycles) {
  return run_column<Avx2, 5>(col, from, to, out, detect_cycles);
}

void perturb_kernel_avx2(const PerturbReference& r, PerturbPixel* pixels, int count, int stop, int* steps,
                         long& iterations) {
  perturb_lanes<Avx2>(r, pixels, count, stop, steps, iterations);
}

#endif  // __x86_64__
