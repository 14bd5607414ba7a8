// The file container's forms for a command line, as the jami command uses them: each end may
// be a file or the process's standard stream, and every byte passes unchanged. They run on the
// cipher's working area (a mapped file that never holds the whole input in memory), so they are
// the cipher's; jami.h's encryptFile and friends are the same operations on two files.
//
// Nothing here prints: each operation says what failed (a Failure) and leaves the words, and
// whether to show them, to its caller.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/system_error.h"

namespace jami_command {

// The file at `path`, or with `standard` set standard input (read from) or standard output
// (written to), which failures then name by `path`.
struct End {
  std::string path;
  bool standard = false;
};

// What went wrong, in the order a conversion meets it.
enum class Failed {
  none,
  open_input,       // the input can't be opened (path, error)
  read_input,       // reading it failed (path, error)
  empty_input,      // it has no bytes
  not_an_envelope,  // decrypting: no envelope, or one that was changed
  open_output,      // the output can't be opened or made (path, error)
  write_output,     // reserving, writing, flushing or renaming failed (path, error)
  no_scratch,       // no temporary file for a working area too large for memory (path: the
                    // directory tried, error)
  working,          // anything else: memory, or room to map (error, or `reason`)
};

struct Failure {
  Failed what = Failed::none;
  std::string path;
  SystemError error;
  std::string reason;  // Failed::working without a system error: the exception's words
  explicit operator bool() const { return what != Failed::none; }
};

// What a long conversion is doing, for a progress line: reading the input, pass `pass` of
// `passes`, or writing the output; `done` of `total` bytes (0: not known ahead). `done`
// counts from 0 again at each step but the passes, which share one count.
enum class Step { reading, pass, writing };
constexpr int passes = 6;
struct Observer {
  void (*call)(void* context, Step step, int pass, std::uint64_t done,
               std::uint64_t total) = nullptr;
  void* context = nullptr;
};

// As jami::encryptFile, decryptFile and isEncryptedFileValid (outputs replaced or written in
// place alike), with every byte passing unchanged at either end.
Failure encrypt_file(const End& input, const End& output, Observer observer = {});
Failure decrypt_file(const End& input, const End& output, Observer observer = {});
bool is_encrypted_file_valid(const End& input);

// The hex transport, to standard output: the envelope of all of `input` as one line of hex
// text, written as it is made (an empty input is Failed::empty_input); and the bytes inside
// the envelope whose hex text is `input` (white space around it ignored), decoded as it is
// read (a text that does not open is Failed::not_an_envelope).
Failure encrypt_to_hex_line(const End& input);
Failure decrypt_hex_text(const End& input);

// The whole content of `input`, into `bytes`.
Failure read_all(const End& input, std::string& bytes);
// Writes `bytes` to `output` as the file operations write theirs. write_line adds the
// system's line end to `text`.
Failure write_all(const End& output, std::string_view bytes);
Failure write_line(const End& output, std::string_view text);
// Straight to standard output, nothing in between (a failure names it "-").
Failure write_standard_output(std::string_view bytes);

// The self-test of jami.h, its lines on standard output: `passed` when all six cases pass; a
// line that can't be written ends it with the failure.
Failure self_test(bool& passed);

}  // namespace jami_command
