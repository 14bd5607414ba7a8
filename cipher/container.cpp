// The file container: one envelope per file. The input is read straight into a working area
// at its place in the envelope (for an output that is replaced, the output's own new file,
// mapped), the passes run there in place, and the area is then delivered to the output
// (flushed and renamed over it, or written into it). Nothing is copied on the way, and a
// failure leaves the output as it was and no file behind.
#include <exception>
#include <iostream>

#include "cipher/command.h"
#include "cipher/jami.h"
#include "cipher_platform.h"
#include "file_layout.h"
#include "reading.h"
#include "rounds.h"

namespace {

namespace os = jami_platform;
using jami_command::End;
using jami_command::Failed;
using jami_command::Failure;
using jami_command::Observer;
using jami_command::Step;
using jami_detail::envelope_growth;
using jami_detail::first_guess;
using jami_detail::text_offset;

Failure convert(bool encrypt, const End& in, const End& out, Observer observer) {
  try {
    // A name that can't be a file would fail only once all the work is done.
    if (!out.standard && out.path.empty()) return {Failed::open_output, {}, os::no_such_path(), {}};
    jami_detail::Watch watch(observer);
    jami_detail::Input input;
    if (const SystemError e = input.open(in)) return {Failed::open_input, in.path, e, {}};
    const std::size_t known = input.known_size();
    os::WorkArea area;
    if (const os::Outcome o = area.open_for_output(
            out.path, out.standard, known != 0 ? known + envelope_growth : first_guess);
        o.error)
      return jami_detail::area_failure(out.path, o);
    area.give_back_old(input.handle());
    const jami_detail::Filled f = fill(input, area, encrypt ? text_offset : 0,
                                       encrypt ? envelope_growth - text_offset : 0, watch);
    input.close();
    if (f.input_error) return {Failed::read_input, in.path, f.input_error, {}};
    if (f.area_error.error) return jami_detail::area_failure(out.path, f.area_error);
    if (f.count == 0) return {Failed::empty_input, in.path, {}, {}};
    std::size_t size = f.count + envelope_growth;
    if (encrypt) {
      jami_detail::encrypt_buffer(area.data(), f.count, watch.passes(size));
    } else if ((size = jami_detail::decrypt_buffer(area.data(), f.count, watch.passes(f.count))) ==
               0) {
      return {Failed::not_an_envelope, in.path, {}, {}};
    }
    if (out.standard) std::cout.flush();  // what the stream holds goes first
    watch.step(Step::writing, size);
    const os::Outcome d = area.deliver(size, watch.reporter());
    if (!d.error) return {};
    return {d.opened ? Failed::write_output : Failed::open_output, out.path, d.error, {}};
  } catch (const std::exception& e) {
    return {Failed::working, {}, {}, e.what()};
  }
}

}  // namespace

bool jami::encryptFile(const std::string& in, const std::string& out) {
  return !convert(true, {in}, {out}, {});
}

bool jami::decryptFile(const std::string& in, const std::string& out) {
  return !convert(false, {in}, {out}, {});
}

bool jami::isEncryptedFileValid(const std::string& path) {
  return jami_command::is_encrypted_file_valid(End{path});
}

namespace jami_command {

Failure encrypt_file(const End& in, const End& out, Observer observer) {
  return convert(true, in, out, observer);
}

Failure decrypt_file(const End& in, const End& out, Observer observer) {
  return convert(false, in, out, observer);
}

bool is_encrypted_file_valid(const End& in) {
  try {
    jami_detail::Input input;
    if (input.open(in)) return false;
    const std::size_t known = input.known_size();
    os::WorkArea area;
    if (area.open_scratch(known != 0 ? known : first_guess).error) return false;
    jami_detail::Watch none;
    const jami_detail::Filled f = fill(input, area, 0, 0, none);
    return !f.input_error && !f.area_error.error && f.count != 0 &&
           jami_detail::decrypt_buffer(area.data(), f.count) != 0;
  } catch (...) {
    return false;
  }
}

}  // namespace jami_command
