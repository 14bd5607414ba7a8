/*
 * Goes through the message once, left to right, copying the text before each opening brace and
 * then either putting in a value or keeping the brace.
 */
#include "cipher/fill.h"

namespace jami_detail {

std::string fill(std::string_view message, std::initializer_list<Value> values) {
  std::string out;
  out.reserve(message.size() + 64);
  while (!message.empty()) {
    const std::size_t open = message.find('{');
    out.append(message.substr(0, open));
    if (open == std::string_view::npos) break;
    message.remove_prefix(open);
    const Value* found = nullptr;
    for (const Value& v : values)
      if (message.size() >= v.name.size() + 2 && message.substr(1, v.name.size()) == v.name &&
          message[v.name.size() + 1] == '}')
        found = &v;
    if (found != nullptr) {
      out.append(found->text);
      message.remove_prefix(found->name.size() + 2);
    } else {
      out.push_back('{');
      // Only the brace is used up, so in "{{path}" the second one is still tried as a name.
      message.remove_prefix(1);
    }
  }
  return out;
}

}  // namespace jami_detail
