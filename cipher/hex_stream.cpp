// The hex transport of the command line: an input's envelope streamed out as hex text a piece
// at a time, and hex text decoded into the working area as it is read.
#include <cstring>
#include <exception>
#include <iostream>

#include "cipher/command.h"
#include "cipher_platform.h"
#include "file_layout.h"
#include "hex_reader.h"
#include "kernels.h"
#include "reading.h"
#include "rounds.h"

namespace jami_command {

namespace os = jami_platform;
using jami_detail::envelope_growth;
using jami_detail::first_guess;
using jami_detail::text_offset;

Failure encrypt_to_hex_line(const End& in) {
  try {
    jami_detail::Input input;
    if (const SystemError e = input.open(in)) return {Failed::open_input, in.path, e, {}};
    const std::size_t known = input.known_size();
    os::WorkArea area;
    if (const os::Outcome o = area.open_scratch(known != 0 ? known + envelope_growth : first_guess);
        o.error)
      return jami_detail::area_failure({}, o);
    jami_detail::Watch none;
    // The text goes in at byte 3, with 6 - 3 = 3 bytes kept free behind it, so the envelope can be
    // made around it in the same area.
    const jami_detail::Filled f =
        fill(input, area, text_offset, envelope_growth - text_offset, none);
    if (f.input_error) return {Failed::read_input, in.path, f.input_error, {}};
    if (f.area_error.error) return jami_detail::area_failure({}, f.area_error);
    if (f.count == 0) return {Failed::empty_input, in.path, {}, {}};
    jami_detail::encrypt_buffer(area.data(), f.count);
    // Whatever std::cout still holds has to go out first, since the pieces below bypass it.
    std::cout.flush();
    // The hex text a piece at a time: never the whole of it in memory.
    constexpr std::size_t piece = std::size_t{1} << 19;
    std::string hex(2 * piece, '\0');
    const std::size_t size = f.count + envelope_growth;
    // The last piece may be shorter: an envelope of 600000 bytes goes out as 524288 and 75712
    // bytes, that is 1048576 and 151424 characters. A failed write ends the loop with the earlier
    // pieces already out.
    for (std::size_t at = 0; at < size; at += piece) {
      const std::size_t len = size - at < piece ? size - at : piece;
      jami_detail::best_kernels().to_hex(area.data() + at, len, hex.data());
      if (Failure w = write_standard_output({hex.data(), 2 * len})) return w;
    }
    return write_standard_output(os::line_end);
  } catch (const std::exception& e) {
    return {Failed::working, {}, {}, e.what()};
  }
}

Failure decrypt_hex_text(const End& in) {
  try {
    jami_detail::Input input;
    if (const SystemError e = input.open(in)) return {Failed::open_input, in.path, e, {}};
    const std::size_t known = input.known_size();
    os::WorkArea area;
    // Two characters make a byte, so half the known size and one more is asked for: 6 bytes for 10
    // characters.
    if (const os::Outcome o = area.open_scratch(known != 0 ? known / 2 + 1 : first_guess); o.error)
      return jami_detail::area_failure({}, o);
    // The text a piece at a time, decoded straight into the area.
    constexpr std::size_t piece = std::size_t{1} << 20;
    std::string text(piece, '\0');
    jami_detail::HexReader reader;
    std::size_t made = 0;
    while (!reader.spoilt()) {
      SystemError error;
      const std::size_t got = os::read_some(input.handle(), text.data(), piece, error);
      if (error) return {Failed::read_input, in.path, error, {}};
      if (got == 0) break;
      const std::size_t need = made + jami_detail::HexReader::most_bytes(got);
      if (need > area.capacity()) {
        // Room is made before feeding, for the most this piece can give, as feed does not check
        // the space in out. With a capacity of 65536 and a first read of 1048576 characters, need
        // is 524289 and wins over the doubled 131072.
        const os::Outcome g = area.grow(need > 2 * area.capacity() ? need : 2 * area.capacity());
        if (g.error) return jami_detail::area_failure({}, g);
      }
      made += reader.feed(text.data(), got, area.data() + made);
    }
    // Only a whole text is decrypted; an odd digit count, a stray character or no digits at all
    // give 0 and report the same failure as an envelope that does not open. Output starts after
    // this, so none of these cases writes anything.
    const std::size_t n = reader.complete() ? jami_detail::decrypt_buffer(area.data(), made) : 0;
    if (n == 0) return {Failed::not_an_envelope, in.path, {}, {}};
    std::cout.flush();
    return write_standard_output({reinterpret_cast<const char*>(area.data()), n});
  } catch (const std::exception& e) {
    return {Failed::working, {}, {}, e.what()};
  }
}

}  // namespace jami_command
