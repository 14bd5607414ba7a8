// The floor for making a directory tree: exactly one mkdir(2) per directory, depth first,
// with full paths, and nothing else. Usage: mkdir_floor ROOT LEVELS CHILDREN
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

int children = 0;

void make(std::string& path, int levels) {
  if (levels == 0) return;
  const std::size_t base = path.size();
  for (int i = 1; i <= children; ++i) {
    path.resize(base);
    path += "/w" + std::to_string(i);
    if (mkdir(path.c_str(), 0777) != 0) {
      std::perror(path.c_str());
      std::exit(1);
    }
    make(path, levels - 1);
  }
  path.resize(base);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: mkdir_floor ROOT LEVELS CHILDREN\n");
    return 2;
  }
  std::string root = argv[1];
  children = std::atoi(argv[3]);
  if (mkdir(root.c_str(), 0777) != 0) {
    std::perror(root.c_str());
    return 1;
  }
  make(root, std::atoi(argv[2]));
  return 0;
}
