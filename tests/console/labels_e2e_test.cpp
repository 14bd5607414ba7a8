// Runs the built labels example with its standard output going to a file: it must refuse
// at once (status 2, one line on standard error, nothing in the file) instead of drawing
// screens into the file. With --wine the Windows build runs under wine.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/process.h"

namespace {

ProgramUnderTest program;  // the command that runs labels, from the command line

TEST(LabelsE2e, RefusesAnOutputThatIsNoTerminal) {
  TempDir dir;
  const Outcome o = run_program(program.argv, "", dir.path());
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.out, "");
  ASSERT_FALSE(o.err.empty());
  EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
  EXPECT_EQ(o.err.back(), '\n');
  EXPECT_NE(o.err.find("standard output is not a terminal"), std::string::npos) << o.err;
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  program = program_from_args(argc, argv);
  return RUN_ALL_TESTS();
}
