// The file container: whole files in memory, one envelope per file. Each call reads its input
// completely, converts it in place (one copy of the file in memory, plus six bytes), and only
// then writes: a new file beside the output, renamed over it once complete, so a failure
// never leaves a truncated or half-written output.
#include <exception>
#include <iostream>

#include "base/message.h"
#include "cipher/jami.h"
#include "cipher/platform.h"
#include "cipher/rounds.h"
#include "cipher/texts.h"

namespace {

namespace os = jami_platform;

// Room behind the input for what an envelope adds, so that encrypting needs no second copy.
constexpr std::size_t envelope_growth = 6;

void report(const std::string& line) {
  std::cerr << line << '\n';
  std::cerr.flush();
}

// Reads until the end: `data` grows by doubling from a guess, the file's size where known.
SystemError read_to_end(os::Handle handle, std::string& data) {
  const std::size_t size = os::known_size(handle);
  data.clear();
  data.reserve(size != 0 ? size + envelope_growth : std::size_t{1} << 16);
  for (;;) {
    if (data.size() == data.capacity()) data.reserve(data.capacity() * 2);
    const std::size_t used = data.size();
    data.resize(data.capacity());
    SystemError error;
    const std::size_t got = os::read_some(handle, data.data() + used, data.size() - used, error);
    data.resize(used + got);
    if (error || got == 0) return error;
  }
}

// The whole content of `in` into `data`.
os::Outcome read_input(const jami::End& in, std::string& data) {
  if (in.standard) return {read_to_end(os::standard_input(), data), true};
  os::Handle handle{};
  if (const SystemError e = os::open_for_reading(in.path, handle)) return {e, false};
  struct Closer {
    os::Handle handle;
    ~Closer() { os::close(handle); }  // on every way out, exceptions included
  } closer{handle};
  return {read_to_end(handle, data), true};
}

std::string input_problem(const jami::End& in, const os::Outcome& r) {
  return r.opened ? message(jami_text::cannot_read_input, {in.path, describe(r.error)})
                  : message(jami_text::cannot_open_input, {in.path});
}

// Writes `data` to `out`; false (after the message) on failure.
bool write_output(const jami::End& out, std::string_view data) {
  os::Outcome w;
  if (out.standard) {
    std::cout.flush();  // what the stream holds goes first
    w = os::write_standard_output(data);
  } else {
    w = os::replace_file(out.path, data);
  }
  if (!w.error) return true;
  report(w.opened ? message(jami_text::cannot_write_output, {out.path, describe(w.error)})
                  : message(jami_text::cannot_open_output, {out.path}));
  return false;
}

bool convert(bool encrypt, const jami::End& in, const jami::End& out) {
  try {
    std::string data;
    if (const os::Outcome r = read_input(in, data); r.error) {
      report(input_problem(in, r));
      return false;
    }
    if (data.empty()) {
      report(jami_text::input_empty);
      return false;
    }
    if (encrypt) {
      jami_detail::encrypt_in_place(data);
    } else if (!jami_detail::decrypt_in_place(data)) {
      report(jami_text::tampered);
      return false;
    }
    return write_output(out, data);
  } catch (const std::exception& e) {
    report(message(encrypt ? jami_text::encrypt_error : jami_text::decrypt_error, {e.what()}));
    return false;
  }
}

}  // namespace

bool jami::encryptFile(const std::string& in, const std::string& out) {
  return convert(true, {in}, {out});
}

bool jami::decryptFile(const std::string& in, const std::string& out) {
  return convert(false, {in}, {out});
}

bool jami::encryptFile(const End& in, const End& out) { return convert(true, in, out); }

bool jami::decryptFile(const End& in, const End& out) { return convert(false, in, out); }

bool jami::isEncryptedFileValid(const std::string& path) {
  try {
    std::string data;
    if (read_input({path}, data).error) return false;
    return !data.empty() && jami_detail::decrypt_in_place(data);
  } catch (...) {
    return false;
  }
}

std::optional<std::string> jami::readAll(const End& in) {
  std::string data;
  if (const os::Outcome r = read_input(in, data); r.error) {
    report(input_problem(in, r));
    return std::nullopt;
  }
  return data;
}

bool jami::writeAll(const End& out, std::string_view bytes) { return write_output(out, bytes); }

bool jami::writeLine(const End& out, std::string_view text) {
  std::string line(text);
  line += jami_platform::line_end;
  return write_output(out, line);
}
