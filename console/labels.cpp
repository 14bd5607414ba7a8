#include "labels.h"

#include "console/console.h"
#include "console_platform.h"
#include "geometry.h"
#include "virtual_keys.h"

using geometry::wrap32;

namespace {

constexpr std::int32_t after_label = 15;

struct Centred {
  std::int32_t start, end;
};

Centred centred(std::string_view text) {
  const std::int64_t c = geometry::centre_column(), h = geometry::width(text) / 2;
  return {wrap32(c - h), wrap32(c + h)};
}

// The pointer cell the labels last saw. A press that no label has taken yet was made there:
// once the pointer is seen in another cell, the press is dropped, so that a click beside the
// labels never counts for the label that the pointer reaches later.
std::optional<geometry::Cell> seen_at;

}  // namespace

void labels::forget_pointer() { seen_at.reset(); }

bool pdbj(std::int32_t row, std::int32_t column, std::int32_t from, std::int32_t to, std::int32_t a,
          std::string text) {
  ycgb();
  ycbj();
  const auto pointer = geometry::pointer_cell();
  if (pointer != seen_at) {
    platform::take_press(vk::lbutton);
    seen_at = pointer;
  }
  const bool hot =
      pointer && pointer->row == row && from <= pointer->column && pointer->column <= to;
  ydgb(row, column);
  bool pressed = false;
  if (hot) {
    de(static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * 16));
    platform::write_text(text);
    // The button is read only after the label is drawn, and only over it: held now, or
    // pressed (and perhaps released) since the last look. Both are asked, so that a press
    // seen while held is not seen again after its release.
    const bool held = platform::key_state(vk::lbutton) < 0;
    const bool pressed_since = platform::take_press(vk::lbutton);
    pressed = held || pressed_since;
  } else {
    de(a);
    platform::write_text(text);
  }
  de(after_label);
  return pressed;
}

bool pddj_zj(std::int32_t row, std::int32_t a, std::string text) {
  const Centred s = centred(text);
  return pdbj(row, s.start, s.start, s.end, a, std::move(text));
}

bool pddj_zj_kh(std::int32_t row, std::int32_t a, std::string text, std::string prefix,
                std::string suffix) {
  const Centred s = centred(text);
  const std::int64_t length = geometry::width(text), prefix_length = geometry::width(prefix);
  ydgb(row, wrap32(s.start - prefix_length - 1));
  platform::write_text(prefix);
  platform::write_text("[");
  ydgb(row, wrap32(s.start + length));
  platform::write_text("]");
  platform::write_text(suffix);
  return pdbj(row, s.start, s.start, s.end, a, std::move(text));
}

bool pddj_kh(std::int32_t row, std::int32_t column, std::int32_t a, std::string text,
             std::string prefix, std::string suffix) {
  const std::int64_t length = geometry::width(text), prefix_length = geometry::width(prefix);
  ydgb(row, column);
  platform::write_text(prefix);
  platform::write_text("[");
  ydgb(row, wrap32(column + prefix_length + length + 1));
  platform::write_text("]");
  platform::write_text(suffix);
  const std::int32_t start = wrap32(column + prefix_length + 1);
  return pdbj(row, start, start, wrap32(column + prefix_length + length), a, std::move(text));
}
