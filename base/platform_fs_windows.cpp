// The generator's file-system layer on Windows. Paths arrive in the ANSI code page, as the
// narrow file API takes them; they are converted to UTF-16 with '/' turned into '\'. A path the
// narrow API can't take (248 characters or more once made absolute) goes to CreateDirectoryW in
// the extended-length form, "\\?\" and the absolute path, which reaches 32,767 characters.
// Windows makes nothing relative to a handle, so an open directory is its absolute extended
// path, to which the walk's short relative paths are appended.
#include <windows.h>
#include <winioctl.h>

#include <string>

#include "base/internal/fs.h"
#include "base/internal/windows_paths.h"

namespace fsys {

namespace {

// CreateDirectoryA takes at most MAX_PATH - 12 characters, terminator included.
constexpr std::size_t narrow_limit = MAX_PATH - 12 - 1;
// An extended-length path holds 32,767 characters, terminator included.
constexpr std::uint64_t extended_limit = 32767 - 1;

struct Anchor {
  std::wstring path;  // absolute, extended-length, ending with '\'
};

Anchor& anchor(Dir dir) { return *reinterpret_cast<Anchor*>(dir); }

// The path for one call: as it is while the narrow API could take it, extended beyond.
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

// The path for one call: as it is while the narrow API could take it, extended beyond.
std::wstring for_call(Dir at, std::string_view path) {
  if (at != 0) return anchor(at).path + widen(path);
  const std::wstring full = full_path(widen(path));
  return full.size() <= narrow_limit ? full : extended(full);
}

// Without separators at the end, except the one of a drive's root ("C:\").
void trim_separators(std::wstring& path) {
  while (path.size() > 1 && path.back() == L'\\' && path[path.size() - 2] != L':') path.pop_back();
}

const SystemError not_a_directory{static_cast<int>(ERROR_DIRECTORY)};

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

bool not_found(DWORD e) { return e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND; }

}  // namespace

Dir current_directory() { return 0; }

Made make_directory(Dir at, std::string_view path) {
  std::wstring target = for_call(at, path);
  trim_separators(target);
  if (CreateDirectoryW(target.c_str(), nullptr)) return {};
  const auto e = static_cast<int>(GetLastError());
  // A directory that is there counts as made, whatever the error: a drive's root gives access
  // denied, an existing directory already exists.
  const SystemError there = directory_check(target);
  if (!there) return {{}, false, true};
  if (e == ERROR_ALREADY_EXISTS)
    return {there, false};  // what is there, and why it is no directory
  return {{e}, e == ERROR_PATH_NOT_FOUND};
}

Opened open_directory(Dir at, std::string_view path) {
  std::wstring target = at != 0 ? anchor(at).path + widen(path) : extended(full_path(widen(path)));
  if (target.empty() || target.back() != L'\\') target += L'\\';
  if (const SystemError e = directory_check(target))
    return {e, not_found(static_cast<DWORD>(e.code)), 0};
  return {{}, false, reinterpret_cast<Dir>(new Anchor{std::move(target)})};
}

void close_directory(Dir dir) { delete &anchor(dir); }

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

HANDLE create(const std::wstring& path, DWORD disposition, DWORD flags = FILE_ATTRIBUTE_NORMAL) {
  return CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, disposition, flags, nullptr);
}

}  // namespace

Written make_file(Dir at, std::string_view path, std::uint64_t size, bool sparse,
                  std::string_view data, StopCheck stop) {
  const std::wstring target = for_call(at, path);
  const HANDLE file = create(target, CREATE_NEW);
  if (file != INVALID_HANDLE_VALUE) return fill_and_close(file, size, sparse, data, stop);
  const DWORD e = GetLastError();
  if (e != ERROR_FILE_EXISTS && e != ERROR_ALREADY_EXISTS) return {{static_cast<int>(e)}};
  // Only the walk's own kind of file is rewritten: never a link (that would write outside the
  // tree), nor a file with other names (hard links outside the tree). It is looked at through
  // the handle that would write it, opened on the link itself, not on what it leads to.
  const HANDLE again = create(target, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT);
  if (again == INVALID_HANDLE_VALUE) {
    const DWORD why = GetLastError();
    return {{static_cast<int>(why == ERROR_ACCESS_DENIED ? e : why)}};  // a directory: denied
  }
  BY_HANDLE_FILE_INFORMATION info;
  Written w;
  if (!GetFileInformationByHandle(again, &info)) {
    w.error = SystemError::last();
  } else if ((info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) ||
             info.nNumberOfLinks != 1 || GetFileType(again) != FILE_TYPE_DISK) {
    w.error = {static_cast<int>(e)};
  } else if ((std::uint64_t{info.nFileSizeHigh} << 32 | info.nFileSizeLow) == size) {
    w.found = true;
  } else if (!SetEndOfFile(again)) {  // at its start: emptied
    w.error = SystemError::last();
  } else {
    return fill_and_close(again, size, sparse, data, stop);
  }
  CloseHandle(again);
  return w;
}

namespace {

Kind kind_of(DWORD attributes) {
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return Kind::link;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return Kind::directory;
  return Kind::regular;
}

// Narrow bytes of the ANSI code page, as names arrive in this layer.
std::string narrow(const wchar_t* w) {
  const int n = WideCharToMultiByte(CP_ACP, 0, w, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 1) return {};
  std::string s(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, w, -1, s.data(), n, nullptr, nullptr);
  s.resize(static_cast<std::size_t>(n - 1));
  return s;
}

}  // namespace

SystemError list_directory(Dir at, std::string_view path, EachEntry each, void* context) {
  std::wstring target = for_call(at, path.empty() ? std::string_view(".") : path);
  trim_separators(target);
  // The directory's own place: a link there is not listed through.
  const DWORD a = GetFileAttributesW(target.c_str());
  if (a == INVALID_FILE_ATTRIBUTES) return SystemError::last();
  if (!(a & FILE_ATTRIBUTE_DIRECTORY) || (a & FILE_ATTRIBUTE_REPARSE_POINT)) return not_a_directory;
  if (target.size() + 2 > narrow_limit && target.rfind(L"\\\\?\\", 0) != 0)
    target = extended(target);
  target += L"\\*";
  WIN32_FIND_DATAW found;
  const HANDLE h = FindFirstFileExW(target.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                                    nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (h == INVALID_HANDLE_VALUE) return SystemError::last();
  SystemError error;
  do {
    const std::wstring_view name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    each(context, narrow(found.cFileName), kind_of(found.dwFileAttributes));
  } while (FindNextFileW(h, &found));
  if (GetLastError() != ERROR_NO_MORE_FILES) error = SystemError::last();
  FindClose(h);
  return error;
}

Status status(Dir at, std::string_view path) {
  std::wstring target = for_call(at, path);
  trim_separators(target);
  WIN32_FILE_ATTRIBUTE_DATA info;
  if (!GetFileAttributesExW(target.c_str(), GetFileExInfoStandard, &info))
    return {SystemError::last()};
  return {{},
          kind_of(info.dwFileAttributes),
          std::uint64_t{info.nFileSizeHigh} << 32 | info.nFileSizeLow};
}

SystemError read_file(Dir at, std::string_view path, std::string& buffer, EachChunk chunk,
                      void* context) {
  const std::wstring target = for_call(at, path);
  const HANDLE file =
      CreateFileW(target.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                  FILE_FLAG_SEQUENTIAL_SCAN | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return SystemError::last();
  SystemError error;
  for (;;) {
    DWORD n = 0;
    if (!ReadFile(file, buffer.data(), static_cast<DWORD>(buffer.size()), &n, nullptr)) {
      error = SystemError::last();
      break;
    }
    if (n == 0 || !chunk(context, std::string_view(buffer.data(), n))) break;
  }
  CloseHandle(file);
  return error;
}

Removed remove_file(Dir at, std::string_view path) {
  const std::wstring target = for_call(at, path);
  if (DeleteFileW(target.c_str())) return {};
  const DWORD e = GetLastError();
  if (not_found(e)) return {{}, true};
  return {{static_cast<int>(e)}};
}

Removed remove_directory(Dir at, std::string_view path) {
  std::wstring target = for_call(at, path);
  trim_separators(target);
  // RemoveDirectoryW would take away a link to a directory: never the walk's to remove.
  const DWORD a = GetFileAttributesW(target.c_str());
  if (a == INVALID_FILE_ATTRIBUTES) {
    const DWORD e = GetLastError();
    if (not_found(e)) return {{}, true};
    return {{static_cast<int>(e)}};
  }
  if (!(a & FILE_ATTRIBUTE_DIRECTORY) || (a & FILE_ATTRIBUTE_REPARSE_POINT))
    return {not_a_directory};
  if (RemoveDirectoryW(target.c_str())) return {};
  return {SystemError::last()};
}

std::optional<FileSystemKind> file_system_kind(std::string_view path) {
  const std::wstring target = for_call(0, path.empty() ? std::string_view(".") : path);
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

bool lead_byte(unsigned char c) { return IsDBCSLeadByte(c) != 0; }

PathRoom path_room(std::string_view root) {
  // A name put after the root shows what the root amounts to, glued or separate.
  const std::wstring full = extended(full_path(widen(root) + L"x"));
  return {full.size() - 1, extended_limit};
}

Presence presence(std::string_view path) {
  const std::wstring target = for_call(0, path.empty() ? std::string_view(".") : path);
  if (GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES) return Presence::present;
  return not_found(GetLastError()) ? Presence::absent : Presence::unknown;
}

Probe probe(std::string_view path) {
  std::wstring target = for_call(0, path.empty() ? std::string_view(".") : path);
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
  const std::wstring target = for_call(0, path.empty() ? std::string_view(".") : path);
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

Encoding text_encoding() { return Encoding::gbk; }

}  // namespace fsys
