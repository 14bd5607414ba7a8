// The file container: whole files in memory, one envelope per file. Each call reads its input
// completely, converts it in place (one copy of the file in memory, plus six bytes), and only
// then writes: a new file beside the output, renamed over it once complete, so a failure
// never leaves a truncated or half-written output.
#include "cipher/file.h"

#include <cerrno>
#include <cstdio>
#include <exception>
#include <iostream>
#include <memory>

#include "cipher/jami.h"
#include "cipher/platform.h"
#include "cipher/rounds.h"
#include "cipher/texts.h"

namespace jami_detail {
namespace {

void report(const std::string& line) {
  std::cerr << line << '\n';
  std::cerr.flush();
}

enum class Read { ok, cannot_open, failed };

// The whole content of `in` into `data`, with room for the six bytes an envelope adds.
Read read_all(End in, std::string& data, int& error) {
  struct Closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  std::unique_ptr<std::FILE, Closer> file;  // closed on every way out, exceptions included
  std::FILE* f = stdin;
  if (in.standard) {
    jami_platform::binary_mode(stdin);
  } else {
    file.reset(std::fopen(in.path.c_str(), "rb"));
    if (!file) return Read::cannot_open;
    f = file.get();
  }
  std::size_t room = 1 << 16;
  if (!in.standard && std::fseek(f, 0, SEEK_END) == 0) {
    const long size = std::ftell(f);
    if (size > 0) room = static_cast<std::size_t>(size) + 6;
    std::rewind(f);
  }
  data.clear();
  try {
    data.reserve(room);
  } catch (const std::exception&) {  // no file size after all (a directory reports nonsense)
    data.reserve(1 << 16);
  }
  errno = 0;
  for (;;) {
    if (data.size() == data.capacity()) data.reserve(data.capacity() * 2);
    const std::size_t used = data.size();
    data.resize(data.capacity());
    const std::size_t got = std::fread(data.data() + used, 1, data.size() - used, f);
    data.resize(used + got);
    if (got == 0) break;
  }
  const bool bad = std::ferror(f) != 0;
  error = errno;
  return bad ? Read::failed : Read::ok;
}

// Writes `data` to `out`; false (after the message) on failure.
bool write_all(End out, const std::string& data) {
  if (out.standard) {
    jami_platform::binary_mode(stdout);
    std::cout.flush();
    errno = 0;
    if (std::fwrite(data.data(), 1, data.size(), stdout) != data.size() ||
        std::fflush(stdout) != 0) {
      report(jami_text::cannot_write_output + out.path + jami_text::reason_separator +
             jami_platform::error_text(errno));
      return false;
    }
    return true;
  }
  const jami_platform::Replaced r = jami_platform::replace_file(out.path, data);
  if (!r.opened) {
    report(jami_text::cannot_open_output + out.path);
    return false;
  }
  if (!r.ok) {
    report(jami_text::cannot_write_output + out.path + jami_text::reason_separator + r.reason);
    return false;
  }
  return true;
}

}  // namespace

bool convert_file(bool encrypt, End in, End out) {
  try {
    std::string data;
    int error = 0;
    switch (read_all(in, data, error)) {
      case Read::cannot_open:
        report(jami_text::cannot_open_input + in.path);
        return false;
      case Read::failed:
        report(jami_text::cannot_read_input + in.path + jami_text::reason_separator +
               jami_platform::error_text(error));
        return false;
      case Read::ok:
        break;
    }
    if (data.empty()) {
      report(jami_text::input_empty);
      return false;
    }
    if (encrypt) {
      encrypt_in_place(data);
    } else if (!decrypt_in_place(data)) {
      report(jami_text::tampered);
      return false;
    }
    return write_all(out, data);
  } catch (const std::exception& e) {
    report((encrypt ? jami_text::encrypt_error : jami_text::decrypt_error) + std::string(e.what()));
    return false;
  }
}

}  // namespace jami_detail

bool jami::encryptFile(const std::string& in, const std::string& out) {
  return jami_detail::convert_file(true, {in}, {out});
}

bool jami::decryptFile(const std::string& in, const std::string& out) {
  return jami_detail::convert_file(false, {in}, {out});
}

bool jami::isEncryptedFileValid(const std::string& path) {
  try {
    std::string data;
    int error = 0;
    if (jami_detail::read_all({path}, data, error) != jami_detail::Read::ok) return false;
    return !data.empty() && jami_detail::decrypt_in_place(data);
  } catch (...) {
    return false;
  }
}
