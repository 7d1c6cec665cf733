// The vector kernel on SSE2, which every x86-64 processor has (and WebAssembly SIMD): two lanes.
#include "kernels.h"

#if defined(CARDIOLUX_SSE2_KERNEL)
#include <emmintrin.h>
#if defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

#include "kernel_simd.h"

namespace {

struct Sse2 {
  using D = __m128d;
  using M = D;  // a test's lanes: all ones or all zeros
  static constexpr int kLanes = 2;
  static D load(const double* p) { return _mm_loadu_pd(p); }
  static void store(double* p, D v) { _mm_storeu_pd(p, v); }
  static D set1(double v) { return _mm_set1_pd(v); }
  static D zero() { return _mm_setzero_pd(); }
  static M none() { return _mm_setzero_pd(); }
  static D add(D a, D b) { return _mm_add_pd(a, b); }
  static D sub(D a, D b) { return _mm_sub_pd(a, b); }
  static D mul(D a, D b) { return _mm_mul_pd(a, b); }
  // p*2 + c: p + p is exactly p*2, then one rounding for the sum, as in the scalar.
  static D twice_plus(D p, D c) { return _mm_add_pd(_mm_add_pd(p, p), c); }
  // b where either is NaN. WebAssembly's pmax(b, a) is b < a ? a : b: the same in one
  // instruction, where _mm_max_pd becomes a compare and a select there.
#if defined(__wasm_simd128__)
  static D max(D a, D b) { return (D)wasm_f64x2_pmax((v128_t)b, (v128_t)a); }
#else
  static D max(D a, D b) { return _mm_max_pd(a, b); }
#endif
  static D ge(D a, D b) { return _mm_cmpge_pd(a, b); }
  static D eq(D a, D b) { return _mm_cmpeq_pd(a, b); }
  static D bit_and(D a, D b) { return _mm_and_pd(a, b); }
  static D bit_or(D a, D b) { return _mm_or_pd(a, b); }
  static D andnot(D a, D b) { return _mm_andnot_pd(a, b); }  // ~a & b
  static D blend(D a, D b, D mask) { return _mm_or_pd(_mm_and_pd(mask, b), _mm_andnot_pd(mask, a)); }
  static D bit_not(D a) { return _mm_xor_pd(a, _mm_castsi128_pd(_mm_set1_epi64x(-1))); }
  static unsigned movemask(D m) { return static_cast<unsigned>(_mm_movemask_pd(m)); }
  static D lanes_below(int n) {  // all ones in the lanes before lane n
    return _mm_castsi128_pd(_mm_set_epi64x(n > 1 ? -1 : 0, n > 0 ? -1 : 0));
  }
  static D from_int32(const int32_t* p) {
    return _mm_cvtepi32_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
  }
  static D lt(D a, D b) { return _mm_cmplt_pd(a, b); }
  static D abs(D a) { return _mm_andnot_pd(_mm_set1_pd(-0.0), a); }
  static D sign_zero(D a) { return _mm_and_pd(_mm_set1_pd(-0.0), a); }  // +0 or -0, as a's sign
  static D from_bits(unsigned bits) {  // all ones in the lanes whose bit is set
    return _mm_castsi128_pd(_mm_set_epi64x(bits & 2 ? -1 : 0, bits & 1 ? -1 : 0));
  }
  static D gather(const double* base, D index) {  // base[index] in each lane, index whole
    alignas(16) double i[2];
    _mm_store_pd(i, index);
    return _mm_set_pd(base[static_cast<int>(i[1])], base[static_cast<int>(i[0])]);
  }
};

}  // namespace

#include "perturb_simd.h"

int mandel_kernel_sse2(MandelColumn& col, int from, int to, MandelEscape* out, bool detect_cycles) {
  return run_column<Sse2, 4>(col, from, to, out, detect_cycles);
}

void perturb_kernel_sse2(const PerturbReference& r, PerturbPixel* pixels, int count, int stop, int* steps,
                         long& iterations) {
  perturb_lanes<Sse2>(r, pixels, count, stop, steps, iterations);
}

#endif  // CARDIOLUX_SSE2_KERNEL
