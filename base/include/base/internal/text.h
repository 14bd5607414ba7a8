// Inside the project: a text the user reads, in the programs' two languages: Chinese, the default,
// and English, for a user whose locale names another language. A Text reads as the language chosen
// once for the process from its environment, wherever a C string or a string_view is wanted.
#pragma once

#include <string_view>

namespace language {

enum class Language { chinese, english };

// The language asked for, as command-line tools read it (whether or not the locale is installed
// on the machine): the first of `lc_all`, `lc_messages`, `lang` that is set and not empty names
// the locale; one of another language than Chinese chooses English, and so does a `language`
// list (GNU's LANGUAGE, "en:zh_CN") that names such a language before Chinese, unless the locale
// is C or POSIX (as GNU tools, which then ignore the list). Unset, C, POSIX, C.UTF-8 and zh_*:
// Chinese. Null pointers stand for unset variables.
Language from_environment(const char* lc_all, const char* lc_messages, const char* lang,
                          const char* language);
// This process's: from its environment, read once.
Language current();

}  // namespace language

struct Text {
  const char* zh;
  const char* en;
  const char* get() const { return language::current() == language::Language::english ? en : zh; }
  operator const char*() const { return get(); }
  operator std::string_view() const { return get(); }
};
