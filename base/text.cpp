/*
 * Chooses between Chinese and English: the first non-empty one of LC_ALL, LC_MESSAGES and LANG is
 * the locale, and LANGUAGE may then override it.
 */
#include "base/internal/text.h"

#include <cstdlib>

namespace language {

namespace {

bool given(const char* v) { return v != nullptr && *v != '\0'; }

// The C locale's names, with or without a codeset ("C.UTF-8", "POSIX").
bool neutral(std::string_view name) {
  const std::string_view base = name.substr(0, name.find('.'));
  return base == "C" || base == "POSIX";
}

bool chinese(std::string_view name) { return name.substr(0, 2) == "zh"; }

}  // namespace

Language from_environment(const char* lc_all, const char* lc_messages, const char* lang,
                          const char* language) {
  const char* locale = given(lc_all) ? lc_all : given(lc_messages) ? lc_messages : lang;
  // Returns before LANGUAGE is read: LANG=C with LANGUAGE=en still gives Chinese.
  if (!given(locale) || neutral(locale)) return Language::chinese;
  if (given(language)) {
    std::string_view list = language;
    while (!list.empty()) {
      const auto colon = list.find(':');
      const std::string_view entry = list.substr(0, colon);
      // npos + 1 wraps to 0, so without the test a final skipped entry such as "C" would be read
      // again forever.
      list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
      if (entry.empty() || neutral(entry)) continue;
      // The first entry not skipped decides alone: "fr:zh" gives English.
      return chinese(entry) ? Language::chinese : Language::english;
    }
  }
  return chinese(locale) ? Language::chinese : Language::english;
}

Language current() {
  // Evaluated on the first call only; later changes to the environment have no effect.
  static const Language chosen = from_environment(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"),
                                                  std::getenv("LANG"), std::getenv("LANGUAGE"));
  return chosen;
}

}  // namespace language
