// The sse-gfni kernels, for x86 with SSSE3 and GFNI, 16 bytes at a time: the layers' byte
// maps are one GF2P8AFFINE instruction each (see gf2_affine.h); the rounds themselves are in
// x86_kernels.h. These are the fastest kernels of the Windows build, which leaves out the
// 64-byte ones. Chosen at run time. Gives the same bytes as the portable kernels.
#include <immintrin.h>

#define JAMI_TARGET __attribute__((target("ssse3,gfni")))
#include "x86_kernels.h"

namespace jami_detail {
namespace {

struct sse_gfni_base : sse_ops {
  template <std::uint64_t matrix, std::uint8_t constant>
  JAMI_TARGET static V affine(V v) {
    return _mm_gf2p8affine_epi64_epi8(v, _mm_set1_epi64x(static_cast<long long>(matrix)), constant);
  }
  template <std::uint64_t matrix, std::uint8_t constant>
  JAMI_TARGET static V affine_inverse(V v) {
    return _mm_gf2p8affineinv_epi64_epi8(v, _mm_set1_epi64x(static_cast<long long>(matrix)),
                                         constant);
  }
};
using ops = gfni_maps<sse_gfni_base>;

bool supported() {
  __builtin_cpu_init();  // may run before the runtime's own initialisation
  return __builtin_cpu_supports("ssse3") && __builtin_cpu_supports("gfni");
}

}  // namespace

const kernel_set sse_gfni_kernels = kernels_of<ops>("sse-gfni", supported);

}  // namespace jami_detail
