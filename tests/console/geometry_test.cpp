// Windows, pointer, cursor moves and centring against the fake platform layer.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "console/console.h"
#include "tests/console/fake_console.h"

namespace {

using fake::Calls;

// Checks the arithmetic between pixels, cells and cursor positions, and the window and mode calls
// made from it. Tests set the fake's client area, pointer, font or modes, then read a returned
// Pair or the log of console calls. Pairs for sizes and positions give the row first, whereas the
// log writes a move as X,Y counted from 0.
class Geometry : public fake::ConsoleTest {};

TEST_F(Geometry, ActiveWindowSizeInCellsOf8By16) {
  const struct {
    std::array<int, 4> rect;
    Pair size;
  } cases[] = {
      {{0, 0, 407, 399}, {24, 50}},
      {{0, 0, 400, 400}, {25, 50}},
      {{20, 10, 420, 410}, {25, 50}},
      {{0, 0, 7, 15}, {0, 0}},
      {{0, 0, INT32_MAX, INT32_MAX}, {134217727, 268435455}},
  };
  for (const auto& c : cases) {
    fs().client = c.rect;
    EXPECT_EQ(GetActiveWindowSize(), c.size) << c.rect[2] << "x" << c.rect[3];
  }
  fs().client.reset();
  EXPECT_EQ(GetActiveWindowSize(), Pair(0, 0));
}

TEST_F(Geometry, CentringPlacesAboutTheCentreColumn) {
  columns(25);  // 200 pixels: centre column 12
  // 12 - 6 / 2 = column 9, which is X 8 in the log. A length of 7 lands there too, since 7 / 2 is
  // 3.
  ydgb_zj(3, std::string("abcdef"));
  ydgb_zj(3, 7);
  ydgb_zj(3, -3);  // -3 / 2 truncates to -1
  ydgb_zj_sc(4, "abcde");
  EXPECT_EQ(fs().console, (Calls{"move 8,2", "move 8,2", "move 12,2", "move 9,3", "text abcde"}));
  // The centre column less and plus half the length: 12 - 3 and 12 + 3.
  EXPECT_EQ(ydgb_zj_hl("abcdef"), Pair(9, 15));
  EXPECT_EQ(ydgb_zj_hl("abcde"), Pair(10, 14));
  EXPECT_EQ(ydgb_zj_hl(""), Pair(12, 12));

  columns(50);  // 400 pixels: centre column 25
  EXPECT_EQ(ydgb_zj_hl("x"), Pair(25, 25));
}

TEST_F(Geometry, UnreadableWindowCentresOnColumnZero) {
  fs().client.reset();
  fs().cursor_x = 5;
  ydgb_zj_sc(2, "abcd");  // column -2: X wraps to 0xFFFD, the console refuses, text goes on
  EXPECT_EQ(fs().console, (Calls{"move -3,1 refused", "text abcd"}));
  // The refused move left the cursor at 5, and four characters take it to 9.
  EXPECT_EQ(fs().cursor_x, 9);
  EXPECT_EQ(ydgb_zj_hl("abcd"), Pair(-2, 2));
}

TEST_F(Geometry, CursorMovesToOneBasedCellsCutTo16Bits) {
  const struct {
    std::int64_t row, column;
    const char* call;
  } cases[] = {
      {1, 1, "move 0,0"},
      {1, 0, "move -1,0 refused"},
      {0, 1, "move 0,-1 refused"},
      {25, 80, "move 79,24"},
      {25, 81, "move 80,24 refused"},
      {3, 65537, "move 0,2"},  // X 65536 keeps its low 16 bits
      {INT64_MIN, INT64_MIN, "move -1,-1 refused"},
  };
  for (const auto& c : cases) {
    fs().console.clear();
    ydgb(c.row, c.column);
    EXPECT_EQ(fs().console, Calls{c.call}) << c.row << "," << c.column;
  }
}

// Client (17, 40) lies in row 40 / 16 + 1 = 3 and column 17 / 8 + 1 = 3. Division toward zero puts
// x from -7 to -1 in column 1 as well, and -8 is the first to give column 0.
TEST_F(Geometry, PointerInPixelsOrCells) {
  fs().client_origin = {100, 50};
  const struct {
    std::pair<int, int> screen;
    bool to_client, in_cells;
    Pair expected;
  } cases[] = {
      {{0, 0}, false, false, {1, 1}},     {{117, 90}, true, true, {3, 3}},  // client (17, 40)
      {{95, 90}, true, true, {3, 1}},      // client x -5 truncates toward zero
      {{92, 90}, true, true, {3, 0}},      // client x -8
      {{117, 90}, true, false, {41, 18}},  // client pixels from 1
      {{117, 90}, false, true, {6, 15}},   // screen pixels in cells
  };
  for (const auto& c : cases) {
    fs().pointer = c.screen;
    EXPECT_EQ(wz(c.to_client, c.in_cells), c.expected)
        << c.screen.first << "," << c.screen.second << " " << c.to_client << c.in_cells;
  }
}

TEST_F(Geometry, PointerThatCannotBeToldIsNowhere) {
  fs().pointer = std::pair<int, int>{17, 40};
  // A zero width or height can't be divided by, so the cell form must answer (0, 0) instead.
  for (const auto& font : {std::pair<int, int>{0, 16}, {8, 0}, {0, 0}}) {
    fs().font = font;
    EXPECT_EQ(wz(true, true), Pair(0, 0));
    EXPECT_EQ(wz(false, false), Pair(41, 18));  // pixels need no font
  }
  fs().font.reset();
  EXPECT_EQ(wz(true, true), Pair(0, 0));
  fs().font = std::pair<int, int>{8, 16};
  fs().pointer.reset();
  EXPECT_EQ(wz(false, false), Pair(0, 0));
}

TEST_F(Geometry, TopMostOnlyForWindows) {
  void* const console = console_window();
  void* const stranger = reinterpret_cast<void*>(std::uintptr_t{77});
  EXPECT_FALSE(SetWindowTopMost(stranger, true, false));
  EXPECT_FALSE(SetWindowTopMost(nullptr, true, true));
  EXPECT_TRUE(fs().console.empty());  // SetWindowPos is not called for a non-window

  EXPECT_TRUE(SetWindowTopMost(console, true, false));
  EXPECT_TRUE(SetWindowTopMost(console, false, true));
  // From here the system call itself fails, and its answer must reach the caller.
  fs().window_pos_result = false;
  EXPECT_FALSE(SetWindowTopMost(console, true, true));
  // -1 and -2 are the topmost and not-topmost positions. Flags 3 keep size and place, and 19 adds
  // 16, which leaves the window inactive.
  EXPECT_EQ(fs().console, (Calls{"pos 1 after -1 flags 3", "pos 1 after -2 flags 19",
                                 "pos 1 after -1 flags 19"}));
}

TEST_F(Geometry, FixedFrameClearsOnlySizingBits) {
  // 0x14CF0000 less 0x00070000 is 0x14C80000: the sizing border and the minimize and maximize
  // boxes go. Flags 35 are 3 + 32, and the 32 makes the system apply the changed frame.
  fs().styles[1] = 0x14CF0000;  // WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPSIBLINGS
  ggb();
  EXPECT_EQ(fs().console,
            (Calls{"style 1 " + std::to_string(0x14C80000), "pos 1 after 0 flags 35"}));
}

TEST_F(Geometry, QuickEditOffKeepsEveryOtherModeBit) {
  // Quick edit is bit 0x40: 0x01F7 - 0x40 = 0x01B7.
  const std::pair<std::uint32_t, const char*> cases[] = {
      {0x01F7, "mode 0x01B7"},  // ENABLE_EXTENDED_FLAGS (0x80) stays
      {0x0040, "mode 0x0000"},
      {0x0007, "mode 0x0007"},  // nothing is added
  };
  for (const auto& [mode, call] : cases) {
    fs().console.clear();
    fs().mode = mode;
    ycbj();
    EXPECT_EQ(fs().console, Calls{call});
  }
  fs().console.clear();
  fs().mode.reset();  // standard input is no console: nothing to change
  ycbj();
  ycgb();
  // Only the cursor call is logged: hiding it does not depend on the input mode.
  EXPECT_EQ(fs().console, Calls{"cursor 8 hidden"});
}

}  // namespace
