// The cipher's Windows layer: the working area, a view of the output's new file, of a
// temporary file that goes when closed, or memory.
#include <windows.h>

#include <cstring>

#include "cipher_platform.h"
#include "platform_windows.h"

namespace jami_platform {

using namespace windows;

WorkArea::~WorkArea() {
  release();
  if (file_ != none) CloseHandle(handle_of(file_));
  if (!wide_temp_.empty()) {
    DeleteFileW(for_call(wide_temp_).c_str());
    unguard(guard_id_);
  }
}

// Windows has no call that makes a mapping's pages ahead of writes; the reads fault them in.
const bool makes_pages_ahead = false;
void WorkArea::ready(std::size_t, std::size_t) const {}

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

// A file that goes when closed, in the system's temporary directory, else beside the output
// (when there is one), else memory up to memory_share.
Outcome WorkArea::scratch(std::size_t size) {
  wchar_t dir[MAX_PATH + 1];
  const DWORD n = GetTempPathW(MAX_PATH + 1, dir);
  std::wstring places[2];
  if (n != 0 && n <= MAX_PATH) places[0] = full_path(std::wstring(dir, n));
  if (!beside_.empty()) places[1] = full_path(widen(beside_));
  for (std::wstring& place : places) {
    if (place.empty()) continue;
    if (place.back() != L'\\') place += L'\\';
    std::wstring name;
    const HANDLE h = new_file(place, true, name);
    if (h == INVALID_HANDLE_VALUE) {
      scratch_error_ = last();
    } else {
      file_ = handle_from(h);
      const Outcome o = map(size);
      if (!o.error) return {};
      release();
      CloseHandle(h);  // deleted on closing
      file_ = none;
      scratch_error_ = o.error;
    }
    scratch_dir_ = place == places[1] ? beside_ : "%TEMP%";
  }
  if (size > memory_share) return memory_beyond_share();
  return map(size);
}

Outcome WorkArea::open_scratch(std::size_t size) { return scratch(size); }

Outcome WorkArea::grow(std::size_t size) {
  if (size <= capacity_) return {};
  if (file_ == none && size > memory_share) return memory_beyond_share();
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

}  // namespace jami_platform
