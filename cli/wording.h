// The jami command's words for what the file container reports: one line each, as the
// README's table of messages has them.
#pragma once

#include <string>

#include "cipher/command.h"

namespace cli {

// Which of the command's jobs failed: it decides the words for an empty input, a text that
// does not open, and anything else.
enum class Job { encrypt_file, decrypt_file, encrypt_hex, decrypt_hex, write };

std::string words(const jami_command::Failure& failure, Job job);

}  // namespace cli
