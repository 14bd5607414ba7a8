#include "console/console.h"

namespace {

constexpr std::int32_t outside = 7;  // grey, for every index outside a palette
// djde's palette, for indexes 2..9, and pzde's, for indexes 1..5.
constexpr std::int32_t djde_palette[] = {15, 2, 10, 3, 11, 9, 14, 12};
constexpr std::int32_t pzde_palette[] = {15, 10, 11, 14, 4};

}  // namespace

std::int32_t djde1(std::int32_t index) {
  return index >= 2 && index <= 9 ? djde_palette[index - 2] : outside;
}
void djde2(std::int32_t index) { de(djde1(index)); }

std::int32_t pzde1(std::int32_t index) {
  return index >= 1 && index <= 5 ? pzde_palette[index - 1] : outside;
}
void pzde2(std::int32_t index) { de(pzde1(index)); }
