#include "console/terminal.h"

namespace term {

namespace {

// Windows colour bits (blue 1, green 2, red 4) to an ANSI colour number (red 1, green 2, blue 4).
int ansi_colour(unsigned windows) {
  return static_cast<int>(((windows & 1) << 2) | (windows & 2) | ((windows & 4) >> 2));
}

}  // namespace

std::string sgr(std::uint16_t attribute) {
  const unsigned fg = attribute & 0xF;
  const unsigned bg = (attribute >> 4) & 0xF;
  std::string s = "\x1b[0;";
  s += std::to_string(((fg & 8) ? 90 : 30) + ansi_colour(fg));
  s += ';';
  s += std::to_string(((bg & 8) ? 100 : 40) + ansi_colour(bg));
  if (attribute & 0x4000) s += ";7";  // COMMON_LVB_REVERSE_VIDEO
  if (attribute & 0x8000) s += ";4";  // COMMON_LVB_UNDERSCORE
  s += 'm';
  return s;
}

std::string title(std::string_view text) {
  std::string s = "\x1b]0;";
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto u = static_cast<unsigned char>(text[i]);
    // C1 controls (U+0080..U+009F, C2 80..C2 9F in UTF-8) end an OSC in some terminals too.
    if (u == 0xC2 && i + 1 < text.size() &&
        (static_cast<unsigned char>(text[i + 1]) & 0xE0) == 0x80) {
      ++i;
      continue;
    }
    if (u >= 0x20 && u != 0x7F) s += text[i];
  }
  s += '\x07';
  return s;
}

std::string resize(int lines, int columns) {
  return "\x1b[8;" + std::to_string(lines) + ";" + std::to_string(columns) + "t";
}

}  // namespace term

namespace term {

namespace {

// Decodes one UTF-8 character at text[i]; nothing for malformed bytes (then one byte counts).
std::optional<std::pair<char32_t, std::size_t>> decode(std::string_view text, std::size_t i) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned lead = b(i);
  if (lead < 0x80) return std::pair<char32_t, std::size_t>{lead, 1};
  std::size_t length;
  char32_t c;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    c = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    c = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    c = lead & 0x07;
  } else {
    return std::nullopt;
  }
  if (i + length > text.size()) return std::nullopt;
  for (std::size_t k = 1; k < length; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) return std::nullopt;
    c = (c << 6) | (b(i + k) & 0x3F);
  }
  // Overlong forms, surrogates and values past U+10FFFF are malformed.
  if ((length == 3 && c < 0x800) || (length == 4 && (c < 0x10000 || c > 0x10FFFF)) ||
      (c >= 0xD800 && c <= 0xDFFF))
    return std::nullopt;
  return std::pair<char32_t, std::size_t>{c, length};
}

struct Range {
  char32_t first, last;
};

// East Asian Wide and Fullwidth characters, the ranges that matter in practice.
constexpr Range wide[] = {
    {0x1100, 0x115F},   {0x231A, 0x231B},   {0x2329, 0x232A},   {0x23E9, 0x23EC},
    {0x23F0, 0x23F0},   {0x23F3, 0x23F3},   {0x25FD, 0x25FE},   {0x2614, 0x2615},
    {0x2648, 0x2653},   {0x267F, 0x267F},   {0x2693, 0x2693},   {0x26A1, 0x26A1},
    {0x26AA, 0x26AB},   {0x26BD, 0x26BE},   {0x26C4, 0x26C5},   {0x26CE, 0x26CE},
    {0x26D4, 0x26D4},   {0x26EA, 0x26EA},   {0x26F2, 0x26F3},   {0x26F5, 0x26F5},
    {0x26FA, 0x26FA},   {0x26FD, 0x26FD},   {0x2705, 0x2705},   {0x270A, 0x270B},
    {0x2728, 0x2728},   {0x274C, 0x274C},   {0x274E, 0x274E},   {0x2753, 0x2755},
    {0x2757, 0x2757},   {0x2795, 0x2797},   {0x27B0, 0x27B0},   {0x27BF, 0x27BF},
    {0x2B1B, 0x2B1C},   {0x2B50, 0x2B50},   {0x2B55, 0x2B55},   {0x2E80, 0x303E},
    {0x3041, 0x33FF},   {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},
    {0xA960, 0xA97F},   {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},   {0xFE10, 0xFE19},
    {0xFE30, 0xFE6F},   {0xFF00, 0xFF60},   {0xFFE0, 0xFFE6},   {0x16FE0, 0x16FE4},
    {0x17000, 0x18CFF}, {0x1B000, 0x1B2FF}, {0x1F004, 0x1F004}, {0x1F0CF, 0x1F0CF},
    {0x1F18E, 0x1F18E}, {0x1F191, 0x1F19A}, {0x1F200, 0x1F251}, {0x1F300, 0x1F64F},
    {0x1F680, 0x1F6FF}, {0x1F7E0, 0x1F7EB}, {0x1F90C, 0x1F9FF}, {0x1FA70, 0x1FAFF},
    {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD},
};

// Characters that take no column of their own: combining marks, zero-width characters.
constexpr Range zero[] = {
    {0x0300, 0x036F}, {0x0483, 0x0489}, {0x0591, 0x05BD}, {0x0610, 0x061A}, {0x064B, 0x065F},
    {0x0E31, 0x0E31}, {0x0E34, 0x0E3A}, {0x0E47, 0x0E4E}, {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF},
    {0x200B, 0x200F}, {0x2028, 0x202E}, {0x2060, 0x2064}, {0x20D0, 0x20FF}, {0x302A, 0x302D},
    {0x3099, 0x309A}, {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F}, {0xFEFF, 0xFEFF}, {0xE0100, 0xE01EF},
};

template <std::size_t N>
bool in(const Range (&ranges)[N], char32_t c) {
  for (const Range& r : ranges)
    if (c >= r.first && c <= r.last) return true;
  return false;
}

}  // namespace

std::size_t display_width(std::string_view utf8) {
  std::size_t width = 0;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto d = decode(utf8, i);
    if (!d) {
      ++width;
      ++i;
      continue;
    }
    const char32_t c = d->first;
    i += d->second;
    if (c < 0x20 || (c >= 0x7F && c < 0xA0) || in(zero, c)) continue;
    width += in(wide, c) ? 2 : 1;
  }
  return width;
}

std::string move_cursor(int row, int column) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

namespace {

constexpr char esc = '\x1b';

// US-layout punctuation: the unshifted character and its shifted twin share a key.
struct Punctuation {
  char plain, shifted;
  int virtual_key;
};
constexpr Punctuation punctuation[] = {
    {';', ':', 0xBA},  {'=', '+', 0xBB}, {',', '<', 0xBC},  {'-', '_', 0xBD},
    {'.', '>', 0xBE},  {'/', '?', 0xBF}, {'`', '~', 0xC0},  {'[', '{', 0xDB},
    {'\\', '|', 0xDC}, {']', '}', 0xDD}, {'\'', '"', 0xDE},
};
constexpr std::string_view shifted_digits = ")!@#$%^&*(";

// The key of a printable ASCII character, with shift when it needs it. 0 when unknown.
std::pair<int, unsigned> ascii_key(unsigned char c) {
  if (c >= 'a' && c <= 'z') return {c - 'a' + 'A', 0};
  if (c >= 'A' && c <= 'Z') return {c, mod_shift};
  if (c >= '0' && c <= '9') return {c, 0};
  if (c == ' ') return {vk::space, 0};
  if (const auto d = shifted_digits.find(static_cast<char>(c)); d != std::string_view::npos)
    return {static_cast<int>('0' + d), mod_shift};
  for (const auto& p : punctuation) {
    if (c == static_cast<unsigned char>(p.plain)) return {p.virtual_key, 0};
    if (c == static_cast<unsigned char>(p.shifted)) return {p.virtual_key, mod_shift};
  }
  return {0, 0};
}

// A byte typed without an escape sequence.
std::pair<int, unsigned> legacy_key(unsigned char c) {
  switch (c) {
    case '\r':
    case '\n':
      return {vk::enter, 0};
    case '\t':
      return {vk::tab, 0};
    case 0x7F:
    case 0x08:
      return {vk::back, 0};
    case 0x00:
      return {vk::space, mod_ctrl};
    case 0x1C:
      return {vk::oem_5, mod_ctrl};
    case 0x1D:
      return {0xDD, mod_ctrl};
    case 0x1F:
      return {0xBF, mod_ctrl};
    default:
      break;
  }
  if (c >= 0x01 && c <= 0x1A) return {'A' + c - 1, mod_ctrl};
  return ascii_key(c);
}

// Kitty key codes: Unicode code points, and private-use numbers for the keys without text.
int kitty_key(unsigned code) {
  switch (code) {
    case 13:
      return vk::enter;
    case 9:
      return vk::tab;
    case 127:
      return vk::back;
    case 27:
      return vk::escape;
    case 57358:
      return vk::capital;
    case 57359:
      return vk::scroll;
    case 57360:
      return vk::numlock;
    case 57361:
      return vk::snapshot;
    case 57362:
      return vk::pause;
    case 57363:
      return vk::apps;
    case 57441:
      return vk::lshift;
    case 57442:
      return vk::lcontrol;
    case 57443:
      return vk::lmenu;
    case 57444:
      return vk::lwin;
    case 57447:
      return vk::rshift;
    case 57448:
      return vk::rcontrol;
    case 57449:
      return vk::rmenu;
    case 57450:
      return vk::rwin;
    default:
      break;
  }
  if (code >= 57399 && code <= 57408) return static_cast<int>(vk::numpad0 + (code - 57399));
  if (code < 0x80) return ascii_key(static_cast<unsigned char>(code)).first;
  return 0;
}

// The keys of CSI number ~.
int tilde_key(unsigned number) {
  switch (number) {
    case 1:
    case 7:
      return vk::home;
    case 2:
      return vk::insert;
    case 3:
      return vk::del;
    case 4:
    case 8:
      return vk::end;
    case 5:
      return vk::prior;
    case 6:
      return vk::next;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return static_cast<int>(vk::f1 + (number - 11));
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return static_cast<int>(vk::f1 + 5 + (number - 17));
    case 23:
    case 24:
      return static_cast<int>(vk::f1 + 10 + (number - 23));
    default:
      return 0;
  }
}

// The keys of CSI [1 ; mods] letter and SS3 letter.
int letter_key(char final) {
  switch (final) {
    case 'A':
      return vk::up;
    case 'B':
      return vk::down;
    case 'C':
      return vk::right;
    case 'D':
      return vk::left;
    case 'E':
      return vk::clear;
    case 'F':
      return vk::end;
    case 'H':
      return vk::home;
    case 'P':
      return vk::f1;
    case 'Q':
      return vk::f1 + 1;
    case 'R':
      return vk::f1 + 2;
    case 'S':
      return vk::f1 + 3;
    default:
      return 0;
  }
}

// Parameters of a CSI sequence: fields separated by ';', subfields by ':'. Numbers saturate.
struct Params {
  std::vector<std::vector<unsigned>> fields;
  unsigned get(std::size_t field, std::size_t sub, unsigned fallback) const {
    if (field >= fields.size() || sub >= fields[field].size()) return fallback;
    return fields[field][sub];
  }
};

Params split(std::string_view text) {
  Params p;
  if (text.empty()) return p;
  p.fields.emplace_back(1, 0);
  for (char c : text) {
    if (c == ';') {
      p.fields.emplace_back(1, 0);
    } else if (c == ':') {
      p.fields.back().push_back(0);
    } else if (c >= '0' && c <= '9') {
      unsigned& v = p.fields.back().back();
      v = v > 99999999 ? v : v * 10 + static_cast<unsigned>(c - '0');
    }
  }
  return p;
}

KeyEvent::Action key_action(unsigned event_type) {
  if (event_type == 2) return KeyEvent::Action::repeat;
  if (event_type == 3) return KeyEvent::Action::release;
  return KeyEvent::Action::press;
}

// One complete CSI sequence: private marker ('<', '?', '>', '=') or none, parameters, final.
void csi(char marker, std::string_view params, char final, std::vector<InputEvent>& out) {
  const Params p = split(params);
  if (marker == '<' && (final == 'M' || final == 'm')) {
    if (p.fields.size() != 3) return;
    const unsigned b = p.get(0, 0, 0);
    const int column = static_cast<int>(p.get(1, 0, 0)), row = static_cast<int>(p.get(2, 0, 0));
    if (row < 1 || column < 1) return;
    MouseEvent m{MouseEvent::Action::press, 0, row, column};
    const unsigned low = b & 3;
    const bool extra = (b & 128) != 0;  // buttons 8 to 11
    int button = 0;
    if (extra)
      button = low == 0 ? vk::xbutton1 : low == 1 ? vk::xbutton2 : 0;
    else
      button = low == 0 ? vk::lbutton : low == 1 ? vk::mbutton : low == 2 ? vk::rbutton : 0;
    if ((b & 64) && !extra) {
      m.action = MouseEvent::Action::other;  // the wheel
    } else if (b & 32) {
      // Motion names the button held, or low bits 3 for none; an extra button without a key
      // says nothing about the others.
      m.action = extra && button == 0 ? MouseEvent::Action::other : MouseEvent::Action::motion;
      m.virtual_key = button;
    } else if (button == 0 && (extra || final == 'M')) {
      m.action = MouseEvent::Action::other;  // a button without a virtual key
    } else {
      m.action = final == 'M' ? MouseEvent::Action::press : MouseEvent::Action::release;
      m.virtual_key = button;
    }
    out.push_back(m);
    return;
  }
  if (marker == '?' && final == 'u') {
    out.push_back(KeyboardFlags{p.get(0, 0, 0)});
    return;
  }
  if (marker != 0) return;
  if ((final == 'I' || final == 'O') && params.empty()) {
    out.push_back(FocusEvent{final == 'I'});
    return;
  }
  int key = 0;
  if (final == 'u') {
    key = kitty_key(p.get(0, 0, 0));
  } else if (final == '~') {
    key = tilde_key(p.get(0, 0, 0));
  } else {
    // A cursor position report (CSI row ; column R) is no F3.
    if (final == 'R' && p.get(0, 0, 1) != 1) return;
    key = letter_key(final);
  }
  if (key == 0) return;
  const unsigned mods = p.get(1, 0, 1) - 1;  // the field holds 1 + the modifier bits
  const bool typed = p.fields.size() > 1 && p.fields[1].size() > 1;
  out.push_back(KeyEvent{key_action(p.get(1, 1, 1)), key, mods & 0xFF, typed || final == 'u'});
}

}  // namespace

void InputParser::feed(std::string_view bytes, std::vector<InputEvent>& out) {
  pending_.append(bytes);
  const std::string_view in = pending_;
  std::size_t i = 0;
  while (i < in.size()) {
    const auto c = static_cast<unsigned char>(in[i]);
    if (c >= 0x80) {  // text beyond ASCII: no key of its own
      const std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
      if (c >= 0xC2 && c <= 0xF4 && i + length > in.size()) {
        // Wait for the rest of a character split across reads, if what is here may start one.
        std::size_t k = i + 1;
        while (k < in.size() && (static_cast<unsigned char>(in[k]) & 0xC0) == 0x80) ++k;
        if (k == in.size()) break;
      }
      const auto d = decode(in, i);
      i += d ? d->second : 1;
      continue;
    }
    if (c != esc) {
      const auto [key, mods] = legacy_key(c);
      if (key != 0) out.push_back(KeyEvent{KeyEvent::Action::press, key, mods, false});
      ++i;
      continue;
    }
    if (i + 1 == in.size()) break;  // a lone ESC: a key, or the start of a sequence
    const char next = in[i + 1];
    if (next == '[') {
      // CSI: an optional private marker, parameters, intermediates, a final byte.
      std::size_t k = i + 2;
      char marker = 0;
      if (k < in.size() && (in[k] == '<' || in[k] == '=' || in[k] == '>' || in[k] == '?'))
        marker = in[k++];
      const std::size_t params_at = k;
      while (k < in.size() && k - i < max_sequence && in[k] >= 0x30 && in[k] <= 0x3F) ++k;
      const std::size_t params_end = k;
      while (k < in.size() && k - i < max_sequence && in[k] >= 0x20 && in[k] <= 0x2F) ++k;
      if (k - i >= max_sequence) {  // runaway: drop the introducer, parse what follows
        i += 2;
        continue;
      }
      if (k == in.size()) break;           // incomplete
      if (in[k] < 0x40 || in[k] > 0x7E) {  // malformed: resume at the offending byte
        i = k;
        continue;
      }
      if (in[k] == 'M' && marker == 0 && params_end == params_at && k == params_at) {
        // An X10 mouse report (CSI M and three raw bytes), from a terminal without the SGR
        // form: skipped whole, so that its bytes are not taken for keys.
        if (k + 3 >= in.size()) break;
        i = k + 4;
        continue;
      }
      if (params_end == k)  // no intermediates
        csi(marker, in.substr(params_at, params_end - params_at), in[k], out);
      i = k + 1;
      continue;
    }
    if (next == 'O') {  // SS3 letter: F1-F4 and the arrows of the application keypad
      if (i + 2 == in.size()) break;
      if (const int key = letter_key(in[i + 2]); key != 0)
        out.push_back(KeyEvent{KeyEvent::Action::press, key, 0, false});
      i += 3;
      continue;
    }
    if (next == esc) {  // ESC ESC: the Escape key, then whatever the second one starts
      out.push_back(KeyEvent{KeyEvent::Action::press, vk::escape, 0, false});
      ++i;
      continue;
    }
    // ESC and a byte: that key with Alt.
    const auto [key, mods] = legacy_key(static_cast<unsigned char>(next));
    if (key != 0) out.push_back(KeyEvent{KeyEvent::Action::press, key, mods | mod_alt, false});
    i += 2;
  }
  pending_.erase(0, i);
}

void InputParser::flush(std::vector<InputEvent>& out) {
  // Anything else incomplete stays: the rest of it may still come.
  if (pending_.size() == 1 && pending_[0] == esc) {
    out.push_back(KeyEvent{KeyEvent::Action::press, vk::escape, 0, false});
    pending_.clear();
  }
}

namespace {

bool in_range(int virtual_key) { return virtual_key > 0 && virtual_key < 256; }

}  // namespace

void InputState::set(int virtual_key, bool held, std::int64_t now_ms, bool exact) {
  if (!in_range(virtual_key)) return;
  const auto k = static_cast<std::size_t>(virtual_key);
  if (exact) {
    held_[k] = held;
    if (!held) timed_[k] = false;
  } else {
    timed_[k] = true;
    pressed_at_[k] = now_ms;
  }
}

void InputState::apply(const InputEvent& event, std::int64_t now_ms) {
  if (const auto* m = std::get_if<MouseEvent>(&event)) {
    pointer_ = std::pair<int, int>{m->row, m->column};
    switch (m->action) {
      case MouseEvent::Action::press:
        set(m->virtual_key, true, now_ms, true);
        break;
      case MouseEvent::Action::release:
        if (m->virtual_key == 0) {  // a release that names no button: all of them
          for (int b : {vk::lbutton, vk::rbutton, vk::mbutton, vk::xbutton1, vk::xbutton2})
            set(b, false, now_ms, true);
        } else {
          set(m->virtual_key, false, now_ms, true);
        }
        break;
      case MouseEvent::Action::motion:
        // Motion names the button held; motion with none means every button is up.
        if (m->virtual_key != 0) {
          set(m->virtual_key, true, now_ms, true);
        } else {
          for (int b : {vk::lbutton, vk::rbutton, vk::mbutton, vk::xbutton1, vk::xbutton2})
            set(b, false, now_ms, true);
        }
        break;
      case MouseEvent::Action::other:
        break;
    }
  } else if (const auto* k = std::get_if<KeyEvent>(&event)) {
    const bool exact = k->exact || exact_keys_;
    const bool held = k->action != KeyEvent::Action::release;
    set(k->virtual_key, held, now_ms, exact);
    if (!exact) {  // a legacy key says which modifiers were held with it
      if (k->modifiers & mod_shift) set(vk::shift, true, now_ms, false);
      if (k->modifiers & mod_alt) set(vk::menu, true, now_ms, false);
      if (k->modifiers & mod_ctrl) set(vk::control, true, now_ms, false);
    }
  } else if (const auto* f = std::get_if<FocusEvent>(&event)) {
    // Releases made in another window never reach us.
    if (!f->in) {
      held_.fill(false);
      timed_.fill(false);
    }
  } else if (const auto* flags = std::get_if<KeyboardFlags>(&event)) {
    exact_keys_ = (flags->flags & 2) != 0;
  }
}

bool InputState::down(int virtual_key, std::int64_t now_ms) const {
  if (!in_range(virtual_key)) return false;
  const auto k = static_cast<std::size_t>(virtual_key);
  const bool timed =
      timed_[k] && now_ms >= pressed_at_[k] && now_ms - pressed_at_[k] < legacy_hold_ms;
  if (held_[k] || timed) return true;
  // The generic modifier keys are down while either of their left and right keys is.
  switch (virtual_key) {
    case vk::shift:
      return down(vk::lshift, now_ms) || down(vk::rshift, now_ms);
    case vk::control:
      return down(vk::lcontrol, now_ms) || down(vk::rcontrol, now_ms);
    case vk::menu:
      return down(vk::lmenu, now_ms) || down(vk::rmenu, now_ms);
    default:
      return false;
  }
}

}  // namespace term
