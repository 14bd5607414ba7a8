// Inside the cipher: the file container with standard input and output as ends, for the
// jami command's "-".
#pragma once

#include <string>

namespace jami_detail {

// One end of a conversion: the file at `path`, or with `standard` set, standard input (as a
// source) or standard output (as a destination); `path` then only names it in messages.
struct End {
  const std::string& path;
  bool standard = false;
};

// encryptFile / decryptFile with either end possibly standard.
bool convert_file(bool encrypt, End in, End out);

}  // namespace jami_detail
