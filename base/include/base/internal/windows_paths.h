// Inside the project, on Windows: paths for the wide API. Paths arrive in the ANSI code page;
// they are widened with '/' turned into '\', made absolute as the narrow API would make them,
// and given the extended-length form "\\?\" where they are too long for it (32,767 characters
// at most). Defined by base's file-system layer for Windows; the cipher's layer uses them too.
#pragma once

#include <string>
#include <string_view>

namespace fsys {

std::wstring widen(std::string_view s);
// The absolute form of `path` ("." and ".." resolved, trailing dots and blanks dropped); an
// extended-length path is taken as it is.
std::wstring full_path(const std::wstring& path);
// The extended-length form of the absolute path `full` (\\server\share as \\?\UNC\...).
std::wstring extended(const std::wstring& full);

}  // namespace fsys
