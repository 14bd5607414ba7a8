/*
 * Reads, writes and lists files for tests, and ties a scratch directory to the lifetime of a
 * TempDir. A failed open in read_file() or write_file() raises nothing: reading a missing file
 * gives an empty string.
 */
#include "tests/support/files.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace fs = std::filesystem;

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_file(const std::string& path, const std::string& data) {
  std::ofstream(path, std::ios::binary) << data;
}

namespace {

// Whether every user may pass through `dir` and every directory above it.
bool searchable_by_all(const fs::path& dir) {
  for (fs::path p = fs::absolute(dir); !p.empty(); p = p.parent_path()) {
    std::error_code ec;
    const fs::perms perms = fs::status(p, ec).permissions();
    if (ec || (perms & fs::perms::others_exec) == fs::perms::none) return false;
    // The root is its own parent, so without this stop the loop would never end.
    if (p == p.root_path()) break;
  }
  return true;
}

}  // namespace

TempDir::TempDir(bool for_every_user) {
  std::random_device random;
  fs::path base = fs::temp_directory_path();
  if (for_every_user && !searchable_by_all(base)) base = "/tmp";
  do {
    path_ = (base / ("wtree-test-" + std::to_string(random()))).string();
  } while (!fs::create_directory(path_));  // false: the name was taken
  if (for_every_user)
    fs::permissions(path_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
}

TempDir::~TempDir() {
  // A test may have taken the owner's rights away, and removal needs them back. Errors go to `ec`,
  // since a destructor must not throw.
  std::error_code ec;
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path_, ec);
}

std::vector<std::string> list_tree(const std::string& root) {
  std::vector<std::string> entries;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    std::string name = fs::relative(e.path(), root).generic_string();
    if (e.is_directory()) name += '/';
    entries.push_back(name);
  }
  // The added '/' takes part in the byte order: "a.txt" comes before "a/".
  std::sort(entries.begin(), entries.end());
  return entries;
}
