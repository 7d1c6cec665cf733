// The vector kernel on AVX2 with FMA: four lanes. Built with -mavx2 -mfma for this file only
// and run only when the processor has both.
#if defined(__x86_64__)
#include <immintrin.h>

#include "mandel_kernel_simd.h"

namespace {

struct Avx2 {
  using D = __m256d;
  static constexpr int kLanes = 4;
  static D load(const double* p) { return _mm256_loadu_pd(p); }
  static void store(double* p, D v) { _mm256_storeu_pd(p, v); }
  static D set1(double v) { return _mm256_set1_pd(v); }
  static D zero() { return _mm256_setzero_pd(); }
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
  static unsigned movemask(D m) { return static_cast<unsigned>(_mm256_movemask_pd(m)); }
};

}  // namespace

int mandel_kernel_avx2(MandelColumn& col, int from, int to, MandelEscape* out, bool detect_cycles) {
  return run_column<Avx2, 3>(col, from, to, out, detect_cycles);
}

#endif  // __x86_64__
