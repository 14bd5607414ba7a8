// The command's own reads and writes of whole small texts, through the same working area and
// delivery as the file container, so that every output is kept or replaced by the same rules.
#include <cstring>
#include <exception>
#include <iostream>

#include "cipher/command.h"
#include "cipher_platform.h"
#include "file_layout.h"
#include "reading.h"

namespace jami_command {

namespace os = jami_platform;

// An empty Failure means success; `bytes` is assigned only after the whole input was read, so a
// failed read leaves it unchanged.
Failure read_all(const End& in, std::string& bytes) {
  try {
    jami_detail::Input input;
    if (const SystemError e = input.open(in)) return {Failed::open_input, in.path, e, {}};
    const std::size_t known = input.known_size();
    os::WorkArea area;
    // A size of 0 means unknown, as for a pipe, or an empty file; the area then starts at
    // first_guess and fill() grows it as needed.
    if (const os::Outcome o = area.open_scratch(known != 0 ? known : jami_detail::first_guess);
        o.error)
      return jami_detail::area_failure({}, o);
    jami_detail::Watch none;
    const jami_detail::Filled f = fill(input, area, 0, 0, none);
    if (f.input_error) return {Failed::read_input, in.path, f.input_error, {}};
    if (f.area_error.error) return jami_detail::area_failure({}, f.area_error);
    // The area may be larger than the input, so the count read sets the length, not the capacity.
    bytes.assign(reinterpret_cast<const char*>(area.data()), f.count);
    return {};
  } catch (const std::exception& e) {
    return {Failed::working, {}, {}, e.what()};
  }
}

Failure write_all(const End& out, std::string_view bytes) {
  try {
    // Refused before any area is made, since an empty path can name no output.
    if (!out.standard && out.path.empty()) return {Failed::open_output, {}, os::no_such_path(), {}};
    os::WorkArea area;
    os::Outcome o = area.open_for_output(out.path, out.standard, bytes.size());
    if (o.error) return jami_detail::area_failure(out.path, o);
    // An empty view may hold a null pointer, which memcpy must not be given even for zero bytes.
    if (!bytes.empty()) std::memcpy(area.data(), bytes.data(), bytes.size());
    // deliver() bypasses the stream, so text still buffered there would otherwise come out after
    // these bytes.
    if (out.standard) std::cout.flush();
    o = area.deliver(bytes.size(), {});
    if (!o.error) return {};
    return {o.opened ? Failed::write_output : Failed::open_output, out.path, o.error, {}};
  } catch (const std::exception& e) {
    return {Failed::working, {}, {}, e.what()};
  }
}

// Text and line end go out in one write_all(), because a second call would replace the first one's
// output.
Failure write_line(const End& out, std::string_view text) {
  std::string line(text);
  line += os::line_end;
  return write_all(out, line);
}

Failure write_standard_output(std::string_view bytes) {
  const os::Outcome w = os::write_standard_output(bytes);
  if (!w.error) return {};
  return {Failed::write_output, "-", w.error, {}};
}

}  // namespace jami_command
