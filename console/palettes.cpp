#include "console/console.h"

namespace {

constexpr std::int32_t outside = 7;  // grey, for every index outside a palette
constexpr std::int32_t eight[] = {15, 2, 10, 3, 11, 9, 14, 12};  // indexes 2..9
constexpr std::int32_t five[] = {15, 10, 11, 14, 4};             // indexes 1..5

}  // namespace

std::int32_t djde1(std::int32_t index) {
  return index >= 2 && index <= 9 ? eight[index - 2] : outside;
}
void djde2(std::int32_t index) { de(djde1(index)); }

std::int32_t pzde1(std::int32_t index) {
  return index >= 1 && index <= 5 ? five[index - 1] : outside;
}
void pzde2(std::int32_t index) { de(pzde1(index)); }
