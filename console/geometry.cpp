/*
 * Turns pointer, window and text measurements into 1-based rows and columns, and uses them to
 * place the cursor, centre text and adjust the console window. Every system access goes through
 * the platform functions. Centring takes half the foreground window's width from
 * GetActiveWindowSize and subtracts half the text's width; the result passes through ydgb, which
 * converts it to 0-based coordinates. Nothing is kept here between calls, so sizes are read afresh
 * each time.
 */
#include "geometry.h"

#include "console/console.h"
#include "console_platform.h"

namespace {

constexpr std::int32_t thick_frame = 0x40000, minimize_box = 0x20000, maximize_box = 0x10000;
constexpr std::uint32_t no_size = 0x0001, no_move = 0x0002, no_activate = 0x0010,
                        frame_changed = 0x0020;
constexpr std::intptr_t topmost = -1, not_topmost = -2;

// The console takes 0-based coordinates, each cut to 16 bits.
std::int16_t coordinate(std::int64_t one_based) {
  // Subtracting in unsigned arithmetic wraps instead of overflowing: 1 becomes 0, 0 becomes -1
  // (off the buffer), and 65537 wraps round to 0.
  return static_cast<std::int16_t>(
      static_cast<std::uint16_t>(static_cast<std::uint64_t>(one_based) - 1));
}

}  // namespace

namespace geometry {

// The pointer, in pixels or cells, or nothing when the position or a usable font can't be
// read (a font of size 0 would divide by zero).
std::optional<Cell> pointer(bool to_client, bool in_cells) {
  const auto p = platform::pointer_position();
  if (!p) return std::nullopt;
  platform::Point point = *p;
  // The result is ignored: on failure the point keeps its screen coordinates.
  if (to_client) platform::screen_to_client(platform::foreground_window(), point);
  if (!in_cells) return Cell{std::int64_t{point.y} + 1, std::int64_t{point.x} + 1};
  const auto font = platform::font_size();
  if (!font || font->x <= 0 || font->y <= 0) return std::nullopt;
  // With an 8 x 16 font, x = 17 and y = 40 give column 17 / 8 + 1 = 3 and row 40 / 16 + 1 = 3.
  return Cell{std::int64_t{point.y} / font->y + 1, std::int64_t{point.x} / font->x + 1};
}

std::int64_t centre_column() { return GetActiveWindowSize().second / 2; }

std::optional<Cell> pointer_cell() { return pointer(true, true); }

std::int64_t width(std::string_view text) {
  return static_cast<std::int64_t>(platform::text_width(text));
}

}  // namespace geometry

std::size_t text_columns(std::string_view text) { return platform::text_width(text); }

WindowHandle console_window() { return platform::console_window(); }

void ggb() {
  void* const window = platform::console_window();
  const std::int32_t style = platform::window_style(window);
  platform::set_window_style(window, style & ~(thick_frame | minimize_box | maximize_box));
  // A changed frame style shows only once the window is told so, hence frame_changed; the other
  // two flags make the zero position and size ignored.
  platform::set_window_pos(window, nullptr, no_size | no_move | frame_changed);
}

bool SetWindowTopMost(WindowHandle window, bool on_top, bool keep_inactive) {
  if (!platform::is_window(window)) return false;
  void* const after = reinterpret_cast<void*>(on_top ? topmost : not_topmost);
  return platform::set_window_pos(window, after,
                                  no_move | no_size | (keep_inactive ? no_activate : 0));
}

Pair wz(bool to_client, bool in_cells) {
  const auto p = geometry::pointer(to_client, in_cells);
  return p ? Pair{p->row, p->column} : Pair{0, 0};
}

Pair GetActiveWindowSize() {
  // A client area of 640 x 400 pixels gives (25, 80).
  const auto r = platform::client_rect(platform::foreground_window());
  if (!r) return {0, 0};
  // Each quotient is a 32-bit value; the differences are taken wide so that they can't overflow.
  return {(std::int64_t{r->bottom} - r->top) / platform::cell.y,
          (std::int64_t{r->right} - r->left) / platform::cell.x};
}

void ycbj() {
  if (const auto mode = platform::input_mode())
    platform::set_input_mode(*mode & ~platform::quick_edit_mode);
}

void ycgb() { platform::set_cursor_info(8, false); }

void ydgb(std::int64_t row, std::int64_t column) {
  platform::set_cursor_position(coordinate(column), coordinate(row));
}

void ydgb_zj_sc(std::int32_t row, std::string text) {
  ydgb_zj(row, text);
  platform::write_text(text);
}

void ydgb_zj(std::int32_t row, std::string text) {
  // With centre 40, a text 10 wide starts at column 35; one 100 wide gives -10, which is refused,
  // so the cursor stays.
  ydgb(row, geometry::centre_column() - geometry::width(text) / 2);
}

void ydgb_zj(std::int32_t row, std::int32_t width) {
  ydgb(row, geometry::centre_column() - width / 2);
}

Pair ydgb_zj_hl(std::string text) {
  // Halves round down: centre 40 and width 5 give (38, 42).
  const std::int64_t c = geometry::centre_column(), h = geometry::width(text) / 2;
  return {c - h, c + h};
}
