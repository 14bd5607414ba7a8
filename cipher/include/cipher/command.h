// The file container's forms for a command line, as the jami command uses them: each end may
// be a file or the process's standard stream, every byte passes unchanged, and each failure is
// one line on standard error in the program's words (status-style: a bool). They run on the
// cipher's working area (a mapped file that never holds the whole input in memory), so they are
// the cipher's; jami.h's encryptFile and friends are the same operations on two files.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace jami_command {

// The file at `path`, or with `standard` set standard input (read from) or standard output
// (written to), which messages then name by `path`.
struct End {
  std::string path;
  bool standard = false;
};

// As jami::encryptFile, decryptFile and isEncryptedFileValid (outputs replaced or written in
// place alike), with every byte passing unchanged at either end. A large file shows a
// progress line on standard error when that is a terminal.
bool encrypt_file(const End& input, const End& output);
bool decrypt_file(const End& input, const End& output);
bool is_encrypted_file_valid(const End& input);

// The hex transport, to standard output: the envelope of all of `input` as one line of hex
// text, written as it is made (an empty input is refused with `when_empty`); and the bytes
// inside the envelope whose hex text is `input` (white space around it ignored), decoded as
// it is read. False after one line on standard error.
bool encrypt_to_hex_line(const End& input, std::string_view when_empty);
bool decrypt_hex_text(const End& input);

// The whole content of `input`; nothing, after one line on standard error, when it can't be
// read.
std::optional<std::string> read_all(const End& input);
// Writes `bytes` to `output` as the file operations write theirs; false after one line on
// standard error. write_line adds the system's line end to `text`.
bool write_all(const End& output, std::string_view bytes);
bool write_line(const End& output, std::string_view text);

}  // namespace jami_command
