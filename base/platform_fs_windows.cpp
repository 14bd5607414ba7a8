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
#include "base/internal/system_facts.h"
#include "base/internal/windows_paths.h"
#include "windows_native.h"

namespace fsys {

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

Limits limits() { return {256, extended_limit, 16}; }

char separator() { return '\\'; }

bool lead_byte(unsigned char c) { return IsDBCSLeadByte(c) != 0; }

Encoding text_encoding() { return Encoding::gbk; }

}  // namespace fsys
