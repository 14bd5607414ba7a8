// The terminal input parser and the key and button state built from its events.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/terminal.h"

namespace {

using term::FocusEvent;
using term::InputEvent;
using term::KeyboardFlags;
using term::KeyEvent;
using term::MouseEvent;
namespace vk = term::vk;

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

std::vector<std::string> parse(std::string_view bytes, bool flush = true) {
  term::InputParser parser;
  std::vector<InputEvent> events;
  parser.feed(bytes, events);
  if (flush) parser.flush(events);
  std::vector<std::string> lines;
  for (const auto& e : events) lines.push_back(describe(e));
  return lines;
}

using Lines = std::vector<std::string>;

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

TEST(TerminalInput, SplitSequencesWaitForTheirRest) {
  const std::string bytes = "\x1b[<0;10;5Mq\x1b[113;1:3u\xe6\x96\x87\x1b[I";
  const Lines whole = parse(bytes);
  for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
    term::InputParser parser;
    std::vector<InputEvent> events;
    parser.feed(bytes.substr(0, cut), events);
    parser.feed(bytes.substr(cut), events);
    Lines lines;
    for (const auto& e : events) lines.push_back(describe(e));
    EXPECT_EQ(lines, whole) << cut;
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
  Lines lines;
  for (const auto& e : events) lines.push_back(describe(e));
  EXPECT_EQ(lines.back(), "key press 81 mods 0");
}

TEST(InputState, ButtonsFollowPressAndRelease) {
  term::InputState s;
  EXPECT_FALSE(s.pointer());
  s.apply(MouseEvent{MouseEvent::Action::motion, 0, 3, 9}, 0);
  EXPECT_EQ(s.pointer(), (std::pair<int, int>{3, 9}));
  EXPECT_FALSE(s.down(vk::lbutton, 0));
  s.apply(MouseEvent{MouseEvent::Action::press, vk::lbutton, 3, 9}, 0);
  EXPECT_TRUE(s.down(vk::lbutton, 100000));  // a button stays down until released
  EXPECT_FALSE(s.down(vk::rbutton, 0));
  s.apply(MouseEvent{MouseEvent::Action::other, 0, 4, 9}, 0);  // the wheel
  EXPECT_TRUE(s.down(vk::lbutton, 0));
  EXPECT_EQ(s.pointer(), (std::pair<int, int>{4, 9}));
  s.apply(MouseEvent{MouseEvent::Action::release, vk::lbutton, 4, 9}, 0);
  EXPECT_FALSE(s.down(vk::lbutton, 0));
  // A lost release is mended by the next motion without buttons.
  s.apply(MouseEvent{MouseEvent::Action::press, vk::rbutton, 4, 9}, 0);
  s.apply(MouseEvent{MouseEvent::Action::motion, 0, 4, 10}, 0);
  EXPECT_FALSE(s.down(vk::rbutton, 0));
}

TEST(InputState, LegacyKeysAreHeldForAShortWindow) {
  term::InputState s;
  const auto hold = term::InputState::legacy_hold_ms;
  s.apply(KeyEvent{KeyEvent::Action::press, 'Q', term::mod_shift, false}, 1000);
  EXPECT_TRUE(s.down('Q', 1000));
  EXPECT_TRUE(s.down('Q', 1000 + hold - 1));
  EXPECT_TRUE(s.down(vk::shift, 1000));
  EXPECT_FALSE(s.down('Q', 1000 + hold));
  s.apply(KeyEvent{KeyEvent::Action::press, 'Q', 0, false}, 1000 + hold - 10);  // a repeat
  EXPECT_TRUE(s.down('Q', 1000 + hold + 100));
  EXPECT_FALSE(s.down('W', 1000));
  EXPECT_FALSE(s.down(0, 1000));
  EXPECT_FALSE(s.down(300, 1000));
}

TEST(InputState, ExactKeysAreHeldUntilReleasedOrFocusIsLost) {
  term::InputState s;
  s.apply(KeyEvent{KeyEvent::Action::press, vk::lshift, 0, true}, 0);
  EXPECT_TRUE(s.down(vk::shift, 10000));
  EXPECT_TRUE(s.down(vk::lshift, 10000));
  s.apply(KeyEvent{KeyEvent::Action::release, vk::lshift, 0, true}, 10000);
  EXPECT_FALSE(s.down(vk::shift, 10000));

  // Once the terminal says it reports releases, even a bare CSI A press is held.
  s.apply(KeyboardFlags{11}, 0);
  s.apply(KeyEvent{KeyEvent::Action::press, vk::up, 0, false}, 0);
  s.apply(MouseEvent{MouseEvent::Action::press, vk::lbutton, 1, 1}, 0);
  EXPECT_TRUE(s.down(vk::up, 10000));
  s.apply(FocusEvent{false}, 10000);
  EXPECT_FALSE(s.down(vk::up, 10000));
  EXPECT_FALSE(s.down(vk::lbutton, 10000));
}

TEST(Terminal, DisplayWidthCountsColumns) {
  const std::pair<const char*, std::size_t> cases[] = {
      {"", 0},
      {"abc", 3},
      {"\xe6\x96\x87\xe4\xbb\xb6", 4},  // 文件: two wide characters, as their four GBK bytes
      {"e\xcc\x81", 1},                 // e and a combining acute accent
      {"\xf0\x9f\x98\x80", 2},          // an emoji
      {"\xc3\xa9", 1},                  // é
      {"\xff\xfe", 2},                  // malformed bytes: one column each
      {"\xe0\x80\x80", 3},              // an overlong form is malformed
      {"a\tb", 2},                      // controls take no column
  };
  for (const auto& [text, width] : cases)
    EXPECT_EQ(term::display_width(text), width) << testing::PrintToString(std::string(text));
  EXPECT_EQ(term::move_cursor(3, 9), "\x1b[3;9H");
}

}  // namespace
