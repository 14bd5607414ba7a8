// Uses both libraries through their installed public headers alone.
#include <iostream>

#include "cipher/jami.h"
#include "console/console.h"

int main() {
  const std::string hex = jami::encryptToHex("abc");
  std::cout << in_str(105) << ' ' << djde1(9) << ' ' << hex << ' ' << jami::decryptFromHex(hex)
            << '\n';
  return 0;
}
