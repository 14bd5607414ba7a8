// The cipher's Windows layer: how an output is examined and how the area is delivered to it.
//
// The same rules as on other systems: a disk file with one link, not read-only, in a
// directory we may write (through a symbolic link: its target) is replaced by a new file made
// beside it, which ReplaceFile gives the old one's attributes and security; every other
// output (NUL, CON, a pipe, a hard-linked file, a file in a directory we may not write) is
// written in place once the whole result is ready.
#include <windows.h>

#include "cipher_platform.h"
#include "platform_windows.h"

namespace jami_platform {

using namespace windows;

namespace {

// What the output at `path` is, and so how it is written.
struct Examined {
  enum { replace, in_place, refused } how = replace;
  std::wstring file;  // replace: the file to replace or make (a symbolic link's target), absolute
  bool exists = false;
  bool disk_file = false;  // in place: a file on a disk (a hard-linked one)
  SystemError error;       // refused
};

Examined examine(const std::string& path) {
  Examined e;
  e.file = full_path(widen(path));
  const std::wstring call = for_call(path);
  const HANDLE h =
      CreateFileW(call.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    if (code != ERROR_FILE_NOT_FOUND) {
      e.how = Examined::refused;
      e.error = {static_cast<int>(code)};
    }
    return e;  // made new (a missing directory shows when the file is made)
  }
  struct Closer {
    HANDLE h;
    ~Closer() { CloseHandle(h); }
  } closer{h};
  e.exists = true;
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileType(h) != FILE_TYPE_DISK || !GetFileInformationByHandle(h, &info)) {
    e.how = Examined::in_place;  // NUL, CON, a pipe
    return e;
  }
  if (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) {
    e.how = Examined::refused;
    e.error = {ERROR_ACCESS_DENIED};
  } else if (info.nNumberOfLinks != 1) {
    e.how = Examined::in_place;
    e.disk_file = true;
  } else if (GetFileAttributesW(call.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT) {
    // A symbolic link: its target is the file replaced.
    std::wstring final_path(32768, L'\0');
    const DWORD n =
        GetFinalPathNameByHandleW(h, final_path.data(), static_cast<DWORD>(final_path.size()), 0);
    if (n == 0 || n >= final_path.size()) {
      e.how = Examined::in_place;
    } else {
      final_path.resize(n);
      e.file = final_path;
    }
  }
  return e;
}

}  // namespace

// The system cache of a replaced file is left to the system here.
void WorkArea::give_back_old(Handle) const {}

Outcome WorkArea::open_for_output(const std::string& path, bool standard, std::size_t size) {
  path_ = path;
  if (standard) {
    kind_ = Kind::descriptor;
    descriptor_ = handle_from(GetStdHandle(STD_OUTPUT_HANDLE));
    return scratch(size);
  }
  const Examined e = examine(path);
  if (e.how != Examined::replace) {
    kind_ = e.how == Examined::in_place ? Kind::in_place : Kind::refused;
    refused_ = e.error;
    if (e.disk_file) {
      const auto cut = path.find_last_of("\\/");
      beside_ = cut == std::string::npos ? "." : path.substr(0, cut + 1);
    }
    return scratch(size);
  }
  const auto cut = e.file.find_last_of(L'\\');
  const std::wstring dir = cut == std::wstring::npos ? L"" : e.file.substr(0, cut + 1);
  const HANDLE h = new_file(dir, false, wide_temp_);
  if (h == INVALID_HANDLE_VALUE) {
    const SystemError error = last();
    if (e.exists && error.code == ERROR_ACCESS_DENIED) {  // a directory we may not write
      kind_ = Kind::in_place;
    } else {
      kind_ = Kind::refused;
      refused_ = error;
    }
    return scratch(size);
  }
  wide_path_ = e.file;
  guard_id_ = guard(for_call(wide_temp_));
  file_ = handle_from(h);
  kind_ = Kind::replace;
  output_file_ = true;
  existed_ = e.exists;  // ReplaceFile when delivered, or a plain move for a new file
  return map(size);
}

Outcome WorkArea::deliver(std::size_t size, Reporter progress) {
  switch (kind_) {
    case Kind::none:
      return {{ERROR_INVALID_FUNCTION}, false};
    case Kind::refused:
      return {refused_, false};
    case Kind::descriptor:
      if (!write_all(handle_of(descriptor_), data_, size, progress)) return {last(), true};
      return {{}, true};
    case Kind::in_place: {
      const HANDLE h =
          CreateFileW(for_call(path_).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (h == INVALID_HANDLE_VALUE) return {last(), false};
      SystemError e;
      if (GetFileType(h) == FILE_TYPE_DISK) {
        // The size first: a longer file gets its space before anything is written.
        const LARGE_INTEGER start{};
        if (!set_size(h, size) || !SetFilePointerEx(h, start, nullptr, FILE_BEGIN) ||
            !write_all(h, data_, size, progress) || !FlushFileBuffers(h))
          e = last();
      } else if (!write_all(h, data_, size, progress)) {
        e = last();
      }
      CloseHandle(h);
      return {e, true};
    }
    case Kind::replace:
      break;
  }
  const HANDLE f = handle_of(file_);
  release();
  if (!set_size(f, size) || !FlushFileBuffers(f)) return {last(), true};
  progress(size);
  CloseHandle(f);
  file_ = none;
  // ReplaceFile takes full paths (wine's refuses relative ones): both are.
  const std::wstring to = for_call(wide_path_), from = for_call(wide_temp_);
  bool moved = existed_ ? ReplaceFileW(to.c_str(), from.c_str(), nullptr,
                                       REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) != 0
                        : MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH) != 0;
  // Wine's ReplaceFile makes a name of its own beside the file in a buffer of MAX_PATH
  // characters, and fails with an invalid name (the old file untouched) when the path is near
  // that length: the new file then goes over the old one by a plain move.
  if (!moved && existed_ && GetLastError() == ERROR_INVALID_NAME)
    moved = MoveFileExW(from.c_str(), to.c_str(),
                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
  if (!moved) return {last(), true};
  wide_temp_.clear();
  unguard(guard_id_);
  kind_ = Kind::none;
  return {{}, true};
}

}  // namespace jami_platform
