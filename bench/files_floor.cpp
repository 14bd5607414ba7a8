// The floor for making a directory tree with files in its leaves: one mkdir(2) per directory,
// and per file one open(2) (create, exclusive), one write(2) and one close(2), depth first,
// with full paths, and nothing else. Usage: files_floor ROOT LEVELS CHILDREN FILES SIZE
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

int children = 0, files = 0;
std::string data;

void fail(const std::string& path) {
  std::perror(path.c_str());
  std::exit(1);
}

void make(std::string& path, int levels) {
  const std::size_t base = path.size();
  if (levels == 0) {
    for (int i = 1; i <= files; ++i) {
      path.resize(base);
      path += "/f" + std::to_string(i);
      const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd < 0 || write(fd, data.data(), data.size()) != static_cast<ssize_t>(data.size()) ||
          close(fd) != 0)
        fail(path);
    }
    path.resize(base);
    return;
  }
  for (int i = 1; i <= children; ++i) {
    path.resize(base);
    path += "/w" + std::to_string(i);
    if (mkdir(path.c_str(), 0777) != 0) fail(path);
    make(path, levels - 1);
  }
  path.resize(base);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: files_floor ROOT LEVELS CHILDREN FILES SIZE\n");
    return 2;
  }
  std::string root = argv[1];
  children = std::atoi(argv[3]);
  files = std::atoi(argv[4]);
  data.assign(static_cast<std::size_t>(std::atol(argv[5])), 'x');
  if (mkdir(root.c_str(), 0777) != 0) fail(root);
  make(root, std::atoi(argv[2]));
  return 0;
}
