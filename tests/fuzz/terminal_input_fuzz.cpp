// Terminal input parser: any bytes, in any split, parse without fault, hold only a bounded
// sequence back, and give the same events as when they arrive at once; the input state
// takes every event, and sees each press once.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "console/display_width.h"
#include "console/input_state.h"
#include "console/terminal_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte chooses the chunk size of the split feed.
  const std::size_t chunk = data[0] % 7 + 1;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

  term::InputParser whole, split;
  std::vector<term::InputEvent> at_once, in_pieces;
  whole.feed(bytes, at_once);
  for (std::size_t i = 0; i < bytes.size(); i += chunk) {
    split.feed(bytes.substr(i, chunk), in_pieces);
    if (split.pending() > term::InputParser::max_sequence) std::abort();
  }
  if (at_once != in_pieces || whole.pending() != split.pending()) std::abort();

  term::InputState state;
  std::int64_t now = 0;
  for (const auto& e : at_once) {
    state.apply(e, now += 7);
    for (int key : {1, 0x10, int{'Q'}, 255, 256, -1}) {
      const bool down = state.down(key, now);
      // A press is seen once: asking again at once finds none, and asking changes no key.
      (void)state.take_press(key);
      if (state.take_press(key) || state.down(key, now) != down) std::abort();
    }
    if (const auto p = state.pointer(); p && (p->first < 1 || p->second < 1)) std::abort();
  }
  (void)term::display_width(bytes);
  return 0;
}
