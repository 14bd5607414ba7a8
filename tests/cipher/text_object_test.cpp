// The text object: one held text, encrypted to and decrypted from hex text.
#include <gtest/gtest.h>

#include "cipher/cipher_texts.h"
#include "cipher/jami.h"
#include "tests/cipher/helpers.h"

namespace {

// Exercises an object that holds one text. jiami and jiemi return the encrypted or decrypted form
// and leave the held text alone, while the _zj forms put the result in its place. pdjiemi asks
// beforehand whether a text would open, which matters because jiemi ends the process on one that
// does not.
TEST(TextObject, EncryptsItsTextOrAnArgument) {
  jami abc("abc");
  const std::string hex = abc.jiami();
  // Two digits for each of 9 bytes: the tag, 3 of text and 5 more.
  EXPECT_EQ(hex.size(), 18u);
  EXPECT_EQ(hex.substr(0, 2), "05");
  EXPECT_EQ(hex, jami::encryptToHex("abc"));
  EXPECT_EQ(abc.text(), "abc");
  EXPECT_EQ(abc.jiami(), hex);
  // An argument is used instead of the held text.
  EXPECT_EQ(jami("something else").jiami("abc"), hex);
  EXPECT_EQ(abc.jiemi(hex), "abc");
  EXPECT_EQ(abc.jiemi(lower(hex)), "abc");
  EXPECT_TRUE(abc.pdjiemi(hex));
  EXPECT_TRUE(abc.pdjiemi(lower(hex)));
  EXPECT_FALSE(abc.pdjiemi());  // "abc" is no hex text
  EXPECT_EQ(abc.text(), "abc");
  EXPECT_EQ(jami().jiami(), "05");
}

TEST(TextObject, InPlaceRoundTrips) {
  for (const std::string& t :
       {std::string("x"), std::string("hello"), std::string("\x00\x01\x00", 3),
        std::string(3000, '\0'), std::string("\xC4\xE3\xBA\xC3")}) {
    jami o(t);
    o.jiami_zj();
    EXPECT_EQ(o.text(), jami::encryptToHex(t));
    EXPECT_TRUE(o.pdjiemi());
    EXPECT_EQ(o.jiemi(), t);
    o.jiemi_zj();
    EXPECT_EQ(o.text(), t);
  }
}

TEST(TextObject, ChecksRefuse) {
  std::string changed = jami::encryptToHex("hello");
  // Swapping in another valid digit damages byte 3 of the envelope, so the refusal can't come from
  // a character that is no hex digit.
  changed[6] = changed[6] == '0' ? '1' : '0';
  const jami holder("whatever is held");
  // "ABC" has an odd number of digits, and "05" is refused here although it is what encrypting an
  // empty text gives.
  for (const std::string bad : {"", "ABC", "0123456789ABCDEF", "05", changed.c_str()}) {
    EXPECT_FALSE(holder.pdjiemi(bad)) << bad;
  }
  EXPECT_EQ(holder.text(), "whatever is held");
}

TEST(TextObjectDeathTest, DecryptingWhatDoesNotOpenEndsTheProcess) {
  const std::string message(jami_text::not_a_cipher_text);
  EXPECT_EXIT(jami("hello").jiemi(), ::testing::ExitedWithCode(1), message);
  EXPECT_EXIT(jami("hello").jiemi(std::string("0123456789ABCDEF")), ::testing::ExitedWithCode(1),
              message);
  EXPECT_EXIT(
      {
        jami empty;
        empty.jiami_zj();  // holds 05 now: the envelope of nothing
        empty.jiemi_zj();
      },
      ::testing::ExitedWithCode(1), message);
  EXPECT_EXIT(
      {
        jami twice("plain");
        twice.jiami_zj();
        twice.jiemi_zj();
        twice.jiemi_zj();  // "plain" is no hex text
      },
      ::testing::ExitedWithCode(1), message);
}

}  // namespace
