// The terminal input parser: bytes in, events out.
#include "console/terminal_input.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

using term::FocusEvent;
using term::InputEvent;
using term::KeyboardFlags;
using term::KeyEvent;
using term::MouseEvent;
using Lines = std::vector<std::string>;

// One line per event, so that a table can state what bytes mean.
std::string describe(const InputEvent& e) {
  if (const auto* m = std::get_if<MouseEvent>(&e)) {
    static const char* actions[] = {"press", "release", "motion", "other"};
    return std::string("mouse ") + actions[static_cast<int>(m->action)] + " " +
           std::to_string(m->virtual_key) + " at " + std::to_string(m->row) + "," +
           std::to_string(m->column);
  }
  if (const auto* k = std::get_if<KeyEvent>(&e)) {
    static const char* actions[] = {"press", "repeat", "release"};
    return std::string("key ") + actions[static_cast<int>(k->action)] + " " +
           std::to_string(k->virtual_key) + " mods " + std::to_string(k->modifiers) +
           (k->exact ? " exact" : "");
  }
  if (const auto* f = std::get_if<FocusEvent>(&e)) return f->in ? "focus in" : "focus out";
  return "flags " + std::to_string(std::get<KeyboardFlags>(e).flags);
}

Lines describe(const std::vector<InputEvent>& events) {
  Lines lines;
  for (const auto& e : events) lines.push_back(describe(e));
  return lines;
}

// The events of `bytes` fed at once, with no more input waiting.
Lines parse(std::string_view bytes) {
  term::InputParser parser;
  std::vector<InputEvent> events;
  parser.feed(bytes, events);
  parser.flush(events);
  return describe(events);
}

TEST(TerminalInput, SequencesAndWhatTheyMean) {
  const struct {
    const char* bytes;
    Lines events;
  } cases[] = {
      // SGR mouse reports: column first, then row; 'M' press, 'm' release.
      {"\x1b[<0;10;5M", {"mouse press 1 at 5,10"}},
      {"\x1b[<0;10;5m", {"mouse release 1 at 5,10"}},
      {"\x1b[<2;1;1M\x1b[<1;3;4m", {"mouse press 2 at 1,1", "mouse release 4 at 4,3"}},
      {"\x1b[<35;80;24M", {"mouse motion 0 at 24,80"}},
      {"\x1b[<32;7;2M", {"mouse motion 1 at 2,7"}},  // dragging with the left button
      {"\x1b[<64;7;2M\x1b[<65;7;2M", {"mouse other 0 at 2,7", "mouse other 0 at 2,7"}},
      {"\x1b[<130;7;2M\x1b[<162;7;2M", {"mouse other 0 at 2,7", "mouse other 0 at 2,7"}},
      {"\x1b[<128;7;2M", {"mouse press 5 at 2,7"}},
      {"\x1b[<16;7;2M", {"mouse press 1 at 2,7"}},   // with Ctrl
      {"\x1b[<0;0;5M\x1b[<0;5M\x1b[<0;1;2;3M", {}},  // no cell 0, wrong field counts
      {"\x1b[<0;99999999999;5M", {"mouse press 1 at 5,999999999"}},  // numbers saturate
      // Focus, and the kitty protocol's answer.
      {"\x1b[I\x1b[O", {"focus in", "focus out"}},
      {"\x1b[?11u", {"flags 11"}},
      // Legacy keys.
      {"q", {"key press 81 mods 0"}},
      {"Q", {"key press 81 mods 1"}},
      {"\r\t\x7f 5",
       {"key press 13 mods 0", "key press 9 mods 0", "key press 8 mods 0", "key press 32 mods 0",
        "key press 53 mods 0"}},
      {"\x03", {"key press 67 mods 4"}},
      {"!;", {"key press 49 mods 1", "key press 186 mods 0"}},
      {"\x1b"
       "a",
       {"key press 65 mods 2"}},
      {"\x1b[A\x1b[1;5D\x1bOP\x1b[15~",
       {"key press 38 mods 0", "key press 37 mods 4", "key press 112 mods 0",
        "key press 116 mods 0"}},
      {"\x1b\x1b[B", {"key press 27 mods 0", "key press 40 mods 0"}},
      {"\x1b", {"key press 27 mods 0"}},
      // Kitty keys with event types: exact presses, repeats and releases.
      {"\x1b[113u\x1b[113;1:2u\x1b[113;1:3u",
       {"key press 81 mods 0 exact", "key repeat 81 mods 0 exact", "key release 81 mods 0 exact"}},
      {"\x1b[99;5u", {"key press 67 mods 4 exact"}},
      {"\x1b[57441u\x1b[57448;5:3u",
       {"key press 160 mods 0 exact", "key release 163 mods 4 exact"}},
      {"\x1b[1;1:3A", {"key release 38 mods 0 exact"}},
      // Text beyond ASCII has no key; malformed bytes and unknown sequences are dropped.
      {"\xe6\x96\x87q", {"key press 81 mods 0"}},
      {"\xff\xc3q", {"key press 81 mods 0"}},
      {"\x1b[12;40R\x1b[?1;2c\x1b[200~", {}},
      {"\x1b[M !!q", {"key press 81 mods 0"}},  // an X10 mouse report is no keys
      {"\x1b[1\x01q", {"key press 65 mods 4", "key press 81 mods 0"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(parse(c.bytes), c.events) << testing::PrintToString(std::string(c.bytes));
}

// Where the key maps have gaps and ranges: every key a sequence can name once.
TEST(TerminalInput, KeyMaps) {
  const struct {
    const char* bytes;
    int virtual_key;  // 0: no key
  } cases[] = {
      {"\x1b[1~", 0x24},     {"\x1b[7~", 0x24},     {"\x1b[2~", 0x2D},     {"\x1b[3~", 0x2E},
      {"\x1b[4~", 0x23},     {"\x1b[8~", 0x23},     {"\x1b[5~", 0x21},     {"\x1b[6~", 0x22},
      {"\x1b[11~", 0x70},    {"\x1b[15~", 0x74},    {"\x1b[16~", 0},       {"\x1b[17~", 0x75},
      {"\x1b[21~", 0x79},    {"\x1b[22~", 0},       {"\x1b[23~", 0x7A},    {"\x1b[24~", 0x7B},
      {"\x1b[25~", 0},       {"\x1b[B", 0x28},      {"\x1b[C", 0x27},      {"\x1b[E", 0x0C},
      {"\x1b[F", 0x23},      {"\x1b[H", 0x24},      {"\x1bOS", 0x73},      {"\x1b[G", 0},
      {"\x1b[13u", 0x0D},    {"\x1b[27u", 0x1B},    {"\x1b[57358u", 0x14}, {"\x1b[57363u", 0x5D},
      {"\x1b[57399u", 0x60}, {"\x1b[57408u", 0x69}, {"\x1b[57409u", 0},    {"\x1b[57450u", 0x5C},
      {"\x1b[39u", 0xDE},    {"\x1b[20013u", 0},    {"\x1d", 0xDD},        {"\x1f", 0xBF},
      {"\x1c", 0xDC},        {"~", 0xC0},           {"\x1b\x7f", 0x08},    {"\x1a", 'Z'},
  };
  for (const auto& c : cases) {
    const Lines events = parse(c.bytes);
    const std::string key = std::string("press ") + std::to_string(c.virtual_key) + " mods";
    if (c.virtual_key == 0)
      EXPECT_EQ(events, Lines{}) << testing::PrintToString(std::string(c.bytes));
    else
      EXPECT_TRUE(events.size() == 1 && events[0].find(key) != std::string::npos)
          << testing::PrintToString(std::string(c.bytes)) << " gave "
          << testing::PrintToString(events);
  }
}

TEST(TerminalInput, SplitSequencesWaitForTheirRest) {
  const std::string bytes = "\x1b[<0;10;5Mq\x1b[113;1:3u\xe6\x96\x87\x1b[I";
  const Lines whole = parse(bytes);
  for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
    term::InputParser parser;
    std::vector<InputEvent> events;
    parser.feed(bytes.substr(0, cut), events);
    parser.feed(bytes.substr(cut), events);
    EXPECT_EQ(describe(events), whole) << cut;
    EXPECT_EQ(parser.pending(), 0u) << cut;
  }
  // Only a lone ESC becomes a key when no more input waits; a partial sequence stays.
  term::InputParser parser;
  std::vector<InputEvent> events;
  parser.feed("\x1b[<0;1", events);
  parser.flush(events);
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(parser.pending(), 6u);
}

TEST(TerminalInput, RunawaySequenceIsDropped) {
  std::string bytes = "\x1b[" + std::string(200, '1') + "q";
  term::InputParser parser;
  std::vector<InputEvent> events;
  for (char c : bytes) parser.feed(std::string_view(&c, 1), events);
  EXPECT_LE(parser.pending(), term::InputParser::max_sequence);
  EXPECT_EQ(describe(events).back(), "key press 81 mods 0");
}

}  // namespace
