// wtree: asks for a level count, a child count and a root, then makes the directory tree.
#include <iostream>

#include "app/dialogue.h"

int main() { return dialogue(std::cin, std::cout, std::cerr); }
