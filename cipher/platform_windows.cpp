// The file container's system calls on Windows. Paths arrive in the ANSI code page, as the
// rest of the program has them, and go to the wide API: as given while the narrow API could
// take them, beyond that absolute in the extended-length form "\\?\", which reaches 32,767
// characters. Handles carry bytes unchanged: there is no text mode below the C runtime.
//
// The same rules as on other systems: a disk file with one link, not read-only, in a
// directory we may write (through a symbolic link: its target) is replaced by a new file made
// beside it, which ReplaceFile gives the old one's attributes and security; every other
// output (NUL, CON, a pipe, a hard-linked file, a file in a directory we may not write) is
// written in place once the whole result is ready.
#include <windows.h>

#include <cstring>
#include <string>

#include "cipher/platform.h"

namespace jami_platform {
namespace {

HANDLE handle_of(Handle handle) { return reinterpret_cast<HANDLE>(handle); }
Handle handle_from(HANDLE h) { return reinterpret_cast<Handle>(h); }
constexpr Handle none = -1;

// One call moves at most this much: the counts are 32-bit.
constexpr std::size_t chunk_limit = std::size_t{1} << 30;

DWORD chunk(std::size_t size) {
  return static_cast<DWORD>(size < chunk_limit ? size : chunk_limit);
}

SystemError last() { return SystemError::last(); }

bool write_all(HANDLE h, const std::uint8_t* data, std::size_t size, Reporter progress = {}) {
  std::size_t done = 0;
  while (done < size) {
    DWORD written = 0;
    if (!WriteFile(h, data + done, chunk(size - done), &written, nullptr)) return false;
    if (written == 0) {  // would loop for ever; a device that takes nothing is a failure
      SetLastError(ERROR_WRITE_FAULT);
      return false;
    }
    done += written;
    progress(done);
  }
  return true;
}

bool set_size(HANDLE h, std::size_t size) {
  LARGE_INTEGER at{};
  at.QuadPart = static_cast<LONGLONG>(size);
  return SetFilePointerEx(h, at, nullptr, FILE_BEGIN) && SetEndOfFile(h);
}

std::size_t size_of(HANDLE h) {
  LARGE_INTEGER size{};
  return GetFileSizeEx(h, &size) ? static_cast<std::size_t>(size.QuadPart) : 0;
}

std::wstring widen(const std::string& s) {
  std::wstring w;
  if (s.empty()) return w;
  const int n = MultiByteToWideChar(CP_ACP, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  w.resize(static_cast<std::size_t>(n));
  MultiByteToWideChar(CP_ACP, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
  for (wchar_t& c : w)
    if (c == L'/') c = L'\\';
  return w;
}

bool starts_with(const std::wstring& s, const wchar_t* prefix) { return s.rfind(prefix, 0) == 0; }

// The absolute form of `path`, as the narrow API makes it ("." and ".." resolved, trailing
// dots and blanks dropped); an extended-length path is taken as it is.
std::wstring full_path(const std::wstring& path) {
  if (path.empty() || starts_with(path, L"\\\\?\\")) return path;
  DWORD n = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (n == 0) return path;
  std::wstring full(n, L'\0');
  n = GetFullPathNameW(path.c_str(), n, full.data(), nullptr);
  full.resize(n);
  return full;
}

std::wstring extended(const std::wstring& full) {
  if (starts_with(full, L"\\\\?\\")) return full;
  if (starts_with(full, L"\\\\.\\")) return L"\\\\?\\" + full.substr(4);
  if (starts_with(full, L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);  // \\server\share
  return L"\\\\?\\" + full;
}

// A path for the wide calls: as given while its absolute form is short enough for the narrow
// API (device names such as NUL and CON among them), else extended.
std::wstring for_call(const std::string& path) {
  const std::wstring given = widen(path), full = full_path(given);
  return full.size() < MAX_PATH ? given : extended(full);
}

// The same for an absolute path of ours.
std::wstring for_call(const std::wstring& full) {
  return full.size() < MAX_PATH ? full : extended(full);
}

// The new file's name is deleted if Ctrl-C or the console closing ends the process while it
// exists (the file goes once the process's handles close).
wchar_t guarded_name[32768];
volatile LONG guarding = 0;

BOOL WINAPI remove_guarded(DWORD) {
  if (guarding) DeleteFileW(guarded_name);
  return FALSE;  // the process ends as it would have
}

void guard(const std::wstring& name) {
  if (name.size() >= sizeof guarded_name / sizeof guarded_name[0]) return;
  std::memcpy(guarded_name, name.c_str(), (name.size() + 1) * sizeof(wchar_t));
  guarding = 1;
  SetConsoleCtrlHandler(remove_guarded, TRUE);
}

void unguard() {
  if (!guarding) return;
  SetConsoleCtrlHandler(remove_guarded, FALSE);
  guarding = 0;
}

// A fresh name in `dir` (absolute, ending with a separator), of a bounded length
// whatever the output's name (at most 31 characters).
std::wstring unique_name(const std::wstring& dir, unsigned attempt) {
  return dir + L".jami-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
         std::to_wstring(GetTickCount() + attempt) + L".tmp";
}

// A new file at a fresh name in `dir` (absolute, ending with a separator), open for reading,
// writing and deleting; `temporary`: gone when closed.
HANDLE new_file(const std::wstring& dir, bool temporary, std::wstring& name) {
  HANDLE h = INVALID_HANDLE_VALUE;
  for (unsigned attempt = 0; attempt < 100 && h == INVALID_HANDLE_VALUE; ++attempt) {
    name = unique_name(dir, attempt);
    h = CreateFileW(
        for_call(name).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
        FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
        temporary ? FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE : FILE_ATTRIBUTE_NORMAL,
        nullptr);
    if (h == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) break;
  }
  if (h == INVALID_HANDLE_VALUE) name.clear();
  return h;
}

// What the output at `path` is, and so how it is written.
struct Examined {
  enum { replace, in_place, refused } how = replace;
  std::wstring file;  // replace: the file to replace or make (a symbolic link's target), absolute
  bool exists = false;
  SystemError error;  // refused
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

const char line_end[] = "\r\n";

SystemError open_for_reading(const std::string& path, Handle& handle) {
  // Others may read and write the file meanwhile, as with the C runtime's fopen.
  const HANDLE h =
      CreateFileW(for_call(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (h == INVALID_HANDLE_VALUE) return last();
  handle = handle_from(h);
  return {};
}

void close(Handle handle) { CloseHandle(handle_of(handle)); }

Handle standard_input() { return handle_from(GetStdHandle(STD_INPUT_HANDLE)); }

std::size_t known_size(Handle handle) {
  if (GetFileType(handle_of(handle)) != FILE_TYPE_DISK) return 0;
  return size_of(handle_of(handle));
}

std::size_t read_some(Handle handle, char* to, std::size_t room, SystemError& error) {
  DWORD got = 0;
  if (ReadFile(handle_of(handle), to, chunk(room), &got, nullptr)) return got;
  // The writing end of a pipe closed: the end of the input, not a failure.
  if (GetLastError() != ERROR_BROKEN_PIPE) error = last();
  return 0;
}

Outcome write_standard_output(std::string_view data) {
  if (!write_all(GetStdHandle(STD_OUTPUT_HANDLE),
                 reinterpret_cast<const std::uint8_t*>(data.data()), data.size()))
    return {last(), true};
  return {{}, true};
}

bool standard_error_is_terminal() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

WorkArea::~WorkArea() {
  release();
  if (file_ != none) CloseHandle(handle_of(file_));
  if (!wide_temp_.empty()) {
    DeleteFileW(for_call(wide_temp_).c_str());
    unguard();
  }
}

// Windows has no call that makes a mapping's pages ahead of writes; the reads fault them in.
const bool makes_pages_ahead = false;
void WorkArea::ready(std::size_t, std::size_t) const {}
// The system cache of a replaced file is left to the system here.
void WorkArea::give_back_old(Handle) const {}

void WorkArea::release() {
  if (data_ != nullptr) {
    if (file_ != none) {
      UnmapViewOfFile(data_);
    } else {
      VirtualFree(data_, 0, MEM_RELEASE);
    }
  }
  if (section_ != 0) CloseHandle(handle_of(section_));
  data_ = nullptr;
  section_ = 0;
  capacity_ = 0;
}

// Maps `size` bytes: of the file when there is one (its size set first, which reserves the
// space), else memory.
Outcome WorkArea::map(std::size_t size) {
  if (size == 0) size = 1;
  if (file_ == none) {
    void* p = VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (p == nullptr) return {last(), false};
    data_ = static_cast<std::uint8_t*>(p);
    capacity_ = size;
    return {};
  }
  const HANDLE f = handle_of(file_);
  if (!set_size(f, size)) return {last(), output_file_};
  const HANDLE s = CreateFileMappingA(f, nullptr, PAGE_READWRITE, 0, 0, nullptr);
  if (s == nullptr) return {last(), false};  // memory, not the output
  void* p = MapViewOfFile(s, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, size);
  if (p == nullptr) {
    const SystemError e = last();
    CloseHandle(s);
    return {e, false};
  }
  section_ = handle_from(s);
  data_ = static_cast<std::uint8_t*>(p);
  capacity_ = size;
  return {};
}

Outcome WorkArea::scratch(std::size_t size) {
  wchar_t dir[MAX_PATH + 1];
  const DWORD n = GetTempPathW(MAX_PATH + 1, dir);
  std::wstring name;
  const HANDLE h = n == 0 || n > MAX_PATH ? INVALID_HANDLE_VALUE
                                          : new_file(full_path(std::wstring(dir, n)), true, name);
  if (h != INVALID_HANDLE_VALUE) {
    file_ = handle_from(h);
    if (!map(size).error) return {};
    release();
    CloseHandle(h);  // deleted on closing
    file_ = none;
  }
  return map(size);
}

SystemError WorkArea::open_scratch(std::size_t size) { return scratch(size).error; }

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
  guard(for_call(wide_temp_));
  file_ = handle_from(h);
  kind_ = Kind::replace;
  output_file_ = true;
  existed_ = e.exists;  // ReplaceFile when delivered, or a plain move for a new file
  return map(size);
}

Outcome WorkArea::grow(std::size_t size) {
  if (size <= capacity_) return {};
  if (file_ != none) {  // the bytes are in the file: map it anew, larger
    release();
    return map(size);
  }
  void* p = VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (p == nullptr) return {last(), false};
  std::memcpy(p, data_, capacity_);
  release();
  data_ = static_cast<std::uint8_t*>(p);
  capacity_ = size;
  return {};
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
  const bool moved = existed_ ? ReplaceFileW(to.c_str(), from.c_str(), nullptr,
                                             REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) != 0
                              : MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH) != 0;
  if (!moved) return {last(), true};
  wide_temp_.clear();
  unguard();
  kind_ = Kind::none;
  return {{}, true};
}

}  // namespace jami_platform
