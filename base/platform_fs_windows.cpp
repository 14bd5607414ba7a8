// The file-system layer on Windows. Paths arrive in the ANSI code page, as the narrow file API
// takes them; they are converted to UTF-16 with '/' turned into '\'. The root and what leads to
// it are reached by path, as the user gave it (the extended-length form "\\?\" where a path
// is too long for the narrow API); below it everything is opened relative to an open directory
// handle (NtCreateFile's root directory), one name at a time with FILE_OPEN_REPARSE_POINT where
// no link may be followed, as openat does on POSIX systems.
#include <ntstatus.h>
#include <windows.h>
// After windows.h, which it needs.
#include <bcrypt.h>
#include <winioctl.h>
#include <winternl.h>

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "base/internal/fs.h"
#include "base/internal/windows_paths.h"

namespace fsys {

namespace {

// CreateDirectoryA takes at most MAX_PATH - 12 characters, terminator included.
constexpr std::size_t narrow_limit = MAX_PATH - 12 - 1;
// An extended-length path holds 32,767 characters, terminator included.
constexpr std::uint64_t extended_limit = 32767 - 1;

HANDLE handle(Dir dir) { return reinterpret_cast<HANDLE>(dir); }
Dir dir_of(HANDLE h) { return reinterpret_cast<Dir>(h); }

bool starts_with(const std::wstring& s, const wchar_t* prefix) { return s.rfind(prefix, 0) == 0; }

}  // namespace

std::wstring widen(std::string_view s) {
  std::wstring w;
  if (s.empty()) return w;
  const int n = MultiByteToWideChar(CP_ACP, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  w.resize(static_cast<std::size_t>(n));
  MultiByteToWideChar(CP_ACP, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
  for (wchar_t& c : w)
    if (c == L'/') c = L'\\';
  return w;
}

// The absolute form of `path` (relative to the current directory), as GetFullPathNameW makes
// it: "." and ".." resolved, trailing dots and blanks dropped, as the narrow API would.
std::wstring full_path(const std::wstring& path) {
  if (starts_with(path, L"\\\\?\\")) return path;  // extended already: taken as it is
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

namespace {

// A path from the current directory for one call: as it is while the narrow API could take
// it, extended beyond.
std::wstring for_call(std::string_view path) {
  const std::wstring full = full_path(widen(path));
  return full.size() <= narrow_limit ? full : extended(full);
}

// Without separators at the end, except the one of a drive's root ("C:\").
void trim_separators(std::wstring& path) {
  while (path.size() > 1 && path.back() == L'\\' && path[path.size() - 2] != L':') path.pop_back();
}

const SystemError not_a_directory{static_cast<int>(ERROR_DIRECTORY)};

bool not_found(DWORD e) { return e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND; }

SystemError from_status(NTSTATUS s) { return {static_cast<int>(RtlNtStatusToDosError(s))}; }

// Whether `path` is a directory, following links. The error is the system's when it can't tell;
// ERROR_DIRECTORY when it is something else.
SystemError directory_check(const std::wstring& path) {
  const DWORD a = GetFileAttributesW(path.c_str());
  if (a == INVALID_FILE_ATTRIBUTES) return SystemError::last();
  if (!(a & FILE_ATTRIBUTE_REPARSE_POINT))
    return (a & FILE_ATTRIBUTE_DIRECTORY) ? SystemError{} : not_a_directory;
  // A link's own attributes say nothing of what it leads to: open that.
  const HANDLE h =
      CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return SystemError::last();
  BY_HANDLE_FILE_INFORMATION info;
  const bool directory =
      GetFileInformationByHandle(h, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
  CloseHandle(h);
  return directory ? SystemError{} : not_a_directory;
}

constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr ACCESS_MASK directory_access =
    FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES | SYNCHRONIZE;

// NtCreateFile of `name` relative to the open directory `root`: one or more names, the links
// among all but the last followed (the caller sees to that), the last one's too unless
// `options` holds FILE_OPEN_REPARSE_POINT.
struct NtOpened {
  NTSTATUS status = STATUS_SUCCESS;
  HANDLE h = INVALID_HANDLE_VALUE;
  bool ok() const { return NT_SUCCESS(status); }
};
NtOpened nt_open(HANDLE root, std::wstring_view name, ACCESS_MASK access, ULONG disposition,
                 ULONG options) {
  UNICODE_STRING u;
  u.Buffer = const_cast<PWSTR>(name.data());
  u.Length = u.MaximumLength = static_cast<USHORT>(name.size() * sizeof(wchar_t));
  OBJECT_ATTRIBUTES attributes;
  InitializeObjectAttributes(&attributes, &u, OBJ_CASE_INSENSITIVE, root, nullptr);
  IO_STATUS_BLOCK io;
  NtOpened o;
  o.status = NtCreateFile(&o.h, access | SYNCHRONIZE, &attributes, &io, nullptr,
                          FILE_ATTRIBUTE_NORMAL, share_all, disposition,
                          options | FILE_SYNCHRONOUS_IO_NONALERT | FILE_OPEN_FOR_BACKUP_INTENT,
                          nullptr, 0);
  if (!o.ok()) o.h = INVALID_HANDLE_VALUE;
  return o;
}

// What an open file is, asked by information classes that need nothing of its volume (wine
// complains when it can't read a volume's label and serial number).
DWORD attributes_of(HANDLE h) {
  FILE_BASIC_INFO info;
  return GetFileInformationByHandleEx(h, FileBasicInfo, &info, sizeof info)
             ? info.FileAttributes
             : INVALID_FILE_ATTRIBUTES;
}

// The name the system knows the open `h` by, whole: an object name that NtCreateFile opens
// again with no directory to start from (\\Device\\HarddiskVolume1\\... on Windows, \\??\\Z:\\...
// under wine). Asked of NtQueryObject with room for it all: GetFinalPathNameByHandle reads it
// into a buffer of MAX_PATH under wine and fails on any longer path.
SystemError object_name(HANDLE h, std::wstring& name) {
  std::vector<unsigned char> buffer(sizeof(OBJECT_NAME_INFORMATION) + 1024 * sizeof(wchar_t));
  for (;;) {
    ULONG needed = 0;
    const NTSTATUS status = NtQueryObject(h, ObjectNameInformation, buffer.data(),
                                          static_cast<ULONG>(buffer.size()), &needed);
    if ((status == STATUS_BUFFER_OVERFLOW || status == STATUS_INFO_LENGTH_MISMATCH ||
         status == STATUS_BUFFER_TOO_SMALL) &&
        buffer.size() < 70 * 1024) {
      buffer.resize(std::max<std::size_t>(needed, buffer.size() * 2));
      continue;
    }
    if (!NT_SUCCESS(status)) return from_status(status);
    OBJECT_NAME_INFORMATION info;
    std::memcpy(&info, buffer.data(), sizeof info);
    name.assign(info.Name.Buffer, info.Name.Length / sizeof(wchar_t));
    return {};
  }
}

// Whether `child`, just opened by its `name` relative to `parent`, is somewhere else than
// parent\name: reached through a link that the system did not show as one. Wine shows a POSIX
// symbolic link as the file or directory it leads to (no reparse point), and names what was
// opened by where the link leads; on Windows a link is a reparse point, never gone through, so
// the names agree there. When a name can't be had, nothing is said against it.
bool elsewhere(HANDLE parent, HANDLE child, std::wstring_view name) {
  std::wstring expected, actual;
  if (object_name(parent, expected) || object_name(child, actual)) return false;
  if (expected.empty() || expected.back() != L'\\') expected += L'\\';
  expected += name;
  return CompareStringOrdinal(expected.data(), static_cast<int>(expected.size()), actual.data(),
                              static_cast<int>(actual.size()), TRUE) != CSTR_EQUAL;
}

struct Facts {
  SystemError error;
  DWORD attributes = 0;
  std::uint64_t size = 0, links = 0;
};
Facts facts_of(HANDLE h) {
  FILE_BASIC_INFO basic;
  FILE_STANDARD_INFO standard;
  if (!GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic) ||
      !GetFileInformationByHandleEx(h, FileStandardInfo, &standard, sizeof standard))
    return {SystemError::last()};
  return {{},
          basic.FileAttributes,
          static_cast<std::uint64_t>(standard.EndOfFile.QuadPart),
          standard.NumberOfLinks};
}

// A name below an open directory, as NtCreateFile takes it: UTF-16, '\' between names, none
// at the end.
std::wstring relative_name(std::string_view path) {
  std::wstring w = widen(path);
  while (!w.empty() && w.back() == L'\\') w.pop_back();
  return w.empty() ? std::wstring(L".") : w;
}

// The directory of the last name of `name` below `root`, reached without following a link at
// any name: `root` itself for one name (not to be closed), else a handle of its own. The last
// name is left in `last`.
struct Parent {
  SystemError error;
  bool missing = false, other = false;
  HANDLE h = INVALID_HANDLE_VALUE;
  bool own = false;
};
Parent parent_without_links(HANDLE root, const std::wstring& name, std::wstring_view& last) {
  Parent p{{}, false, false, root, false};
  std::size_t from = 0;
  for (std::size_t sep; (sep = name.find(L'\\', from)) != std::wstring::npos; from = sep + 1) {
    if (sep == from) continue;
    const std::wstring_view part = std::wstring_view(name).substr(from, sep - from);
    const NtOpened o = nt_open(p.h, part, directory_access, FILE_OPEN,
                               FILE_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT);
    // A link is never gone through: one shown as a reparse point, or one the names give away.
    const bool link = o.ok() && ((attributes_of(o.h) & FILE_ATTRIBUTE_REPARSE_POINT) ||
                                 elsewhere(p.h, o.h, part));
    if (p.own) CloseHandle(p.h);
    p.own = false;
    if (!o.ok()) {
      p.error = from_status(o.status);
      p.missing =
          o.status == STATUS_OBJECT_NAME_NOT_FOUND || o.status == STATUS_OBJECT_PATH_NOT_FOUND;
      p.other = o.status == STATUS_NOT_A_DIRECTORY;
      if (p.other) p.error = not_a_directory;
      return p;
    }
    if (link) {
      CloseHandle(o.h);
      p.h = root;
      p.error = not_a_directory;
      p.other = true;
      return p;
    }
    p.h = o.h;
    p.own = true;
  }
  last = std::wstring_view(name).substr(from);
  return p;
}

void release(const Parent& p) {
  if (p.own) CloseHandle(p.h);
}

}  // namespace

Dir current_directory() { return 0; }

Made make_directory(Dir at, std::string_view path, bool look) {
  if (at == 0) {
    std::wstring target = for_call(path);
    trim_separators(target);
    if (CreateDirectoryW(target.c_str(), nullptr)) return {};
    const auto e = static_cast<int>(GetLastError());
    if (e == ERROR_ALREADY_EXISTS && !look) return {{}, false, true};
    // A directory that is there counts as made, whatever the error: a drive's root gives access
    // denied, an existing directory already exists.
    const SystemError there = directory_check(target);
    if (!there) return {{}, false, true};
    if (e == ERROR_ALREADY_EXISTS)
      return {there, false};  // what is there, and why it is no directory
    return {{e}, e == ERROR_PATH_NOT_FOUND};
  }
  const std::wstring name = relative_name(path);
  const NtOpened o =
      nt_open(handle(at), name, FILE_LIST_DIRECTORY, FILE_CREATE, FILE_DIRECTORY_FILE);
  if (o.ok()) {
    CloseHandle(o.h);
    return {};
  }
  if (o.status == STATUS_OBJECT_PATH_NOT_FOUND) return {from_status(o.status), true};
  if (o.status != STATUS_OBJECT_NAME_COLLISION) return {from_status(o.status), false};
  if (!look) return {{}, false, true};
  const NtOpened there =
      nt_open(handle(at), name, FILE_READ_ATTRIBUTES, FILE_OPEN, FILE_DIRECTORY_FILE);
  if (!there.ok())
    return {there.status == STATUS_NOT_A_DIRECTORY ? not_a_directory : from_status(there.status),
            false};
  CloseHandle(there.h);
  return {{}, false, true};
}

namespace {

Opened opened_from(const NtOpened& o) {
  if (o.ok()) return {{}, false, dir_of(o.h)};
  const bool missing =
      o.status == STATUS_OBJECT_NAME_NOT_FOUND || o.status == STATUS_OBJECT_PATH_NOT_FOUND;
  if (o.status == STATUS_NOT_A_DIRECTORY) return {not_a_directory, false, 0, true};
  return {from_status(o.status), missing, 0};
}

}  // namespace

Opened open_directory(Dir at, std::string_view path, Use) {
  if (at != 0)
    return opened_from(
        nt_open(handle(at), relative_name(path), directory_access, FILE_OPEN, FILE_DIRECTORY_FILE));
  std::wstring target = extended(full_path(widen(path)));
  if (target.empty() || target.back() != L'\\') target += L'\\';
  const HANDLE h = CreateFileW(target.c_str(), directory_access, share_all, nullptr, OPEN_EXISTING,
                               FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD e = GetLastError();
    return {{static_cast<int>(e)}, not_found(e), 0};
  }
  if (!(attributes_of(h) & FILE_ATTRIBUTE_DIRECTORY)) {
    CloseHandle(h);
    return {not_a_directory, false, 0, true};
  }
  return {{}, false, dir_of(h)};
}

Opened open_below(Dir at, std::string_view path, Use) {
  const std::wstring name = relative_name(path);
  std::wstring_view last;
  const Parent p = parent_without_links(handle(at), name, last);
  if (p.error) return {p.error, p.missing, 0, p.other};
  Opened o = opened_from(nt_open(p.h, last, directory_access, FILE_OPEN,
                                 FILE_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT));
  const bool link = !o.error && ((attributes_of(handle(o.dir)) & FILE_ATTRIBUTE_REPARSE_POINT) ||
                                 elsewhere(p.h, handle(o.dir), last));
  release(p);
  if (link) {
    CloseHandle(handle(o.dir));
    return {not_a_directory, false, 0, true};
  }
  return o;
}

void close_directory(Dir dir) { CloseHandle(handle(dir)); }

Identity identify(Dir dir) {
  FILE_ID_INFO info;
  if (!GetFileInformationByHandleEx(handle(dir), FileIdInfo, &info, sizeof info))
    return {SystemError::last()};
  // The 128-bit file id folded: NTFS uses its low 64 bits.
  std::uint64_t low = 0, high = 0;
  static_assert(sizeof info.FileId.Identifier == 16);
  std::memcpy(&low, info.FileId.Identifier, 8);
  std::memcpy(&high, info.FileId.Identifier + 8, 8);
  return {{}, info.VolumeSerialNumber, low ^ high};
}

Opened open_above(Dir dir, std::size_t levels) {
  // Windows opens nothing by "..": the directory's own name, as the system has it now, cut
  // short; the caller checks that it arrived where it left.
  std::wstring path;
  if (const SystemError e = object_name(handle(dir), path)) return {e};
  trim_separators(path);
  for (std::size_t i = 0; i < levels; ++i) {
    const std::size_t sep = path.rfind(L'\\');
    if (sep == std::wstring::npos) return {{static_cast<int>(ERROR_PATH_NOT_FOUND)}, true};
    path.resize(sep);
  }
  path += L'\\';
  return opened_from(nt_open(nullptr, path, directory_access, FILE_OPEN,
                             FILE_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT));
}

namespace {

// Gives the open file its `size`: written from `data` over and over, or, sparse, marked sparse
// (where the file system can) and its end set without writing.
Written fill(HANDLE file, std::uint64_t size, bool sparse, std::string_view data, StopCheck stop) {
  if (sparse) {
    DWORD returned = 0;
    DeviceIoControl(file, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);
    LARGE_INTEGER end;
    end.QuadPart = static_cast<LONGLONG>(size);
    if (!SetFilePointerEx(file, end, nullptr, FILE_BEGIN) || !SetEndOfFile(file))
      return {SystemError::last()};
    return {};
  }
  for (std::uint64_t left = size; left != 0;) {
    const DWORD n = static_cast<DWORD>(left < data.size() ? left : data.size());
    DWORD written = 0;
    if (!WriteFile(file, data.data(), n, &written, nullptr)) return {SystemError::last()};
    left -= written;
    if (left != 0 && stop()) return {{}, false, true};
  }
  return {};
}

Written fill_and_close(HANDLE file, std::uint64_t size, bool sparse, std::string_view data,
                       StopCheck stop) {
  Written w = fill(file, size, sparse, data, stop);
  if (!CloseHandle(file) && !w.error) w.error = SystemError::last();
  return w;
}

constexpr ACCESS_MASK write_access = GENERIC_WRITE | FILE_READ_ATTRIBUTES;

// The file `name` in `dir` that an exclusive create found there: only the walk's own kind of
// file is rewritten, never a link (that would write outside the tree), nor a file with other
// names (hard links outside the tree). It is looked at through the handle that would write it,
// opened on the link itself, not on what it leads to.
Written complete(HANDLE dir, std::wstring_view name, std::uint64_t size, bool sparse,
                 std::string_view data, StopCheck stop) {
  const SystemError exists{static_cast<int>(ERROR_FILE_EXISTS)};
  const NtOpened again = nt_open(dir, name, write_access, FILE_OPEN,
                                 FILE_NON_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT);
  if (!again.ok())
    return {again.status == STATUS_FILE_IS_A_DIRECTORY || again.status == STATUS_ACCESS_DENIED
                ? exists
                : from_status(again.status)};
  const Facts f = facts_of(again.h);
  Written w;
  if (f.error) {
    w.error = f.error;
  } else if ((f.attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) ||
             f.links != 1 || GetFileType(again.h) != FILE_TYPE_DISK ||
             elsewhere(dir, again.h, name)) {
    w.error = exists;
  } else if (f.size == size) {
    w.found = true;
  } else if (!SetEndOfFile(again.h)) {  // at its start: emptied
    w.error = SystemError::last();
  } else {
    return fill_and_close(again.h, size, sparse, data, stop);
  }
  CloseHandle(again.h);
  return w;
}

// `path` below `at` as the calls below take it: the directory of its last name (reached without
// following a link) and that name. From the current directory (tests, a root alone), the
// directory is opened by its path, links followed: it is the caller's.
struct Place {
  Parent parent;
  std::wstring name;
  std::wstring_view last;
};
Place place_of(Dir at, std::string_view path, bool no_links) {
  Place p;
  if (at == 0) {
    std::wstring full = extended(full_path(widen(path)));
    trim_separators(full);
    const std::size_t sep = full.rfind(L'\\');
    p.name = full.substr(sep + 1);
    const std::wstring parent = full.substr(0, sep + 1);
    const HANDLE h = CreateFileW(parent.c_str(), directory_access, share_all, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    p.parent.h = h;
    p.parent.own = h != INVALID_HANDLE_VALUE;
    if (h == INVALID_HANDLE_VALUE) {
      p.parent.error = SystemError::last();
      p.parent.missing = not_found(static_cast<DWORD>(p.parent.error.code));
    }
    p.last = p.name;
    return p;
  }
  p.name = relative_name(path);
  if (no_links) {
    p.parent = parent_without_links(handle(at), p.name, p.last);
  } else {
    p.parent.h = handle(at);
    p.last = p.name;
  }
  return p;
}

}  // namespace

Written make_file(Dir at, std::string_view path, std::uint64_t size, bool sparse,
                  std::string_view data, StopCheck stop) {
  const Place p = place_of(at, path, true);
  if (p.parent.error) return {p.parent.error};
  const NtOpened o =
      nt_open(p.parent.h, p.last, write_access, FILE_CREATE, FILE_NON_DIRECTORY_FILE);
  Written w;
  if (o.ok())
    w = fill_and_close(o.h, size, sparse, data, stop);
  else if (o.status == STATUS_OBJECT_NAME_COLLISION)
    w = complete(p.parent.h, p.last, size, sparse, data, stop);
  else
    w.error = from_status(o.status);
  release(p.parent);
  return w;
}

namespace {

Kind kind_of(DWORD attributes) {
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return Kind::link;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return Kind::directory;
  return Kind::regular;
}

// Narrow bytes of the ANSI code page, as names arrive in this layer.
std::string narrow(std::wstring_view w) {
  if (w.empty()) return {};
  const int n = WideCharToMultiByte(CP_ACP, 0, w.data(), static_cast<int>(w.size()), nullptr, 0,
                                    nullptr, nullptr);
  std::string s(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr,
                      nullptr);
  return s;
}

std::string narrow(const wchar_t* w) { return narrow(std::wstring_view(w)); }

}  // namespace

SystemError list_directory(Dir dir, EachEntry each, void* context) {
  // The open directory's entries, a buffer at a time.
  alignas(8) char buffer[64 * 1024];
  for (FILE_INFO_BY_HANDLE_CLASS kind = FileIdBothDirectoryRestartInfo;;
       kind = FileIdBothDirectoryInfo) {
    if (!GetFileInformationByHandleEx(handle(dir), kind, buffer, sizeof buffer)) {
      const DWORD e = GetLastError();
      return e == ERROR_NO_MORE_FILES ? SystemError{} : SystemError{static_cast<int>(e)};
    }
    for (std::size_t at = 0;;) {
      const auto* entry = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(buffer + at);
      const std::wstring_view name(entry->FileName, entry->FileNameLength / sizeof(wchar_t));
      if (name != L"." && name != L".." &&
          !each(context, narrow(name), kind_of(entry->FileAttributes)))
        return {};
      if (entry->NextEntryOffset == 0) break;
      at += entry->NextEntryOffset;
    }
  }
}

Status status(Dir at, std::string_view path) {
  const Place p = place_of(at, path, false);
  if (p.parent.error) return {p.parent.error};
  const NtOpened o =
      nt_open(p.parent.h, p.last, FILE_READ_ATTRIBUTES, FILE_OPEN, FILE_OPEN_REPARSE_POINT);
  const bool link = o.ok() && elsewhere(p.parent.h, o.h, p.last);
  release(p.parent);
  if (!o.ok()) return {from_status(o.status)};
  const Facts f = facts_of(o.h);
  CloseHandle(o.h);
  if (f.error) return {f.error};
  return {{}, link ? Kind::link : kind_of(f.attributes), f.size};
}

SystemError read_file(Dir at, std::string_view path, std::string& buffer, EachChunk chunk,
                      void* context) {
  const Place p = place_of(at, path, false);
  if (p.parent.error) return p.parent.error;
  const NtOpened o =
      nt_open(p.parent.h, p.last, GENERIC_READ, FILE_OPEN,
              FILE_NON_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT | FILE_SEQUENTIAL_ONLY);
  const bool link = o.ok() && elsewhere(p.parent.h, o.h, p.last);
  release(p.parent);
  if (!o.ok()) return from_status(o.status);
  SystemError error;
  if (link || (attributes_of(o.h) & FILE_ATTRIBUTE_REPARSE_POINT)) {
    error = {static_cast<int>(ERROR_CANT_ACCESS_FILE)};  // a link: never read through
  } else {
    for (;;) {
      DWORD n = 0;
      if (!ReadFile(o.h, buffer.data(), static_cast<DWORD>(buffer.size()), &n, nullptr)) {
        error = SystemError::last();
        break;
      }
      if (n == 0 || !chunk(context, std::string_view(buffer.data(), n))) break;
    }
  }
  CloseHandle(o.h);
  return error;
}

namespace {

// Deletes what `o` opened (a link itself, never what it leads to) when it is closed.
SystemError delete_opened(HANDLE h) {
  FILE_DISPOSITION_INFO disposition{TRUE};
  const SystemError e =
      SetFileInformationByHandle(h, FileDispositionInfo, &disposition, sizeof disposition)
          ? SystemError{}
          : SystemError::last();
  CloseHandle(h);
  return e;
}

}  // namespace

Removed remove_file(Dir at, std::string_view path) {
  const Place p = place_of(at, path, false);
  if (p.parent.error) return {p.parent.error};
  const NtOpened o = nt_open(p.parent.h, p.last, DELETE | FILE_READ_ATTRIBUTES, FILE_OPEN,
                             FILE_NON_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT);
  // Deleting a link that the system follows would delete what it leads to: left, reported.
  const bool link = o.ok() && elsewhere(p.parent.h, o.h, p.last);
  release(p.parent);
  if (o.status == STATUS_OBJECT_NAME_NOT_FOUND) return {{}, true};
  if (!o.ok()) return {from_status(o.status)};
  if (link) {
    CloseHandle(o.h);
    return {{static_cast<int>(ERROR_CANT_ACCESS_FILE)}};
  }
  return {delete_opened(o.h)};
}

Renamed rename_entry(Dir at, std::string_view from, std::string_view to) {
  const Place p = place_of(at, from, false);
  if (p.parent.error) return {p.parent.error, p.parent.missing};
  const NtOpened o = nt_open(p.parent.h, p.last, DELETE | FILE_READ_ATTRIBUTES, FILE_OPEN,
                             FILE_OPEN_REPARSE_POINT);
  if (!o.ok()) {
    release(p.parent);
    return {from_status(o.status), o.status == STATUS_OBJECT_NAME_NOT_FOUND};
  }
  // A link that the system follows would move what it leads to into the tree: left as it is.
  if (elsewhere(p.parent.h, o.h, p.last)) {
    CloseHandle(o.h);
    release(p.parent);
    return {not_a_directory};
  }
  // The new name relative to the same directory, never over what is there. Straight to
  // NtSetInformationFile: SetFileInformationByHandle may take the name for a path of its own.
  const std::wstring name = relative_name(to);
  std::string buffer(sizeof(FILE_RENAME_INFORMATION) + name.size() * sizeof(wchar_t), '\0');
  auto* info = reinterpret_cast<FILE_RENAME_INFORMATION*>(buffer.data());
  info->ReplaceIfExists = FALSE;
  info->RootDirectory = p.parent.h;
  info->FileNameLength = static_cast<ULONG>(name.size() * sizeof(wchar_t));
  std::memcpy(info->FileName, name.data(), info->FileNameLength);
  IO_STATUS_BLOCK io{};
  const NTSTATUS status = NtSetInformationFile(o.h, &io, info, static_cast<ULONG>(buffer.size()),
                                               FileRenameInformation);
  Renamed r;
  if (status < 0) {
    r.error = from_status(status);
    r.taken = status == STATUS_OBJECT_NAME_COLLISION;
  }
  CloseHandle(o.h);
  release(p.parent);
  return r;
}

Removed remove_directory(Dir at, std::string_view path) {
  const Place p = place_of(at, path, false);
  if (p.parent.error) return {p.parent.error};
  const NtOpened o = nt_open(p.parent.h, p.last, DELETE | FILE_READ_ATTRIBUTES, FILE_OPEN,
                             FILE_DIRECTORY_FILE | FILE_OPEN_REPARSE_POINT);
  const bool link = o.ok() && elsewhere(p.parent.h, o.h, p.last);
  release(p.parent);
  if (o.status == STATUS_OBJECT_NAME_NOT_FOUND) return {{}, true};
  if (o.status == STATUS_NOT_A_DIRECTORY) return {not_a_directory};
  if (!o.ok()) return {from_status(o.status)};
  // A link to a directory is never the walk's to remove.
  if (link || (attributes_of(o.h) & FILE_ATTRIBUTE_REPARSE_POINT)) {
    CloseHandle(o.h);
    return {not_a_directory};
  }
  return {delete_opened(o.h)};
}

Replacement begin_replacement(std::string_view path) {
  std::wstring target = extended(full_path(widen(path)));
  const DWORD a = GetFileAttributesW(target.c_str());
  if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY))
    return {{static_cast<int>(ERROR_ALREADY_EXISTS)}, true, -1, {}, {}};
  // A link there is followed to the file it leads to, which is what gets replaced.
  if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_REPARSE_POINT)) {
    const HANDLE there = CreateFileW(target.c_str(), FILE_READ_ATTRIBUTES, share_all, nullptr,
                                     OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (there != INVALID_HANDLE_VALUE) {
      std::wstring final(MAX_PATH, L'\0');
      for (;;) {
        const DWORD n =
            GetFinalPathNameByHandleW(there, final.data(), static_cast<DWORD>(final.size()), 0);
        if (n == 0) break;
        if (n < final.size()) {
          final.resize(n);
          target = final;
          break;
        }
        final.resize(n + 1);
      }
      CloseHandle(there);
    }
  }
  const std::size_t slash = target.find_last_of(L'\\');
  Replacement r;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::wstring temporary =
        target.substr(0, slash + 1) + L"." + target.substr(slash + 1) + L".wtree-" +
        std::to_wstring(GetCurrentProcessId()) + L"-" +
        std::to_wstring(GetTickCount64() + static_cast<unsigned>(attempt));
    const HANDLE h = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      r.file = reinterpret_cast<std::intptr_t>(h);
      r.temporary = narrow(temporary);
      r.place = narrow(target);
      return r;
    }
    if (GetLastError() != ERROR_FILE_EXISTS) break;
  }
  return {SystemError::last(), false, -1, {}, {}};
}

SystemError write_replacement(const Replacement& r, std::string_view bytes) {
  while (!bytes.empty()) {
    const DWORD n = bytes.size() < (1u << 30) ? static_cast<DWORD>(bytes.size()) : (1u << 30);
    DWORD written = 0;
    if (!WriteFile(reinterpret_cast<HANDLE>(r.file), bytes.data(), n, &written, nullptr))
      return SystemError::last();
    bytes.remove_prefix(written);
  }
  return {};
}

SystemError commit_replacement(Replacement& r, std::string_view path) {
  const HANDLE h = reinterpret_cast<HANDLE>(r.file);
  SystemError e;
  if (!FlushFileBuffers(h)) e = SystemError::last();
  if (!CloseHandle(h) && !e) e = SystemError::last();
  r.file = -1;
  const std::wstring temporary = widen(r.temporary);
  const std::wstring place = r.place.empty() ? extended(full_path(widen(path))) : widen(r.place);
  if (!e && !MoveFileExW(temporary.c_str(), place.c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    e = SystemError::last();
  if (e) DeleteFileW(temporary.c_str());
  return e;
}

void abandon_replacement(Replacement& r) {
  if (r.file < 0) return;
  CloseHandle(reinterpret_cast<HANDLE>(r.file));
  DeleteFileW(widen(r.temporary).c_str());
  r.file = -1;
}

namespace {

// The lock on a whole file being appended to, held for a scope.
class FileLock {
 public:
  explicit FileLock(HANDLE h) : h_(h) {
    OVERLAPPED at{};
    LockFileEx(h_, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &at);
  }
  ~FileLock() {
    OVERLAPPED at{};
    UnlockFileEx(h_, 0, MAXDWORD, MAXDWORD, &at);
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  HANDLE h_;
};

OVERLAPPED at_offset(std::uint64_t offset) {
  OVERLAPPED o{};
  o.Offset = static_cast<DWORD>(offset);
  o.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return o;
}

// Writes `bytes` at `offset` (the file's end, under the lock).
SystemError write_at(HANDLE h, std::uint64_t offset, std::string_view bytes) {
  while (!bytes.empty()) {
    const DWORD n = bytes.size() < (1u << 30) ? static_cast<DWORD>(bytes.size()) : (1u << 30);
    DWORD written = 0;
    OVERLAPPED o = at_offset(offset);
    if (!WriteFile(h, bytes.data(), n, &written, &o)) return SystemError::last();
    bytes.remove_prefix(written);
    offset += written;
  }
  return {};
}

void cut_back(HANDLE h, std::uint64_t size) {
  FILE_END_OF_FILE_INFO end{};
  end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
  SetFileInformationByHandle(h, FileEndOfFileInfo, &end, sizeof end);
}

std::uint64_t size_of(HANDLE h) {
  LARGE_INTEGER size{};
  return GetFileSizeEx(h, &size) ? static_cast<std::uint64_t>(size.QuadPart) : 0;
}

}  // namespace

SystemError write_standard_output(std::string_view bytes) {
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  while (!bytes.empty()) {
    const DWORD n = bytes.size() < (1u << 30) ? static_cast<DWORD>(bytes.size()) : (1u << 30);
    DWORD written = 0;
    if (!WriteFile(out, bytes.data(), n, &written, nullptr)) return SystemError::last();
    bytes.remove_prefix(written);
  }
  return {};
}

Appending begin_appending(std::string_view path, bool empty_first, std::string_view head) {
  const std::wstring target = extended(full_path(widen(path)));
  const DWORD a = GetFileAttributesW(target.c_str());
  if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY))
    return {{static_cast<int>(ERROR_ALREADY_EXISTS)}, true, -1, true, {}};
  const auto open = [&](DWORD how) {
    return CreateFileW(target.c_str(), GENERIC_READ | GENERIC_WRITE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, how, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
  };
  HANDLE h = open(CREATE_NEW);  // made exclusively when new
  if (h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS)
    h = open(empty_first ? TRUNCATE_EXISTING : OPEN_EXISTING);
  if (h == INVALID_HANDLE_VALUE) return {SystemError::last(), false, -1, true, {}};
  Appending r{{}, false, reinterpret_cast<std::intptr_t>(h), true, {}};
  {
    const FileLock lock(h);
    if (size_of(h) == 0) {
      r.error = write_at(h, 0, head);
      if (r.error) cut_back(h, 0);
    } else {
      r.empty = false;
      char first[4096];
      DWORD n = 0;
      OVERLAPPED o = at_offset(0);
      if (!ReadFile(h, first, sizeof first, &n, &o)) {
        r.error = SystemError::last();
      } else {
        const std::string_view got(first, n);
        r.first_line = got.substr(0, got.find('\n'));
        if (!r.first_line.empty() && r.first_line.back() == '\r') r.first_line.pop_back();
      }
    }
  }
  if (r.error) {
    CloseHandle(h);
    r.file = -1;
  }
  return r;
}

SystemError write_appending(const Appending& a, std::string_view bytes) {
  const HANDLE h = reinterpret_cast<HANDLE>(a.file);
  const FileLock lock(h);
  const std::uint64_t size = size_of(h);
  char last = '\n';
  DWORD n = 0;
  OVERLAPPED o = at_offset(size - 1);
  if (size > 0 && (!ReadFile(h, &last, 1, &n, &o) || n != 1)) last = '\n';
  SystemError e;
  if (last != '\n') e = write_at(h, size, "\n");
  if (!e) e = write_at(h, last != '\n' ? size + 1 : size, bytes);
  if (e) cut_back(h, size);  // no torn row left by a full disk
  return e;
}

SystemError end_appending(Appending& a) {
  if (a.file < 0) return {};
  const SystemError e =
      CloseHandle(reinterpret_cast<HANDLE>(a.file)) ? SystemError{} : SystemError::last();
  a.file = -1;
  return e;
}

namespace {
// The volume that holds `path`, as a device (\\.\C:) open for writing its buffers back, which
// takes an administrator.
HANDLE open_volume(std::string_view path) {
  const std::wstring target = for_call(path.empty() ? std::string_view(".") : path);
  std::wstring volume(target.size() + 2, L'\0');
  if (!GetVolumePathNameW(target.c_str(), volume.data(), static_cast<DWORD>(volume.size())))
    return INVALID_HANDLE_VALUE;
  volume.resize(std::wcslen(volume.c_str()));
  trim_separators(volume);
  if (volume.size() > 1 && volume.back() == L'\\') volume.pop_back();
  const std::wstring device = L"\\\\.\\" + volume;
  return CreateFileW(device.c_str(), GENERIC_READ | GENERIC_WRITE, share_all, nullptr,
                     OPEN_EXISTING, 0, nullptr);
}
}  // namespace

SystemError sync_file_system(std::string_view path) {
  const HANDLE h = open_volume(path);
  if (h == INVALID_HANDLE_VALUE) return SystemError::last();
  const SystemError e = FlushFileBuffers(h) ? SystemError{} : SystemError::last();
  CloseHandle(h);
  return e;
}

SystemError can_sync_file_system(std::string_view path) {
  const HANDLE h = open_volume(path);
  if (h == INVALID_HANDLE_VALUE) return SystemError::last();
  CloseHandle(h);
  return {};
}

SystemError can_drop_caches() { return {static_cast<int>(ERROR_NOT_SUPPORTED)}; }

SystemError drop_caches() { return {static_cast<int>(ERROR_NOT_SUPPORTED)}; }

std::optional<FileSystemKind> file_system_kind(std::string_view path) {
  const std::wstring target = for_call(path.empty() ? std::string_view(".") : path);
  std::wstring volume(target.size() + 2, L'\0');
  if (!GetVolumePathNameW(target.c_str(), volume.data(), static_cast<DWORD>(volume.size())))
    return std::nullopt;
  wchar_t name[MAX_PATH + 1] = {};
  if (!GetVolumeInformationW(volume.c_str(), nullptr, 0, nullptr, nullptr, nullptr, name,
                             MAX_PATH + 1))
    return std::nullopt;
  DWORD sectors_per_cluster = 0, bytes_per_sector = 0, free_clusters = 0, clusters = 0;
  FileSystemKind k{narrow(name), 0};
  if (GetDiskFreeSpaceW(volume.c_str(), &sectors_per_cluster, &bytes_per_sector, &free_clusters,
                        &clusters))
    k.block_size = std::uint64_t{sectors_per_cluster} * bytes_per_sector;
  return k;
}

Limits limits() { return {256, extended_limit, 16}; }

char separator() { return '\\'; }

std::string working_directory() {
  std::wstring path(GetCurrentDirectoryW(0, nullptr), L'\0');
  path.resize(GetCurrentDirectoryW(static_cast<DWORD>(path.size()), path.data()));
  return narrow(path);
}

bool lead_byte(unsigned char c) { return IsDBCSLeadByte(c) != 0; }

PathRoom path_room(std::string_view root) {
  // A name put after the root shows what the root amounts to, glued or separate.
  const std::wstring full = extended(full_path(widen(root) + L"x"));
  return {full.size() - 1, extended_limit};
}

Presence presence(std::string_view path) {
  const std::wstring target = for_call(path.empty() ? std::string_view(".") : path);
  if (GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES) return Presence::present;
  return not_found(GetLastError()) ? Presence::absent : Presence::unknown;
}

Probe probe(std::string_view path) {
  std::wstring target = for_call(path.empty() ? std::string_view(".") : path);
  trim_separators(target);  // as a directory is made: "file\" is the file
  if (const SystemError e = directory_check(target)) {
    if (!not_found(static_cast<DWORD>(e.code))) return {Probe::other, false, e};
    // Nothing there, or a link that leads nowhere.
    if (GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES)
      return {Probe::other, false, e};
    return {};
  }
  // Whether entries may be made is the directory's access list's to say, which only the attempt
  // tells reliably: taken as yes.
  return {Probe::directory, true, {}};
}

std::optional<Capacity> capacity(std::string_view path) {
  const std::wstring target = for_call(path.empty() ? std::string_view(".") : path);
  if (GetFileAttributesW(target.c_str()) == INVALID_FILE_ATTRIBUTES) return std::nullopt;
  std::wstring volume(target.size() + 2, L'\0');
  if (!GetVolumePathNameW(target.c_str(), volume.data(), static_cast<DWORD>(volume.size())))
    return std::nullopt;
  ULARGE_INTEGER available, total, free;
  DWORD sectors_per_cluster, bytes_per_sector, free_clusters, clusters;
  if (!GetDiskFreeSpaceExW(volume.c_str(), &available, &total, &free) ||
      !GetDiskFreeSpaceW(volume.c_str(), &sectors_per_cluster, &bytes_per_sector, &free_clusters,
                         &clusters))
    return std::nullopt;
  Capacity c;
  c.unit = std::uint64_t{sectors_per_cluster} * bytes_per_sector;
  c.free_bytes = available.QuadPart;
  c.total_bytes = total.QuadPart;
  c.file_limit = 4294967295u;  // NTFS: files and directories a volume can hold
  return c;
}

std::optional<std::uint64_t> largest_file(std::string_view path) {
  const std::wstring target = for_call(path.empty() ? std::string_view(".") : path);
  std::wstring volume(target.size() + 2, L'\0');
  if (!GetVolumePathNameW(target.c_str(), volume.data(), static_cast<DWORD>(volume.size())))
    return std::nullopt;
  wchar_t name[MAX_PATH + 1] = {};
  DWORD sectors_per_cluster = 0, bytes_per_sector = 0, free_clusters = 0, clusters = 0;
  if (!GetVolumeInformationW(volume.c_str(), nullptr, 0, nullptr, nullptr, nullptr, name,
                             MAX_PATH + 1) ||
      !GetDiskFreeSpaceW(volume.c_str(), &sectors_per_cluster, &bytes_per_sector, &free_clusters,
                         &clusters))
    return std::nullopt;
  // NTFS holds 2^32 - 1 clusters a file; FAT32 4 GiB - 1 bytes.
  const std::wstring_view kind = name;
  if (kind == L"NTFS") return std::uint64_t{4294967295u} * sectors_per_cluster * bytes_per_sector;
  if (kind == L"FAT32" || kind == L"FAT") return 4294967295u;
  return std::nullopt;
}

SystemError random_bytes(std::span<unsigned char> bytes) {
  const NTSTATUS s = BCryptGenRandom(nullptr, bytes.data(), static_cast<ULONG>(bytes.size()),
                                     BCRYPT_USE_SYSTEM_PREFERRED_RNG);
  return NT_SUCCESS(s) ? SystemError{} : from_status(s);
}

Encoding text_encoding() { return Encoding::gbk; }

}  // namespace fsys
