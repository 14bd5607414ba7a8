// Keys and buttons held, and the pointer, from a terminal's input events.
#include "console/input_state.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "console/virtual_keys.h"

namespace {

using term::FocusEvent;
using term::KeyboardFlags;
using term::KeyEvent;
using term::MouseEvent;

// Feeds events to an InputState and asks what is held at a given time, where the pointer is and
// which presses are still unseen. Held state and unseen presses are kept apart: down() may be
// asked again and again, while take_press() uses a press up. How long a key counts as held depends
// on whether the terminal reports releases. Times are passed in by the caller, so no test has to
// wait.
TEST(InputState, ButtonsFollowPressAndRelease) {
  term::InputState s;
  // There is no position to give until a mouse event brings one.
  EXPECT_FALSE(s.pointer());
  s.apply(MouseEvent{MouseEvent::Action::motion, 0, 3, 9}, 0);
  EXPECT_EQ(s.pointer(), (std::pair<int, int>{3, 9}));
  EXPECT_FALSE(s.down(vk::lbutton, 0));
  s.apply(MouseEvent{MouseEvent::Action::press, vk::lbutton, 3, 9}, 0);
  EXPECT_TRUE(s.down(vk::lbutton, 100000));  // a button stays down until released
  EXPECT_FALSE(s.down(vk::rbutton, 0));
  // Its button field is 0, yet the held button stays down: unlike motion, this action updates the
  // pointer alone.
  s.apply(MouseEvent{MouseEvent::Action::other, 0, 4, 9}, 0);  // the wheel
  EXPECT_TRUE(s.down(vk::lbutton, 0));
  EXPECT_EQ(s.pointer(), (std::pair<int, int>{4, 9}));
  s.apply(MouseEvent{MouseEvent::Action::release, vk::lbutton, 4, 9}, 0);
  EXPECT_FALSE(s.down(vk::lbutton, 0));
  // A lost release is mended by the next motion without buttons.
  s.apply(MouseEvent{MouseEvent::Action::press, vk::rbutton, 4, 9}, 0);
  // Motion reports the button held during it, so 0 means that none is.
  s.apply(MouseEvent{MouseEvent::Action::motion, 0, 4, 10}, 0);
  EXPECT_FALSE(s.down(vk::rbutton, 0));
}

TEST(InputState, LegacyKeysAreHeldForAShortWindow) {
  term::InputState s;
  // Such a terminal sends no release, so a press has to run out by itself after this many
  // milliseconds.
  const auto hold = term::InputState::legacy_hold_ms;
  s.apply(KeyEvent{KeyEvent::Action::press, 'Q', term::mod_shift, false}, 1000);
  EXPECT_TRUE(s.down('Q', 1000));
  // The window is open at its end: the key is down at hold - 1 and up at hold.
  EXPECT_TRUE(s.down('Q', 1000 + hold - 1));
  // Shift sends nothing of its own here; it is known only from the modifier that came with Q.
  EXPECT_TRUE(s.down(vk::shift, 1000));
  EXPECT_FALSE(s.down('Q', 1000 + hold));
  // A repeat starts the window anew. Counted from hold - 10, it must still cover hold + 100, so
  // this check needs a window longer than 110 ms.
  s.apply(KeyEvent{KeyEvent::Action::press, 'Q', 0, false}, 1000 + hold - 10);  // a repeat
  EXPECT_TRUE(s.down('Q', 1000 + hold + 100));
  EXPECT_FALSE(s.down('W', 1000));
  EXPECT_FALSE(s.down(0, 1000));
  // Codes that stand for no key, such as 0 and 300, must answer false and not reach outside the
  // table of keys.
  EXPECT_FALSE(s.down(300, 1000));
}

TEST(InputState, ExactKeysAreHeldUntilReleasedOrFocusIsLost) {
  term::InputState s;
  // The last field marks the key as exact: its release will be reported, so no time limit applies.
  // The left key also holds the generic Shift down.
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
  // Releases that happen while another window has the focus may never arrive, so keys and buttons
  // are let go now.
  s.apply(FocusEvent{false}, 10000);
  EXPECT_FALSE(s.down(vk::up, 10000));
  EXPECT_FALSE(s.down(vk::lbutton, 10000));
}

TEST(InputState, PressesCountOnceWhenAskedFor) {
  using Action = MouseEvent::Action;
  using Key = KeyEvent::Action;
  // The rows keep two questions apart. A press and release in one read leave nothing held, yet the
  // click must still be seen once. Motion or a repeat shows that something is held but is no new
  // press. Losing the focus drops unseen presses too, so an old click does not act later.
  const struct {
    const char* what;
    // Applied in order before the first question, as when a program looks only now and then.
    std::vector<term::InputEvent> events;  // all in one read
    int asked;
    bool down, first_take, second_take;
  } cases[] = {
      {"a press and its release in one read",
       {MouseEvent{Action::press, vk::lbutton, 3, 9},
        MouseEvent{Action::release, vk::lbutton, 3, 9}},
       vk::lbutton,
       false,
       true,
       false},
      {"a held button",
       {MouseEvent{Action::press, vk::lbutton, 3, 9}},
       vk::lbutton,
       true,
       true,
       false},
      {"motion with a held button is no new press",
       {MouseEvent{Action::motion, vk::lbutton, 3, 9}},
       vk::lbutton,
       true,
       false,
       false},
      {"a release alone",
       {MouseEvent{Action::release, vk::rbutton, 3, 9}},
       vk::rbutton,
       false,
       false,
       false},
      {"another button",
       {MouseEvent{Action::press, vk::rbutton, 3, 9}},
       vk::lbutton,
       false,
       false,
       false},
      {"an exact key pressed and released",
       {KeyEvent{Key::press, 'Q', 0, true}, KeyEvent{Key::release, 'Q', 0, true}},
       'Q',
       false,
       true,
       false},
      {"an exact key's repeat is no new press",
       {KeyEvent{Key::repeat, 'Q', 0, true}},
       'Q',
       true,
       false,
       false},
      {"a legacy key", {KeyEvent{Key::press, 'Q', 0, false}}, 'Q', true, true, false},
      {"shift, through its left key",
       {KeyEvent{Key::press, vk::lshift, 0, true}, KeyEvent{Key::release, vk::lshift, 0, true}},
       vk::shift,
       false,
       true,
       false},
      {"shift, from a legacy key typed with it",
       {KeyEvent{Key::press, 'Q', term::mod_shift, false}},
       vk::shift,
       true,
       true,
       false},
      {"focus lost before anyone looked",
       {MouseEvent{Action::press, vk::lbutton, 3, 9},
        MouseEvent{Action::release, vk::lbutton, 3, 9}, FocusEvent{false}},
       vk::lbutton,
       false,
       false,
       false},
      {"no key", {MouseEvent{Action::press, vk::lbutton, 3, 9}}, 0, false, false, false},
  };
  for (const auto& c : cases) {
    // A new state for each row, so that no press left unseen passes into the next.
    term::InputState s;
    for (const auto& e : c.events) s.apply(e, 0);
    EXPECT_EQ(s.down(c.asked, 0), c.down) << c.what;
    EXPECT_EQ(s.take_press(c.asked), c.first_take) << c.what;
    // The first take has used the press up, so this one is false in every row, even while the key
    // is held.
    EXPECT_EQ(s.take_press(c.asked), c.second_take) << c.what;
    EXPECT_EQ(s.down(c.asked, 0), c.down) << c.what;  // asking changes no held state
  }
}

TEST(InputState, ShiftTakesItsSidesPresses) {
  // Asking for the generic key forgets the presses of both its keys, so that a press is never
  // seen twice, once as Shift and once as left Shift.
  term::InputState s;
  // Both sides are pressed and neither is released, so the two false answers below come from the
  // take and not from a release.
  s.apply(KeyEvent{KeyEvent::Action::press, vk::lshift, 0, true}, 0);
  s.apply(KeyEvent{KeyEvent::Action::press, vk::rshift, 0, true}, 0);
  EXPECT_TRUE(s.take_press(vk::shift));
  EXPECT_FALSE(s.take_press(vk::lshift));
  EXPECT_FALSE(s.take_press(vk::rshift));
}

}  // namespace
