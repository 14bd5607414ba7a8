// The language a process's texts are in, from the variables command-line tools read: Chinese
// unless the locale asked for names another language (installed on the machine or not).
#include "base/internal/text.h"

#include <gtest/gtest.h>

namespace {

using language::Language;

TEST(Language, ChosenAsCommandLineToolsReadTheLocale) {
  constexpr Language zh = Language::chinese, en = Language::english;
  const struct {
    const char *lc_all, *lc_messages, *lang, *language;
    Language wanted;
  } cases[] = {
      {nullptr, nullptr, nullptr, nullptr, zh},  // unset: the C locale
      {nullptr, nullptr, "C", nullptr, zh},
      {nullptr, nullptr, "POSIX", nullptr, zh},
      {"C.UTF-8", nullptr, nullptr, nullptr, zh},
      {nullptr, nullptr, "zh_CN.UTF-8", nullptr, zh},
      {nullptr, nullptr, "zh_TW", nullptr, zh},
      {nullptr, nullptr, "en_US.UTF-8", nullptr, en},
      {nullptr, nullptr, "en", nullptr, en},
      {nullptr, nullptr, "de_DE.UTF-8", nullptr, en},  // English is the nearer second language
      {nullptr, nullptr, "fr", nullptr, en},
      // The first set and not empty: LC_ALL, then LC_MESSAGES, then LANG.
      {"C", nullptr, "en_US.UTF-8", nullptr, zh},
      {"", nullptr, "en_US.UTF-8", nullptr, en},
      {nullptr, "en_GB.UTF-8", "zh_CN.UTF-8", nullptr, en},
      {"zh_CN.UTF-8", "en_GB.UTF-8", nullptr, nullptr, zh},
      // LANGUAGE: its first language that is not C decides, but not in the C locale.
      {nullptr, nullptr, "zh_CN.UTF-8", "en:zh_CN", en},
      {nullptr, nullptr, "en_US.UTF-8", "zh_CN:en", zh},
      {nullptr, nullptr, "en_US.UTF-8", "::zh_CN", zh},
      {nullptr, nullptr, "zh_CN.UTF-8", "C:de", en},
      {nullptr, nullptr, "C.UTF-8", "en", zh},
      {nullptr, nullptr, nullptr, "en", zh},
      {nullptr, nullptr, "zh_CN.UTF-8", "", zh},
  };
  for (const auto& c : cases) {
    const auto shown = [](const char* v) { return v == nullptr ? "(unset)" : v; };
    EXPECT_EQ(language::from_environment(c.lc_all, c.lc_messages, c.lang, c.language), c.wanted)
        << "LC_ALL=" << shown(c.lc_all) << " LC_MESSAGES=" << shown(c.lc_messages)
        << " LANG=" << shown(c.lang) << " LANGUAGE=" << shown(c.language);
  }
}

}  // namespace
