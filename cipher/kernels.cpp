// The choice of kernel set: the fastest compiled set that this machine runs.
#include "kernels.h"

namespace jami_detail {

std::vector<const kernel_set*> available_kernels() {
  std::vector<const kernel_set*> sets;
  for (const kernel_set* k : compiled_kernels())
    if (k->supported()) sets.push_back(k);
  return sets;
}

const kernel_set& best_kernels() {
  static const kernel_set* const best = available_kernels().back();
  return *best;
}

}  // namespace jami_detail
