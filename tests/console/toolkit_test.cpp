// Palettes, key state, geometry and clickable labels against the fake platform layer.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "console/console.h"
#include "tests/support/fake_platform.h"

namespace {

using Calls = std::vector<std::string>;

// Drives the toolkit's public calls against a fake platform whose state holds the client area,
// font, pointer, keys and input mode, and which records console calls as text. A test sets that
// state, calls the toolkit, then compares the answers and the recorded calls, whose order matters.
// SetUp resets the state for each test, and loops over cases reset or clear it again where earlier
// records would spoil the comparison. The helpers place the pointer in a cell, set the button and
// cut the record down to the part under test.
class Console : public ::testing::Test {
 protected:
  void SetUp() override { fake::reset(); }
  fake::State& fs() { return fake::state(); }
  // A client area `columns` cells wide (8 pixels each): the centre column is columns / 2.
  void columns(int n) { fs().client = std::array<int, 4>{0, 0, n * 8, 25 * 16}; }
  // The pointer over a 1-based cell of an 8 x 16 font, with the client area at screen (100, 50).
  void pointer_at(int row, int column) {
    // The extra 3 and 5 pixels keep the pointer inside the cell, off its edges. Row 5, column 12
    // gives screen (191, 119), so client (91, 69), and 91 / 8 + 1 = 12, 69 / 16 + 1 = 5.
    fs().client_origin = {100, 50};
    fs().pointer = std::pair<int, int>{100 + (column - 1) * 8 + 3, 50 + (row - 1) * 16 + 5};
  }
  // -32768 is the 16-bit value with only its top bit set, the bit that axj and ax test.
  void left_button(bool down) { fs().keys[1] = down ? std::int16_t(-32768) : std::int16_t(0); }
  // The console calls from the first cursor move on (the hiding and quick-edit calls of a
  // label come before it and are checked once).
  Calls drawing() {
    const auto& c = fs().console;
    for (std::size_t i = 0; i < c.size(); ++i)
      if (c[i].rfind("move", 0) == 0) return Calls(c.begin() + static_cast<long>(i), c.end());
    // Without a cursor move the result is empty, so a comparison with expected calls fails instead
    // of passing by chance.
    return {};
  }
  std::string last_attribute() {
    // Searches from the end, because a label sets its attribute more than once and the one left
    // behind matters here.
    for (auto i = fs().console.rbegin(); i != fs().console.rend(); ++i)
      if (i->rfind("attr ", 0) == 0) return *i;
    return "";
  }
};

TEST_F(Console, PalettesQueryAndSettingFormsAgree) {
  const std::int32_t eight[] = {7, 7, 7, 7, 7, 15, 2, 10, 3, 11, 9, 14, 12, 7, 7, 7};
  const std::int32_t five[] = {7, 7, 7, 7, 15, 10, 11, 14, 4, 7, 7, 7, 7, 7, 7, 7};
  // The offset of 3 lets the tables start below zero: index 2 reads eight[5], which is 15, and
  // index 1 reads five[4], also 15. Indices without a colour of their own give 7.
  for (std::int32_t index = -3; index <= 12; ++index) {
    EXPECT_EQ(djde1(index), eight[index + 3]) << index;
    EXPECT_EQ(pzde1(index), five[index + 3]) << index;
    // Drops earlier records, so the comparison below also proves that each setting form makes
    // exactly one console call.
    fs().console.clear();
    djde2(index);
    pzde2(index);
    EXPECT_EQ(fs().console, (Calls{"attr " + std::to_string(eight[index + 3]),
                                   "attr " + std::to_string(five[index + 3])}))
        << index;
  }
  // Far outside the table the answer is still 7, even at the ends of the 32-bit range, where
  // shifting the index could overflow.
  EXPECT_EQ(djde1(-5), 7);
  EXPECT_EQ(djde1(INT32_MIN), 7);
  EXPECT_EQ(pzde1(INT32_MAX), 7);
}

TEST_F(Console, KeyIsDownOnlyWithItsDownBit) {
  // A test for non-zero would wrongly accept 1 and 0x7FFF. -32767 is 0x8001: the down bit counts
  // whatever the lowest bit says.
  const struct {
    std::int16_t state;
    bool down;
  } cases[] = {{0, false}, {1, false}, {-32768, true}, {-32767, true}, {0x7FFF, false}};
  for (const auto& c : cases) {
    fs().keys['Q'] = c.state;
    EXPECT_EQ(axj('Q'), c.down) << c.state;
    EXPECT_EQ(ax('Q'), c.down) << c.state;
  }
  // The code below is 2^32 + 1, so cutting it to 32 bits leaves 1, the button set here.
  fs().keys[1] = -32768;
  EXPECT_TRUE(ax(0x100000001LL));  // the system takes the low 32 bits of the code
}

TEST_F(Console, ActiveWindowSizeInCellsOf8By16) {
  // Sizes are rows first, then columns, and partial cells are dropped: 399 / 16 = 24 and 407 / 8 =
  // 50. The third rectangle does not start at the origin, so its size must come from differences:
  // 420 - 20 = 400 pixels, 50 columns.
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

TEST_F(Console, CentringPlacesAboutTheCentreColumn) {
  columns(25);  // 200 pixels: centre column 12
  // Half the length is taken from the centre: 12 - 6 / 2 = 9, which is X 8 in the zero-based call.
  ydgb_zj(3, std::string("abcdef"));
  // A number stands for the length itself. 7 / 2 is 3, so it lands in the same column as a length
  // of 6.
  ydgb_zj(3, 7);
  ydgb_zj(3, -3);  // -3 / 2 truncates to -1
  ydgb_zj_sc(4, "abcde");
  EXPECT_EQ(fs().console, (Calls{"move 8,2", "move 8,2", "move 12,2", "move 9,3", "text abcde"}));
  // The span reaches half the length to either side of the centre. For an odd length that is
  // exactly the text, 10 to 14; for an even one, 9 to 15, it ends one column past it.
  EXPECT_EQ(ydgb_zj_hl("abcdef"), Pair(9, 15));
  EXPECT_EQ(ydgb_zj_hl("abcde"), Pair(10, 14));
  EXPECT_EQ(ydgb_zj_hl(""), Pair(12, 12));

  columns(50);  // 400 pixels: centre column 25
  EXPECT_EQ(ydgb_zj_hl("x"), Pair(25, 25));
}

TEST_F(Console, UnreadableWindowCentresOnColumnZero) {
  fs().client.reset();
  fs().cursor_x = 5;
  ydgb_zj_sc(2, "abcd");  // column -2: X wraps to 0xFFFD, the console refuses, text goes on
  EXPECT_EQ(fs().console, (Calls{"move -3,1 refused", "text abcd"}));
  // The refused move leaves the cursor at 5, and the four characters carry it to 9.
  EXPECT_EQ(fs().cursor_x, 9);
  EXPECT_EQ(ydgb_zj_hl("abcd"), Pair(-2, 2));
}

TEST_F(Console, CursorMovesToOneBasedCellsCutTo16Bits) {
  // Arguments are row then column, but the recorded call has X before Y, each less one. INT64_MIN
  // less one wraps to a value whose low 16 bits are all set, hence -1 for both.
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

TEST_F(Console, PointerInPixelsOrCells) {
  fs().client_origin = {100, 50};
  // Results are row then column, counted from 1. Screen (117, 90) is client (17, 40): 40 / 16 + 1
  // = 3 and 17 / 8 + 1 = 3. Since division truncates toward zero, up to 7 pixels left of the
  // client area still count as column 1; at -8 the column becomes 0.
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

TEST_F(Console, PointerThatCannotBeToldIsNowhere) {
  fs().pointer = std::pair<int, int>{17, 40};
  // Each of these fonts has a zero measure, which the cell form would have to divide by.
  for (const auto& font : {std::pair<int, int>{0, 16}, {8, 0}, {0, 0}}) {
    fs().font = font;
    EXPECT_EQ(wz(true, true), Pair(0, 0));
    EXPECT_EQ(wz(false, false), Pair(41, 18));  // pixels need no font
  }
  fs().font.reset();
  EXPECT_EQ(wz(true, true), Pair(0, 0));
  // With the font readable again, only the pointer is missing, and even the pixel form then gives
  // (0, 0).
  fs().font = std::pair<int, int>{8, 16};
  fs().pointer.reset();
  EXPECT_EQ(wz(false, false), Pair(0, 0));
}

TEST_F(Console, TopMostOnlyForWindows) {
  void* const console = console_window();
  void* const stranger = reinterpret_cast<void*>(std::uintptr_t{77});
  EXPECT_FALSE(SetWindowTopMost(stranger, true, false));
  EXPECT_FALSE(SetWindowTopMost(nullptr, true, true));
  EXPECT_TRUE(fs().console.empty());  // SetWindowPos is not called for a non-window

  // The second argument chooses the place, -1 for topmost and -2 for not topmost. The third adds
  // 16, SWP_NOACTIVATE, to the flags 3 that keep size and position.
  EXPECT_TRUE(SetWindowTopMost(console, true, false));
  EXPECT_TRUE(SetWindowTopMost(console, false, true));
  // The answer follows the system call's result, though the call itself is made and recorded as
  // before.
  fs().window_pos_result = false;
  EXPECT_FALSE(SetWindowTopMost(console, true, true));
  EXPECT_EQ(fs().console, (Calls{"pos 1 after -1 flags 3", "pos 1 after -2 flags 19",
                                 "pos 1 after -1 flags 19"}));
}

TEST_F(Console, FixedFrameClearsOnlySizingBits) {
  // The expected style lacks 0x00070000: the sizing border and the minimize and maximize boxes.
  // Caption and system menu stay. Flags 35 are 32 + 3, where 32 is SWP_FRAMECHANGED, needed for a
  // changed style to take effect on the frame.
  fs().styles[1] = 0x14CF0000;  // WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPSIBLINGS
  ggb();
  EXPECT_EQ(fs().console,
            (Calls{"style 1 " + std::to_string(0x14C80000), "pos 1 after 0 flags 35"}));
}

TEST_F(Console, QuickEditOffKeepsEveryOtherModeBit) {
  // Only bit 0x40 is cleared: 0x01F7 becomes 0x01B7. The mode is written back even if that bit was
  // already off, as the last case shows.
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
  // The single record comes from ycgb, so ycbj wrote no mode.
  EXPECT_EQ(fs().console, Calls{"cursor 8 hidden"});
}

TEST_F(Console, LabelHighlightsUnderThePointerAndReportsTheButton) {
  // Under the pointer the attribute is a x 16, which moves the colour into the background: 15
  // gives 240 and 10 gives 160. For 0x1234F the product's low 16 bits are 0x34F0, or 13552. The
  // button is read, as "key 1", only when the label is hot.
  const struct {
    const char* what;
    int pointer_row, pointer_column;
    bool button;
    std::int32_t a;
    Calls drawn;
    bool result;
  } cases[] = {
      {"over, held",
       5,
       12,
       true,
       15,
       {"move 9,4", "attr 240", "text label", "key 1", "attr 15"},
       true},
      {"over, up",
       5,
       10,
       false,
       10,
       {"move 9,4", "attr 160", "text label", "key 1", "attr 15"},
       false},
      {"last hot column",
       5,
       14,
       true,
       10,
       {"move 9,4", "attr 160", "text label", "key 1", "attr 15"},
       true},
      {"left of from", 5, 9, true, 10, {"move 9,4", "attr 10", "text label", "attr 15"}, false},
      {"right of to", 5, 15, true, 10, {"move 9,4", "attr 10", "text label", "attr 15"}, false},
      {"other row", 6, 12, true, 10, {"move 9,4", "attr 10", "text label", "attr 15"}, false},
      {"wide attribute",
       5,
       12,
       false,
       0x1234F,  // low 16 bits of a and of a x 16
       {"move 9,4", "attr 13552", "text label", "key 1", "attr 15"},
       false},
  };
  for (const auto& c : cases) {
    fake::reset();
    pointer_at(c.pointer_row, c.pointer_column);
    left_button(c.button);
    de(3);  // whatever came before, the label leaves 15
    EXPECT_EQ(pdbj(5, 10, 10, 14, c.a, "label"), c.result) << c.what;
    EXPECT_EQ(drawing(), c.drawn) << c.what;
    // Entry 0 is the attribute set by de(3), so the label's own calls start at 1.
    EXPECT_EQ(fs().console[1], "cursor 8 hidden") << c.what;
    EXPECT_EQ(fs().console[2], "mode 0x01B7") << c.what;
    EXPECT_EQ(fs().cursor_x, 14) << c.what;  // after the label's last character
  }
}

TEST_F(Console, PressAndReleaseBetweenCallsIsNeverSeen) {
  pointer_at(5, 11);
  // The fake keeps just the key's present state, so the second call overwrites the first and the
  // label finds the button up.
  left_button(true);
  left_button(false);
  EXPECT_FALSE(pdbj(5, 10, 10, 14, 15, "label"));
}

TEST_F(Console, NoPointerCellMeansNothingIsHot) {
  // A label in row 0 whose range holds column 0 must not answer for an unknown pointer.
  left_button(true);
  for (int variant = 0; variant < 2; ++variant) {
    fake::reset();
    // Set again after the reset, so that the false answer comes from the unknown pointer and not
    // from a released button.
    left_button(true);
    fs().pointer = std::pair<int, int>{0, 0};
    if (variant == 0) fs().font = std::pair<int, int>{0, 0};
    if (variant == 1) fs().pointer.reset();
    EXPECT_FALSE(pdbj(0, 1, -5, 5, 15, "x")) << variant;
    EXPECT_EQ(last_attribute(), "attr 15");
    // The button is not even read, which shows that the label was not taken as hot.
    for (const auto& call : fs().console) EXPECT_NE(call, "key 1") << variant;
  }
}

TEST_F(Console, CentredLabelColumnsAndHotRange) {
  // With 25 columns the centre is 12. "abcd" starts at 12 - 2 = 10 and is hot to 12 + 2 = 14,
  // although its last character is in column 13; "abc" runs from 11 to 13, exactly its text.
  const struct {
    const char* text;
    int pointer_column;
    const char* move;
    bool hot;
  } cases[] = {
      {"abcd", 10, "move 9,2", true},  {"abcd", 14, "move 9,2", true},  // one past its end
      {"abcd", 9, "move 9,2", false},  {"abcd", 15, "move 9,2", false},
      {"abc", 11, "move 10,2", true},  {"abc", 13, "move 10,2", true},
      {"abc", 14, "move 10,2", false}, {"abc", 10, "move 10,2", false},
  };
  for (const auto& c : cases) {
    fake::reset();
    columns(25);
    pointer_at(3, c.pointer_column);
    left_button(true);
    EXPECT_EQ(pddj_zj(3, 15, c.text), c.hot) << c.text << " " << c.pointer_column;
    EXPECT_EQ(drawing().front(), c.move) << c.text;
  }
}

TEST_F(Console, BracketedLabelsWriteFrameThenLabel) {
  // In the centred cases the label starts at 12 - 1 = 11, and the 3-byte prefix and "[" before it
  // put the frame at 7, X 6. "]" follows the label, at 11 + 2 = 13 or 11 + 3 = 14, so the even
  // label's hot range includes its bracket. Uncentred, the label starts at 3 + 1 + 1 = 5 and is
  // hot only over its four characters, 5 to 8.
  const struct {
    const char* what;
    bool centred;
    std::int32_t row, column;
    const char *label, *prefix;
    Calls drawn;
    int first_hot, last_hot;
  } cases[] = {
      {"centred, 2-byte label",
       true,
       3,
       0,
       "ab",
       "pre",
       {"move 6,2", "text pre", "text [", "move 12,2", "text ]", "text suf", "cursor 8 hidden",
        "mode 0x01B7", "move 10,2", "attr 15", "text ab", "attr 15"},
       11,
       13},
      {"centred, 3-byte label",
       true,
       3,
       0,
       "abc",
       "pre",
       {"move 6,2", "text pre", "text [", "move 13,2", "text ]", "text suf", "cursor 8 hidden",
        "mode 0x01B7", "move 10,2", "attr 15", "text abc", "attr 15"},
       11,
       13},
      {"from column 3",
       false,
       5,
       3,
       "abcd",
       "p",
       {"move 2,4", "text p", "text [", "move 8,4", "text ]", "text suf", "cursor 8 hidden",
        "mode 0x01B7", "move 4,4", "attr 15", "text abcd", "attr 15"},
       5,
       8},
  };
  for (const auto& c : cases) {
    // Sweeping past both ends of the hot range catches an edge that is off by one.
    for (int column = 1; column <= 20; ++column) {
      fake::reset();
      columns(25);
      pointer_at(c.row, column);
      left_button(true);
      de(7);
      const bool pressed = c.centred ? pddj_zj_kh(c.row, 15, c.label, c.prefix, "suf")
                                     : pddj_kh(c.row, c.column, 15, c.label, c.prefix, "suf");
      EXPECT_EQ(pressed, column >= c.first_hot && column <= c.last_hot) << c.what << column;
      // Column 1 is outside the hot range in all three cases, so the expected drawing has the
      // plain attribute and no button read.
      if (column == 1) {
        Calls drawn = drawing();
        EXPECT_EQ(drawn, c.drawn) << c.what;
        EXPECT_EQ(fs().console[0], "attr 7") << c.what;  // the frame keeps the caller's colour
      }
    }
  }
}

// With no characters the label and "]" share column 3 + 1 + 1 = 5, and the hot range would run
// from 5 to 4, which holds no column.
TEST_F(Console, EmptyBracketedLabelIsNeverHot) {
  for (int column = 1; column <= 10; ++column) {
    fake::reset();
    pointer_at(5, column);
    left_button(true);
    EXPECT_FALSE(pddj_kh(5, 3, 15, "", "p", "")) << column;
    EXPECT_EQ(drawing(),
              (Calls{"move 2,4", "text p", "text [", "move 4,4", "text ]", "text ",
                     "cursor 8 hidden", "mode 0x01B7", "move 4,4", "attr 15", "text ", "attr 15"}));
  }
}

TEST_F(Console, LongCentredLabelIsDrawnWhereTheCursorStands) {
  columns(10);  // centre column 5, a 12-byte label starts at column -1
  fs().cursor_x = 3;
  // The pointer is in row 2 and the label in row 1, so it is drawn in its plain attribute whatever
  // its columns are.
  pointer_at(2, 1);
  EXPECT_FALSE(pddj_zj(1, 15, "abcdefghijkl"));
  EXPECT_EQ(drawing(), (Calls{"move -2,0 refused", "attr 15", "text abcdefghijkl", "attr 15"}));
}

TEST_F(Console, ColumnSumsWrapIn32Bits) {
  pointer_at(1, 1);
  EXPECT_FALSE(pddj_kh(1, INT32_MAX, 15, "ab", "", ""));
  // "[" at INT32_MAX; "]" at INT32_MAX + 3 wraps to INT32_MIN + 2, X keeps 16 bits.
  EXPECT_EQ(drawing().at(0), "move -2,0 refused");
  // Entries 1 and 2 are the empty prefix and "[", so entry 3 is the move to "]". INT32_MIN + 2
  // less one has low 16 bits of 1, which the console accepts.
  EXPECT_EQ(drawing().at(3), "move 1,0");
}

}  // namespace
