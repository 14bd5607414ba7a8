// Inside base's POSIX layer: a path as the system takes it, shared by its files.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace fsys {

// The path as the system takes it: '/' for '\', without final separators (with them the system
// would follow a link at the end), ended by a NUL. Short paths (all the walk gives) stay on the
// stack.
class Native {
 public:
  explicit Native(std::string_view path) {
    while (path.size() > 1 && (path.back() == '/' || path.back() == '\\')) path.remove_suffix(1);
    if (path.empty()) path = ".";
    char* to = small_;
    if (path.size() >= sizeof small_) {
      big_.resize(path.size() + 1);
      to = big_.data();
    }
    for (std::size_t i = 0; i < path.size(); ++i) to[i] = path[i] == '\\' ? '/' : path[i];
    to[path.size()] = '\0';
    path_ = to;
    size_ = path.size();
  }
  Native(const Native&) = delete;
  Native& operator=(const Native&) = delete;
  const char* c_str() const { return path_; }
  // Where the last component starts: 0 when there is only one.
  std::size_t last_start() const {
    std::size_t i = size_;
    while (i > 0 && path_[i - 1] != '/') --i;
    return i;
  }

 private:
  char small_[1024];
  std::string big_;
  const char* path_;
  std::size_t size_ = 0;
};

}  // namespace fsys
