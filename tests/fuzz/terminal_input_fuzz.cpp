// Terminal input parser: any bytes, in any split, parse without fault, hold only a bounded
// sequence back, and give the same events as when they arrive at once.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "console/terminal.h"

namespace {

bool same(const term::InputEvent& a, const term::InputEvent& b) {
  if (a.index() != b.index()) return false;
  if (const auto* m = std::get_if<term::MouseEvent>(&a)) {
    const auto& n = std::get<term::MouseEvent>(b);
    return m->action == n.action && m->virtual_key == n.virtual_key && m->row == n.row &&
           m->column == n.column;
  }
  if (const auto* k = std::get_if<term::KeyEvent>(&a)) {
    const auto& l = std::get<term::KeyEvent>(b);
    return k->action == l.action && k->virtual_key == l.virtual_key &&
           k->modifiers == l.modifiers && k->exact == l.exact;
  }
  if (const auto* f = std::get_if<term::FocusEvent>(&a))
    return f->in == std::get<term::FocusEvent>(b).in;
  return std::get<term::KeyboardFlags>(a).flags == std::get<term::KeyboardFlags>(b).flags;
}

}  // namespace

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
  if (at_once.size() != in_pieces.size() || whole.pending() != split.pending()) std::abort();
  for (std::size_t i = 0; i < at_once.size(); ++i)
    if (!same(at_once[i], in_pieces[i])) std::abort();

  term::InputState state;
  std::int64_t now = 0;
  for (const auto& e : at_once) {
    state.apply(e, now += 7);
    for (int key : {1, 0x10, int{'Q'}, 255, 256, -1}) (void)state.down(key, now);
    if (const auto p = state.pointer(); p && (p->first < 1 || p->second < 1)) std::abort();
  }
  (void)term::display_width(bytes);
  return 0;
}
