// The vector kernel on AVX-512: eight lanes, the tests' answers in mask registers. Built with
// -mavx512f for this file only and run only when the processor has it and the operating
// system saves the ZMM registers.
#include "kernels.h"

#if defined(CARDIOLUX_AVX512_KERNEL)
#include <immintrin.h>

#include "kernel_simd.h"

namespace {

struct Avx512 {
  using D = __m512d;
  using M = __mmask8;
  static constexpr int kLanes = 8;
  static constexpr M kAll = 0xff;
  static D load(const double* p) { return _mm512_loadu_pd(p); }
  static void store(double* p, D v) { _mm512_storeu_pd(p, v); }
  static D set1(double v) { return _mm512_set1_pd(v); }
  static D zero() { return _mm512_setzero_pd(); }
  static M none() { return 0; }
  static D add(D a, D b) { return _mm512_add_pd(a, b); }
  static D sub(D a, D b) { return _mm512_sub_pd(a, b); }
  static D mul(D a, D b) { return _mm512_mul_pd(a, b); }
  // p*2 + c with one rounding: p*2 is exact, so this is the scalar (p*2) + c.
  static D twice_plus(D p, D c) { return _mm512_fmadd_pd(p, _mm512_set1_pd(2.0), c); }
  // b where either is NaN. Written as the zero-masking forms over all lanes, which give the
  // same instruction: GCC 12 warns about the plain forms' own header.
  static D max(D a, D b) { return _mm512_maskz_max_pd(kAll, a, b); }
  static M ge(D a, D b) { return _mm512_cmp_pd_mask(a, b, _CMP_GE_OQ); }
  static M eq(D a, D b) { return _mm512_cmp_pd_mask(a, b, _CMP_EQ_OQ); }
  static M bit_and(M a, M b) { return static_cast<M>(a & b); }
  static M bit_or(M a, M b) { return static_cast<M>(a | b); }
  static M andnot(M a, M b) { return static_cast<M>(~a & b); }
  static M bit_not(M a) { return static_cast<M>(~a); }
  static D blend(D a, D b, M mask) { return _mm512_mask_blend_pd(mask, a, b); }
  static unsigned movemask(M m) { return m; }
  static M lanes_below(int n) {  // the lanes before lane n
    return static_cast<M>(n >= kLanes ? 0xff : n <= 0 ? 0 : (1u << n) - 1);
  }
  static D from_int32(const int32_t* p) {
    return _mm512_maskz_cvtepi32_pd(kAll, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)));
  }
  static M lt(D a, D b) { return _mm512_cmp_pd_mask(a, b, _CMP_LT_OQ); }
  // The sign bit off, or alone: in the integer lanes, AVX-512F having no and of doubles.
  static D abs(D a) {
    return _mm512_castsi512_pd(_mm512_and_epi64(_mm512_castpd_si512(a), _mm512_set1_epi64(0x7fffffffffffffff)));
  }
  static D sign_zero(D a) {  // +0 or -0, as a's sign
    return _mm512_castsi512_pd(
        _mm512_and_epi64(_mm512_castpd_si512(a), _mm512_set1_epi64(static_cast<long long>(0x8000000000000000ull))));
  }
  static M from_bits(unsigned bits) { return static_cast<M>(bits); }
  static D gather(const double* base, D index) {  // base[index] in each lane, index whole
    return _mm512_mask_i32gather_pd(_mm512_setzero_pd(), kAll, _mm512_maskz_cvttpd_epi32(kAll, index), base, 8);
  }
};

}  // namespace

#include "perturb_simd.h"

int mandel_kernel_avx512(MandelColumn& col, int from, int to, MandelEscape* out, bool detect_cycles) {
  return run_column<Avx512, 4>(col, from, to, out, detect_cycles);
}

void perturb_kernel_avx512(const PerturbReference& r, PerturbPixel* pixels, int count, int stop, int* steps,
                           long& iterations) {
  perturb_lanes<Avx512>(r, pixels, count, stop, steps, iterations);
}

#endif  // CARDIOLUX_AVX512_KERNEL
