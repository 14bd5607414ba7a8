#include "terminal_input.h"

#include "utf8.h"
#include "virtual_keys.h"

namespace term {

namespace {

constexpr char esc = '\x1b';

// A key and the modifiers that typing it implies.
struct Key {
  int virtual_key;  // 0: no key
  unsigned modifiers;
};

template <typename Code>
struct Mapping {
  Code code;
  int virtual_key;
};

template <typename Code, std::size_t N>
int look_up(const Mapping<Code> (&map)[N], Code code) {
  for (const auto& m : map)
    if (m.code == code) return m.virtual_key;
  return 0;
}

// US-layout punctuation: the unshifted character and its shifted twin share a key.
struct Punctuation {
  char plain, shifted;
  int virtual_key;
};
constexpr Punctuation punctuation[] = {
    {';', ':', vk::oem_1},     {'=', '+', vk::oem_plus},   {',', '<', vk::oem_comma},
    {'-', '_', vk::oem_minus}, {'.', '>', vk::oem_period}, {'/', '?', vk::oem_2},
    {'`', '~', vk::oem_3},     {'[', '{', vk::oem_4},      {'\\', '|', vk::oem_5},
    {']', '}', vk::oem_6},     {'\'', '"', vk::oem_7},
};
constexpr std::string_view shifted_digits = ")!@#$%^&*(";

// Control bytes typed without an escape sequence, other than Ctrl and a letter.
struct Control {
  unsigned char byte;
  Key key;
};
constexpr Control controls[] = {
    {'\r', {vk::enter, 0}},        {'\n', {vk::enter, 0}},        {'\t', {vk::tab, 0}},
    {0x7F, {vk::back, 0}},         {0x08, {vk::back, 0}},         {0x00, {vk::space, mod_ctrl}},
    {0x1C, {vk::oem_5, mod_ctrl}}, {0x1D, {vk::oem_6, mod_ctrl}}, {0x1F, {vk::oem_2, mod_ctrl}},
};

// Kitty key codes: Unicode code points, and private-use numbers for the keys without text.
constexpr Mapping<unsigned> kitty_keys[] = {
    {13, vk::enter},      {9, vk::tab},        {127, vk::back},      {27, vk::escape},
    {57358, vk::capital}, {57359, vk::scroll}, {57360, vk::numlock}, {57361, vk::snapshot},
    {57362, vk::pause},   {57363, vk::apps},   {57441, vk::lshift},  {57442, vk::lcontrol},
    {57443, vk::lmenu},   {57444, vk::lwin},   {57447, vk::rshift},  {57448, vk::rcontrol},
    {57449, vk::rmenu},   {57450, vk::rwin},
};
constexpr unsigned kitty_numpad0 = 57399;  // to 57408: the keypad's digits

// The keys of CSI number ~.
constexpr Mapping<unsigned> tilde_keys[] = {
    {1, vk::home},    {2, vk::insert},  {3, vk::del},     {4, vk::end},      {5, vk::prior},
    {6, vk::next},    {7, vk::home},    {8, vk::end},     {11, vk::f1},      {12, vk::f1 + 1},
    {13, vk::f1 + 2}, {14, vk::f1 + 3}, {15, vk::f1 + 4}, {17, vk::f1 + 5},  {18, vk::f1 + 6},
    {19, vk::f1 + 7}, {20, vk::f1 + 8}, {21, vk::f1 + 9}, {23, vk::f1 + 10}, {24, vk::f1 + 11},
};

// The keys of CSI [1 ; mods] letter and SS3 letter.
constexpr Mapping<char> letter_keys[] = {
    {'A', vk::up},     {'B', vk::down},   {'C', vk::right},  {'D', vk::left},
    {'E', vk::clear},  {'F', vk::end},    {'H', vk::home},   {'P', vk::f1},
    {'Q', vk::f1 + 1}, {'R', vk::f1 + 2}, {'S', vk::f1 + 3},
};

// The key of a printable ASCII character, with shift when it needs it.
Key ascii_key(unsigned char c) {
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
Key legacy_key(unsigned char c) {
  for (const auto& control : controls)
    if (control.byte == c) return control.key;
  if (c >= 0x01 && c <= 0x1A) return {'A' + c - 1, mod_ctrl};
  return ascii_key(c);
}

int kitty_key(unsigned code) {
  if (const int key = look_up(kitty_keys, code); key != 0) return key;
  if (code >= kitty_numpad0 && code <= kitty_numpad0 + 9)
    return vk::numpad0 + static_cast<int>(code - kitty_numpad0);
  if (code < 0x80) return ascii_key(static_cast<unsigned char>(code)).virtual_key;
  return 0;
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

// An SGR mouse report: CSI < button ; column ; row M (press) or m (release).
void mouse(const Params& p, char final, std::vector<InputEvent>& out) {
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
}

// A key from a CSI sequence: CSI [code] [; modifiers[:event type]] final, where the final
// byte is 'u' (kitty's key codes), '~' (numbered keys) or a letter (arrows, Home, F1-F4...).
void csi_key(const Params& p, char final, std::vector<InputEvent>& out) {
  int key = 0;
  if (final == 'u') {
    key = kitty_key(p.get(0, 0, 0));
  } else if (final == '~') {
    key = look_up(tilde_keys, p.get(0, 0, 0));
  } else {
    // A cursor position report (CSI row ; column R) is no F3.
    if (final == 'R' && p.get(0, 0, 1) != 1) return;
    key = look_up(letter_keys, final);
  }
  if (key == 0) return;
  const unsigned mods = p.get(1, 0, 1) - 1;  // the field holds 1 + the modifier bits
  // An event type, or kitty's own final byte, means the terminal reports releases too.
  const bool typed = p.fields.size() > 1 && p.fields[1].size() > 1;
  out.push_back(KeyEvent{key_action(p.get(1, 1, 1)), key, mods & 0xFF, typed || final == 'u'});
}

// One complete CSI sequence: private marker ('<', '?', '>', '=') or none, parameters, final.
void csi(char marker, std::string_view params, char final, std::vector<InputEvent>& out) {
  const Params p = split(params);
  if (marker == '<' && (final == 'M' || final == 'm')) {
    mouse(p, final, out);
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
  csi_key(p, final, out);
}

// Each grammar part below reads one piece of input that starts at `at` and answers where the
// next piece starts, or `incomplete` when the rest of this one may still come: `feed` keeps
// the bytes from `at` on until then.
constexpr std::size_t incomplete = std::string_view::npos;

// Text beyond ASCII: no key of its own, skipped a character at a time.
std::size_t text(std::string_view in, std::size_t at) {
  const auto c = static_cast<unsigned char>(in[at]);
  const std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
  if (c >= 0xC2 && c <= 0xF4 && at + length > in.size()) {
    // Wait for the rest of a character split across reads, if what is here may start one.
    std::size_t k = at + 1;
    while (k < in.size() && (static_cast<unsigned char>(in[k]) & 0xC0) == 0x80) ++k;
    if (k == in.size()) return incomplete;
  }
  const auto d = utf8::decode(in, at);
  return at + (d ? d->length : 1);
}

// A byte typed without an escape sequence, and with Alt when an ESC came before it.
std::size_t typed_byte(std::string_view in, std::size_t at, unsigned modifiers,
                       std::vector<InputEvent>& out) {
  const Key key = legacy_key(static_cast<unsigned char>(in[at]));
  if (key.virtual_key != 0)
    out.push_back(
        KeyEvent{KeyEvent::Action::press, key.virtual_key, key.modifiers | modifiers, false});
  return at + 1;
}

// An X10 mouse report (CSI M and three raw bytes), from a terminal without the SGR form:
// skipped whole, so that its bytes are not taken for keys. `final` is the M.
std::size_t x10_mouse(std::string_view in, std::size_t final) {
  if (final + 3 >= in.size()) return incomplete;
  return final + 4;
}

// CSI: ESC [, an optional private marker, parameters, intermediates, a final byte.
std::size_t control_sequence(std::string_view in, std::size_t at, std::vector<InputEvent>& out) {
  constexpr std::size_t max_sequence = InputParser::max_sequence;
  std::size_t k = at + 2;
  char marker = 0;
  if (k < in.size() && (in[k] == '<' || in[k] == '=' || in[k] == '>' || in[k] == '?'))
    marker = in[k++];
  const std::size_t params_at = k;
  while (k < in.size() && k - at < max_sequence && in[k] >= 0x30 && in[k] <= 0x3F) ++k;
  const std::size_t params_end = k;
  while (k < in.size() && k - at < max_sequence && in[k] >= 0x20 && in[k] <= 0x2F) ++k;
  if (k - at >= max_sequence) return at + 2;  // runaway: drop the introducer, parse what follows
  if (k == in.size()) return incomplete;
  if (in[k] < 0x40 || in[k] > 0x7E) return k;  // malformed: resume at the offending byte
  if (in[k] == 'M' && marker == 0 && params_end == params_at && k == params_at)
    return x10_mouse(in, k);
  if (params_end == k)  // no intermediates
    csi(marker, in.substr(params_at, params_end - params_at), in[k], out);
  return k + 1;
}

// SS3 letter (ESC O letter): F1-F4 and the arrows of the application keypad.
std::size_t ss3(std::string_view in, std::size_t at, std::vector<InputEvent>& out) {
  if (at + 2 == in.size()) return incomplete;
  if (const int key = look_up(letter_keys, in[at + 2]); key != 0)
    out.push_back(KeyEvent{KeyEvent::Action::press, key, 0, false});
  return at + 3;
}

// What follows an ESC: a sequence, a second ESC, or a byte typed with Alt.
std::size_t escape(std::string_view in, std::size_t at, std::vector<InputEvent>& out) {
  if (at + 1 == in.size()) return incomplete;  // a lone ESC: a key, or the start of a sequence
  switch (in[at + 1]) {
    case '[':
      return control_sequence(in, at, out);
    case 'O':
      return ss3(in, at, out);
    case esc:  // the Escape key, then whatever the second one starts
      out.push_back(KeyEvent{KeyEvent::Action::press, vk::escape, 0, false});
      return at + 1;
    default:
      return typed_byte(in, at + 1, mod_alt, out);
  }
}

// The ground state: what the byte at `at` starts.
std::size_t ground(std::string_view in, std::size_t at, std::vector<InputEvent>& out) {
  const auto c = static_cast<unsigned char>(in[at]);
  if (c >= 0x80) return text(in, at);
  if (c == esc) return escape(in, at, out);
  return typed_byte(in, at, 0, out);
}

}  // namespace

void InputParser::feed(std::string_view bytes, std::vector<InputEvent>& out) {
  pending_.append(bytes);
  const std::string_view in = pending_;
  std::size_t at = 0;
  while (at < in.size()) {
    const std::size_t next = ground(in, at, out);
    if (next == incomplete) break;
    at = next;
  }
  pending_.erase(0, at);
}

void InputParser::flush(std::vector<InputEvent>& out) {
  // Anything else incomplete stays: the rest of it may still come.
  if (pending_.size() == 1 && pending_[0] == esc) {
    out.push_back(KeyEvent{KeyEvent::Action::press, vk::escape, 0, false});
    pending_.clear();
  }
}

}  // namespace term
