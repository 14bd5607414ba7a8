// What the Windows layer tells of the system and its volumes: flushing, the kind, room and
// limits of a volume, what stands at a path, the working directory and random bytes.

#include <ntstatus.h>
#include <windows.h>
// After windows.h, which they need.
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
// The file system's name of the volume at `volume` (its root, "C:\\"), asked of a handle to
// that root: by name, Windows (and wine, which then reads the raw device for a label and warns
// on standard error where it may not) would look for the volume's label and serial as well.
bool volume_file_system(const std::wstring& volume, wchar_t (&name)[MAX_PATH + 1]) {
  const HANDLE h = CreateFileW(volume.c_str(), FILE_READ_ATTRIBUTES, share_all, nullptr,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  const bool known =
      GetVolumeInformationByHandleW(h, nullptr, 0, nullptr, nullptr, nullptr, name, MAX_PATH + 1);
  CloseHandle(h);
  return known;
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
  if (!volume_file_system(volume, name)) return std::nullopt;
  DWORD sectors_per_cluster = 0, bytes_per_sector = 0, free_clusters = 0, clusters = 0;
  FileSystemKind k{narrow(name), 0, narrow(volume.c_str()), ""};
  if (GetDiskFreeSpaceW(volume.c_str(), &sectors_per_cluster, &bytes_per_sector, &free_clusters,
                        &clusters))
    k.block_size = std::uint64_t{sectors_per_cluster} * bytes_per_sector;
  return k;
}

std::string working_directory() {
  std::wstring path(GetCurrentDirectoryW(0, nullptr), L'\0');
  path.resize(GetCurrentDirectoryW(static_cast<DWORD>(path.size()), path.data()));
  return narrow(path);
}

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
  if (!volume_file_system(volume, name) ||
      !GetDiskFreeSpaceW(volume.c_str(), &sectors_per_cluster, &bytes_per_sector, &free_clusters,
                         &clusters))
    return std::nullopt;
  // NTFS holds 2^32 - 1 clusters a file; FAT32 4 GiB - 1 bytes.
  const std::wstring_view kind = name;
  if (kind == L"NTFS") return std::uint64_t{4294967295u} * sectors_per_cluster * bytes_per_sector;
  if (kind == L"FAT32" || kind == L"FAT") return 4294967295u;
  return std::nullopt;
}

Cpu process_cpu() {
  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return {};
  // In units of 100 ns.
  const auto ns = [](const FILETIME& t) {
    return ((std::uint64_t{t.dwHighDateTime} << 32) | t.dwLowDateTime) * 100u;
  };
  return {ns(user), ns(kernel)};
}

SystemError random_bytes(std::span<unsigned char> bytes) {
  const NTSTATUS s = BCryptGenRandom(nullptr, bytes.data(), static_cast<ULONG>(bytes.size()),
                                     BCRYPT_USE_SYSTEM_PREFERRED_RNG);
  return NT_SUCCESS(s) ? SystemError{} : from_status(s);
}

}  // namespace fsys
