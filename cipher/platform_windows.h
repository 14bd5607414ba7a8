// Inside the cipher's Windows layer: what its files share. Each file has one job: the streams
// (platform_windows_streams.cpp), paths for the wide calls (platform_windows_paths.cpp), the
// new files' names and the guard that deletes them (platform_windows_temporary.cpp), the
// working mapping (platform_windows_mapping.cpp), and how an output is examined and kept
// (platform_windows_output.cpp). A system handle is a `void*` here, as it is in the system's
// headers, so that the system's own names stay in those files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/internal/windows_paths.h"
#include "base/system_error.h"
#include "cipher_platform.h"

namespace jami_platform::windows {

inline void* handle_of(Handle handle) { return reinterpret_cast<void*>(handle); }
inline Handle handle_from(void* h) { return reinterpret_cast<Handle>(h); }
constexpr Handle none = -1;  // no file (the system's invalid handle value, too)

inline SystemError last() { return SystemError::last(); }

bool write_all(void* h, const std::uint8_t* data, std::size_t size, Reporter progress = {});
// Sets the size of the open file (which reserves its space).
bool set_size(void* h, std::size_t size);

// Paths arrive in the ANSI code page, as the rest of the program has them, and go to the
// wide API: as given while the narrow API could take them, beyond that absolute in the
// extended-length form "\\?\", which reaches 32,767 characters.
// (widen and full_path: base/internal/windows_paths.h, shared with the tree's layer.)
using fsys::full_path;
using fsys::widen;
// A path for the wide calls: as given while its absolute form is short enough for the narrow
// API (device names such as NUL and CON among them), else extended.
std::wstring for_call(const std::string& path);
// The same for an absolute path of ours.
std::wstring for_call(const std::wstring& full);

// Has the file `name` (a path for the wide calls) deleted if Ctrl-C or the console closing
// ends the process while it exists. Any thread, any number of names: the guard's number, for
// unguard() once it is moved or gone (which sets it to -1).
int guard(const std::wstring& name);
void unguard(int& id);
// A new file at a fresh name in `dir` (absolute, ending with a separator), open for reading,
// writing and deleting; `temporary`: gone when closed. The invalid handle value on failure.
void* new_file(const std::wstring& dir, bool temporary, std::wstring& name);

}  // namespace jami_platform::windows
