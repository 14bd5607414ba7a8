// jami: a keyless byte-shuffling envelope for texts, its hex transport and its front ends
// (whole files, the text object, the self-test).
//
// The envelope is obfuscation with a parity check per round, not encryption: anyone who has
// this program (or reads this file) can open every envelope. Do not use it to keep secrets.
#pragma once

#include <cstdint>
#include <string>

class jami {
 public:
  // A text object holding `text` (plain before jiami_zj, hex text after it).
  jami() = default;
  explicit jami(std::string text);
  const std::string& text() const;

  // Built-in masks of layers 1 and 3. They are part of the envelope format: envelopes made
  // with other values cannot be read back.
  static constexpr std::uint8_t layer1_mask = 0xA7;
  static constexpr std::uint8_t layer3_mask = 0x3C;
  static constexpr std::uint8_t envelope_tag = 0x05;

  // The five layers, each one pass that returns a new text. `forward` selects the encrypting
  // direction. layer5_checksum(text, false) throws std::runtime_error on a parity mismatch.
  static std::string layer1_bitwise(const std::string& text, bool forward);
  static std::string layer2_permutation(const std::string& text, bool forward);
  static std::string layer3_sbox(const std::string& text, bool forward);
  static std::string layer4_diffusion(const std::string& text, bool forward);
  static std::string layer5_checksum(const std::string& text, bool forward);

  // One round (layers 1..5) and its inverse; decryptOnce throws on a parity mismatch.
  static std::string encryptOnce(const std::string& text);
  static std::string decryptOnce(const std::string& text);

  // The envelope: tag byte 0x05, then five rounds. Decryption answers the empty text for
  // every envelope it cannot open (and for the envelope of the empty text).
  static std::string encryptFiveTimes(const std::string& text);
  static std::string decryptFiveTimes(const std::string& envelope);

  // Hex transport: capitals out, either case in; fromHex answers the empty text for an odd
  // length or any character that is no hex digit.
  static std::string toHex(const std::string& bytes);
  static std::string fromHex(const std::string& hex);
  static bool canDecryptHex(const std::string& hex);
  static std::string encryptToHex(const std::string& text);
  static std::string decryptFromHex(const std::string& hex);

  // Whole files, one envelope per file. All three are silent: false on any failure, which
  // leaves an existing output as it was, and no file behind (cipher/command.h's forms say
  // what failed).
  //
  // The output is replaced (a new file beside it, flushed to disk, renamed over it) when it
  // is a regular file with one link, in a directory that may be written, whose owner, group,
  // mode and extended attributes the new file can keep (through a symbolic link: the same
  // for its target). Any other output (a device, a pipe, a socket, a hard-linked file,
  // another user's file, a file in a directory that may not be written, /dev/stdout) is
  // written in place, once the whole result is ready.
  static bool encryptFile(const std::string& input, const std::string& output);
  static bool decryptFile(const std::string& input, const std::string& output);
  static bool isEncryptedFileValid(const std::string& path);

  // The text object: jiami* encrypt (the held text, or the argument) to hex text; pdjiemi
  // checks a hex text; jiemi* decrypt one. The _zj forms replace the held text. A decrypting
  // operation given a text that does not open ends the process with status 1 and one line on
  // standard error.
  std::string jiami() const;
  std::string jiami(std::string text) const;
  void jiami_zj();
  bool pdjiemi(std::string text) const;
  bool pdjiemi() const;
  std::string jiemi() const;
  std::string jiemi(std::string text) const;
  void jiemi_zj();

  // The self-test: a header and six result lines on standard output, each written as it
  // comes; true when all six cases pass. A line that can't be written ends it: false.
  static bool test();

 private:
  std::string text_;
};
