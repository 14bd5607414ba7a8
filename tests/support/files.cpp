/*
 * Reads and writes whole files as raw bytes, makes and removes temporary directories, lists trees
 * and pulls field names out of a document's table. The table reader loads its document through the
 * same whole-file read that tests use. A file that can't be opened reads as an empty string, not
 * as an error, so callers can't tell it from an empty one.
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
  // The root is its own parent, so this climb ends only through the break below.
  for (fs::path p = fs::absolute(dir); !p.empty(); p = p.parent_path()) {
    std::error_code ec;
    const fs::perms perms = fs::status(p, ec).permissions();
    if (ec || (perms & fs::perms::others_exec) == fs::perms::none) return false;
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
  // The umask cuts the mode a directory is created with, so the bits are set afterwards.
  if (for_every_user)
    fs::permissions(path_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
}

TempDir::~TempDir() {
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
  // Sorted with the slashes already on: "a.txt" comes before "a/", as '.' is below '/'.
  std::sort(entries.begin(), entries.end());
  return entries;
}

std::vector<std::string> documented_fields(const std::string& document,
                                           const std::string& heading) {
  std::istringstream doc(read_file(document));
  std::vector<std::string> names;
  bool in = false;
  for (std::string line; std::getline(doc, line);) {
    if (line.rfind("## ", 0) == 0) {
      if (in) break;
      in = line.rfind(heading, 0) == 0;
      continue;
    }
    if (!in) continue;
    if (line.rfind("|", 0) != 0) {
      if (!names.empty()) break;  // the first table's end
      continue;
    }
    if (line.rfind("| `", 0) != 0) continue;  // its heading and rule
    const std::string cell = line.substr(2, line.find(" |", 2) - 2);
    std::string last;
    for (std::size_t at = cell.find('`'); at != std::string::npos;) {
      const std::size_t end = cell.find('`', at + 1);
      if (end == std::string::npos) break;
      std::string name = cell.substr(at + 1, end - at - 1);
      // The shortened name becomes `last` in turn: after "a.b.c", ".x" and ".y" give "a.b.x" and
      // "a.b.y". With no dot to cut at, all of `last` stays: "a", then ".x", gives "a.x".
      if (!name.empty() && name[0] == '.') name = last.substr(0, last.rfind('.')) + name;
      names.push_back(last = name);
      at = cell.find('`', end + 1);
    }
  }
  return names;
}
