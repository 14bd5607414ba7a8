// encryptFiveTimes and decryptFiveTimes: five rounds over one working buffer, one pass each.
//
// A round reverses the byte order of its input. Rather than move bytes across the buffer,
// the rounds alternate between input held in reverse order (read front to back, written in
// natural order) and input held in natural order (written in reverse order). The latter
// needs the XOR of all of its layer-3 bytes before it starts, which the previous pass
// gathers on the way. In the envelope's buffer (n + 6 bytes for a text of n) the text starts
// reversed at offset 3; rounds 2 and 4 put their parity byte in front of their input
// (offsets 2 and 1), rounds 1, 3 and 5 behind it, and the tag goes to offset 0.
#include "rounds.h"

#include <cstring>

#include "byte_maps.h"
#include "cipher/jami.h"

namespace jami_detail {

namespace {

std::uint8_t* bytes(std::string& s) { return reinterpret_cast<std::uint8_t*>(s.data()); }

// The XOR of the layer-3 bytes of a natural-order round over `len` bytes, from the XOR of
// their S-box bytes: rotation is linear, and the mask cancels in pairs.
std::uint8_t layer3_total(std::uint8_t sbox_sum, std::size_t len) {
  return rotl(sbox_sum, 2) ^ ((len & 1) ? jami::layer3_mask : 0);
}

std::uint8_t sbox_term(std::uint8_t v, std::size_t pos) { return sbox[layer1_forward(v, pos)]; }

void tell(PassHook hook, int done) {
  if (hook.call != nullptr) hook.call(hook.context, done);
}

// b[3..3+n) holds the text in reverse order; b has n + 6 bytes. Leaves the envelope.
void encrypt_reversed(std::uint8_t* b, std::size_t n, PassHook hook, const kernel_set& k) {
  std::uint8_t sum = 0;
  std::uint8_t p = k.round_reversed(b + 3, n, &sum);  // round 1
  b[3 + n] = p;
  sum ^= sbox_term(p, n);
  tell(hook, 2);
  b[2] = k.round_natural(b + 3, n + 1, layer3_total(sum, n + 1));  // round 2
  tell(hook, 3);
  p = k.round_reversed(b + 2, n + 2, &sum);  // round 3
  b[n + 4] = p;
  sum ^= sbox_term(p, n + 2);
  tell(hook, 4);
  b[1] = k.round_natural(b + 2, n + 3, layer3_total(sum, n + 3));  // round 4
  tell(hook, 5);
  b[n + 5] = k.round_reversed(b + 1, n + 4, nullptr);  // round 5
  b[0] = jami::envelope_tag;
  tell(hook, 6);
}

// w[0..n+5) holds an envelope body in reverse order; the text goes to out[0..n), where
// out <= w + 2. False when a parity byte does not match.
bool decrypt_reversed(std::uint8_t* w, std::size_t n, std::uint8_t* out, PassHook hook,
                      const kernel_set& k) {
  const bool ok = k.inverse_reversed(w, w + 1, n + 5) == 0;  // round 5
  tell(hook, 2);
  if (!ok || k.inverse_natural(w + 1, n + 4) != 0) return false;  // round 4
  tell(hook, 3);
  if (k.inverse_reversed(w + 1, w + 2, n + 3) != 0) return false;  // round 3
  tell(hook, 4);
  if (k.inverse_natural(w + 2, n + 2) != 0) return false;  // round 2
  tell(hook, 5);
  if (k.inverse_reversed(w + 2, out, n + 1) != 0) return false;  // round 1
  tell(hook, 6);
  return true;
}

// Shortest envelope that can hold a non-empty text: the tag, one byte and five parity bytes.
constexpr std::size_t min_envelope = 7;

bool openable(const std::string& envelope) {
  return envelope.size() >= min_envelope &&
         static_cast<std::uint8_t>(envelope[0]) == jami::envelope_tag;
}

}  // namespace

void encrypt_buffer(std::uint8_t* b, std::size_t n, PassHook hook, const kernel_set& k) {
  k.reverse(b + 3, n);
  tell(hook, 1);
  encrypt_reversed(b, n, hook, k);
}

std::size_t decrypt_buffer(std::uint8_t* b, std::size_t size, PassHook hook, const kernel_set& k) {
  if (size < min_envelope || b[0] != jami::envelope_tag) return 0;
  const std::size_t n = size - 6;
  k.reverse(b + 1, n + 5);
  tell(hook, 1);
  return decrypt_reversed(b + 1, n, b, hook, k) ? n : 0;
}

void encrypt_in_place(std::string& text, const kernel_set& k) {
  const std::size_t n = text.size();
  if (n == 0) {
    text.assign(1, static_cast<char>(jami::envelope_tag));
    return;
  }
  text.resize(n + 6);
  std::uint8_t* b = bytes(text);
  std::memmove(b + 3, b, n);
  encrypt_buffer(b, n, {}, k);
}

std::string encrypt_copy(const std::string& text, const kernel_set& k) {
  const std::size_t n = text.size();
  if (n == 0) return std::string(1, static_cast<char>(jami::envelope_tag));
  std::string out(n + 6, '\0');
  k.reverse_copy(reinterpret_cast<const std::uint8_t*>(text.data()), bytes(out) + 3, n);
  encrypt_reversed(bytes(out), n, {}, k);
  return out;
}

bool decrypt_in_place(std::string& envelope, const kernel_set& k) {
  const std::size_t n = decrypt_buffer(bytes(envelope), envelope.size(), {}, k);
  envelope.resize(n);
  return n != 0;
}

std::string decrypt_copy(const std::string& envelope, const kernel_set& k) {
  if (!openable(envelope)) return {};
  const std::size_t n = envelope.size() - 6;
  std::string out(n + 5, '\0');
  k.reverse_copy(reinterpret_cast<const std::uint8_t*>(envelope.data()) + 1, bytes(out), n + 5);
  if (!decrypt_reversed(bytes(out), n, bytes(out), {}, k)) return {};
  out.resize(n);
  return out;
}

std::string reference_encrypt(const std::string& text) {
  std::string s = text;
  for (int r = 0; r < 5; ++r) s = jami::encryptOnce(s);
  s.insert(s.begin(), static_cast<char>(jami::envelope_tag));
  return s;
}

std::string reference_decrypt(const std::string& envelope) {
  if (envelope.size() < 2 || static_cast<std::uint8_t>(envelope[0]) != jami::envelope_tag)
    return {};
  try {
    std::string s = envelope.substr(1);
    for (int r = 0; r < 5; ++r) s = jami::decryptOnce(s);
    return s;
  } catch (...) {
    return {};
  }
}

}  // namespace jami_detail

std::string jami::encryptFiveTimes(const std::string& text) {
  return jami_detail::encrypt_copy(text);
}

std::string jami::decryptFiveTimes(const std::string& envelope) {
  try {
    return jami_detail::decrypt_copy(envelope);
  } catch (...) {  // out of memory: the envelope could not be opened either
    return {};
  }
}
