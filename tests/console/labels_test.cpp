// Clickable labels (pdbj, pddj_zj, pddj_zj_kh, pddj_kh) against the fake platform layer.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "console/console.h"
#include "tests/console/fake_console.h"

namespace {

using fake::Calls;

class Labels : public fake::ConsoleTest {};

TEST_F(Labels, HighlightUnderThePointerAndReportTheButton) {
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
       {"move 9,4", "attr 240", "text label", "key 1", "press 1", "attr 15"},
       true},
      {"over, up",
       5,
       10,
       false,
       10,
       {"move 9,4", "attr 160", "text label", "key 1", "press 1", "attr 15"},
       false},
      {"last hot column",
       5,
       14,
       true,
       10,
       {"move 9,4", "attr 160", "text label", "key 1", "press 1", "attr 15"},
       true},
      {"left of from", 5, 9, true, 10, {"move 9,4", "attr 10", "text label", "attr 15"}, false},
      {"right of to", 5, 15, true, 10, {"move 9,4", "attr 10", "text label", "attr 15"}, false},
      {"other row", 6, 12, true, 10, {"move 9,4", "attr 10", "text label", "attr 15"}, false},
      {"wide attribute",
       5,
       12,
       false,
       0x1234F,  // low 16 bits of a and of a x 16
       {"move 9,4", "attr 13552", "text label", "key 1", "press 1", "attr 15"},
       false},
  };
  for (const auto& c : cases) {
    fake::reset();
    pointer_at(c.pointer_row, c.pointer_column);
    left_button(c.button);
    de(3);  // whatever came before, the label leaves 15
    EXPECT_EQ(pdbj(5, 10, 10, 14, c.a, "label"), c.result) << c.what;
    EXPECT_EQ(drawing(), c.drawn) << c.what;
    EXPECT_EQ(fs().console[1], "cursor 8 hidden") << c.what;
    EXPECT_EQ(fs().console[2], "mode 0x01B7") << c.what;
    EXPECT_EQ(fs().cursor_x, 14) << c.what;  // after the label's last character
  }
}

TEST_F(Labels, AClickCountsOnceForTheLabelItWasMadeOn) {
  // Two labels drawn one after the other, as a program polls them: "upper" in row 5 and
  // "lower" in row 7, both over columns 10 to 14. Each step puts the pointer in a cell, holds
  // the button or not, makes a press since the last look or not, draws both labels and
  // says which answered true.
  const struct {
    const char* what;
    struct Step {
      int row, column;
      bool held, pressed_since;
      bool upper, lower;
    } steps[4];
  } cases[] = {
      {"a quick click on the lower label, after the upper one was drawn",
       {{7, 12, false, false, false, false},
        {7, 12, false, true, false, true},
        {7, 12, false, false, false, false}}},
      {"a held button counts on every look, and not again after its release",
       {{5, 11, false, false, false, false},
        {5, 11, true, true, true, false},
        {5, 11, true, false, true, false},
        {5, 11, false, false, false, false}}},
      {"a click beside the labels never counts for the label the pointer reaches",
       {{5, 20, false, false, false, false},
        {5, 20, false, true, false, false},
        {5, 12, false, false, false, false},
        {7, 12, false, false, false, false}}},
  };
  for (const auto& c : cases) {
    restore_console();  // a program starts
    fake::reset();
    int look = 0;
    for (const auto& step : c.steps) {
      if (step.row == 0) break;
      ++look;
      pointer_at(step.row, step.column);
      left_button(step.held);
      if (step.pressed_since) fs().presses.insert(1);
      EXPECT_EQ(pdbj(5, 10, 10, 14, 15, "upper"), step.upper) << c.what << ", look " << look;
      EXPECT_EQ(pdbj(7, 10, 10, 14, 15, "lower"), step.lower) << c.what << ", look " << look;
    }
  }
}

TEST_F(Labels, NoPointerCellMeansNothingIsHot) {
  // A label in row 0 whose range holds column 0 must not answer for an unknown pointer.
  left_button(true);
  for (int variant = 0; variant < 2; ++variant) {
    fake::reset();
    left_button(true);
    fs().pointer = std::pair<int, int>{0, 0};
    if (variant == 0) fs().font = std::pair<int, int>{0, 0};
    if (variant == 1) fs().pointer.reset();
    EXPECT_FALSE(pdbj(0, 1, -5, 5, 15, "x")) << variant;
    EXPECT_EQ(last_attribute(), "attr 15");
    for (const auto& call : fs().console) EXPECT_NE(call, "key 1") << variant;
  }
}

TEST_F(Labels, CentredColumnsAndHotRange) {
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

// In the drawings below the pointer has just moved to another cell: "press 1" before the
// label's move is a press made elsewhere, dropped.
TEST_F(Labels, BracketedWriteFrameThenLabel) {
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
        "mode 0x01B7", "press 1", "move 10,2", "attr 15", "text ab", "attr 15"},
       11,
       13},
      {"centred, 3-byte label",
       true,
       3,
       0,
       "abc",
       "pre",
       {"move 6,2", "text pre", "text [", "move 13,2", "text ]", "text suf", "cursor 8 hidden",
        "mode 0x01B7", "press 1", "move 10,2", "attr 15", "text abc", "attr 15"},
       11,
       13},
      {"from column 3",
       false,
       5,
       3,
       "abcd",
       "p",
       {"move 2,4", "text p", "text [", "move 8,4", "text ]", "text suf", "cursor 8 hidden",
        "mode 0x01B7", "press 1", "move 4,4", "attr 15", "text abcd", "attr 15"},
       5,
       8},
  };
  for (const auto& c : cases) {
    for (int column = 1; column <= 20; ++column) {
      fake::reset();
      columns(25);
      pointer_at(c.row, column);
      left_button(true);
      de(7);
      const bool pressed = c.centred ? pddj_zj_kh(c.row, 15, c.label, c.prefix, "suf")
                                     : pddj_kh(c.row, c.column, 15, c.label, c.prefix, "suf");
      EXPECT_EQ(pressed, column >= c.first_hot && column <= c.last_hot) << c.what << column;
      if (column == 1) {
        Calls drawn = drawing();
        EXPECT_EQ(drawn, c.drawn) << c.what;
        EXPECT_EQ(fs().console[0], "attr 7") << c.what;  // the frame keeps the caller's colour
      }
    }
  }
}

TEST_F(Labels, EmptyBracketedIsNeverHot) {
  for (int column = 1; column <= 10; ++column) {
    fake::reset();
    pointer_at(5, column);
    left_button(true);
    EXPECT_FALSE(pddj_kh(5, 3, 15, "", "p", "")) << column;
    EXPECT_EQ(drawing(), (Calls{"move 2,4", "text p", "text [", "move 4,4", "text ]", "text ",
                                "cursor 8 hidden", "mode 0x01B7", "press 1", "move 4,4", "attr 15",
                                "text ", "attr 15"}));
  }
}

TEST_F(Labels, LongCentredIsDrawnWhereTheCursorStands) {
  columns(10);  // centre column 5, a 12-byte label starts at column -1
  fs().cursor_x = 3;
  pointer_at(2, 1);
  EXPECT_FALSE(pddj_zj(1, 15, "abcdefghijkl"));
  EXPECT_EQ(drawing(), (Calls{"move -2,0 refused", "attr 15", "text abcdefghijkl", "attr 15"}));
}

TEST_F(Labels, ColumnSumsWrapIn32Bits) {
  pointer_at(1, 1);
  EXPECT_FALSE(pddj_kh(1, INT32_MAX, 15, "ab", "", ""));
  // "[" at INT32_MAX; "]" at INT32_MAX + 3 wraps to INT32_MIN + 2, X keeps 16 bits.
  EXPECT_EQ(drawing().at(0), "move -2,0 refused");
  EXPECT_EQ(drawing().at(3), "move 1,0");
}

}  // namespace
