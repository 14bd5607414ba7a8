#include "shown.h"

#include <vector>

#include "wtree_texts.h"

namespace {

using fsys::Encoding;

bool in(unsigned char c, unsigned lo, unsigned hi) { return c >= lo && c <= hi; }

// Bytes of the character that starts at text[i]. A byte that starts no valid character is one
// on its own.
std::size_t character_size(std::string_view text, std::size_t i, Encoding encoding) {
  const auto c = static_cast<unsigned char>(text[i]);
  const std::size_t left = text.size() - i;
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[i + k]); };
  if (encoding == Encoding::gbk) {
    if (in(c, 0x81, 0xFE) && left >= 2 && in(byte(1), 0x40, 0xFE) && byte(1) != 0x7F) return 2;
    return 1;
  }
  std::size_t n = 1;
  if (in(c, 0xC2, 0xDF))
    n = 2;
  else if (in(c, 0xE0, 0xEF))
    n = 3;
  else if (in(c, 0xF0, 0xF4))
    n = 4;
  if (n > left) return 1;
  for (std::size_t k = 1; k < n; ++k)
    if (!in(byte(k), 0x80, 0xBF)) return 1;
  // No overlong forms, surrogates or code points past U+10FFFF.
  if ((c == 0xE0 && byte(1) < 0xA0) || (c == 0xED && byte(1) > 0x9F) ||
      (c == 0xF0 && byte(1) < 0x90) || (c == 0xF4 && byte(1) > 0x8F))
    return 1;
  return n;
}

bool control(unsigned char c) { return c < 0x20 || c == 0x7F; }

// Whether text[i] starts a character of the encoding (a byte on its own: an ASCII one).
bool valid_at(std::string_view text, std::size_t i, Encoding encoding) {
  return character_size(text, i, encoding) > 1 || static_cast<unsigned char>(text[i]) < 0x80;
}

struct Character {
  std::size_t at, size, width;  // width: characters it takes when shown
};

std::vector<Character> characters(std::string_view text, Encoding encoding) {
  std::vector<Character> cs;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = character_size(text, i, encoding);
    cs.push_back({i, n, control(static_cast<unsigned char>(text[i])) ? 4u : 1u});
    i += n;
  }
  return cs;
}

void append(std::string& out, std::string_view text, const Character& c) {
  static constexpr char hex[] = "0123456789ABCDEF";
  const auto u = static_cast<unsigned char>(text[c.at]);
  // The first byte decides for the whole character: later bytes, from 80 in UTF-8 and from 40
  // without 7F in GBK, are never in the control range.
  if (control(u)) {
    out += "\\x";
    out += hex[u >> 4];
    out += hex[u & 15];
  } else {
    out.append(text, c.at, c.size);
  }
}

std::size_t width(const std::vector<Character>& cs) {
  std::size_t w = 0;
  for (const auto& c : cs) w += c.width;
  return w;
}

}  // namespace

std::string shown_start(std::string_view text, Encoding encoding, std::size_t limit) {
  const auto cs = characters(text, encoding);
  std::string out;
  std::size_t used = 0, i = 0;
  const bool cut = width(cs) > limit;
  for (; i < cs.size() && (!cut || used + cs[i].width <= limit); ++i) {
    append(out, text, cs[i]);
    used += cs[i].width;
  }
  if (cut) out += text::ellipsis;
  return out;
}

// With limit 64, a path of 100 plain characters becomes its first 32, the ellipsis and its last
// 32. Width the end can't use, as when an escape would straddle the half, goes to the start.
std::string shown_path(std::string_view text, Encoding encoding, std::size_t limit) {
  const auto cs = characters(text, encoding);
  if (width(cs) <= limit) return shown_start(text, encoding, limit);
  // The end's share first, from the back; then as much of the start as fits beside it.
  std::size_t tail = cs.size(), used = 0;
  while (tail > 0 && used + cs[tail - 1].width <= limit / 2) used += cs[--tail].width;
  std::string out;
  for (std::size_t i = 0; i < tail && used + cs[i].width <= limit; ++i) {
    append(out, text, cs[i]);
    used += cs[i].width;
  }
  out += text::ellipsis;
  for (std::size_t i = tail; i < cs.size(); ++i) append(out, text, cs[i]);
  return out;
}

std::string well_formed(std::string_view text, Encoding encoding, std::string_view replacement) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = character_size(text, i, encoding);
    if (valid_at(text, i, encoding))
      out.append(text, i, n);
    else
      out += replacement;
    i += n;
  }
  return out;
}
