#include "wording.h"

#include "base/message.h"
#include "jami_texts.h"

namespace cli {

using jami_command::Failed;

std::string words(const jami_command::Failure& f, Job job) {
  const bool encrypting = job == Job::encrypt_file || job == Job::encrypt_hex;
  const bool hex = job == Job::encrypt_hex || job == Job::decrypt_hex;
  const std::string reason = f.error ? describe(f.error) : f.reason;
  switch (f.what) {
    case Failed::none:
      return {};
    case Failed::open_input:
      return message(cli_text::cannot_open_input, {f.path, reason});
    case Failed::read_input:
      return message(cli_text::cannot_read_input, {f.path, reason});
    case Failed::empty_input:
      return std::string(hex ? cli_text::stdin_empty : cli_text::input_empty);
    case Failed::not_an_envelope:
      return std::string(hex ? cli_text::not_a_cipher_text : cli_text::tampered);
    case Failed::open_output:
      return message(cli_text::cannot_open_output, {f.path, reason});
    case Failed::write_output:
      return message(cli_text::cannot_write_output, {f.path, reason});
    case Failed::no_scratch:
      return message(cli_text::cannot_make_scratch, {f.path, reason});
    case Failed::working:
      break;
  }
  return message(encrypting ? cli_text::encrypt_error : cli_text::decrypt_error, {reason});
}

}  // namespace cli
