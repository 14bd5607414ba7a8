// Runs a program with given standard input in a given directory, for end-to-end tests.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tests/support/files.h"

struct Outcome {
  int status = -1;  // exit status, or 128 + signal
  std::string out, err;
};

struct RunOptions {
  bool stderr_on_terminal = false;  // standard error is a pseudo-terminal, read as `err`
  // Send SIGINT once this path (relative to the run's directory) is there, or once it is gone:
  // a walk stopped part way, whatever its speed.
  std::string interrupt_when_there = {};
  std::string interrupt_when_gone = {};
  std::string stdout_path = {};  // standard output goes there instead of into `out`
  bool stdout_closed = false;    // the program starts with no standard output at all
  bool sigint_ignored = false;   // it starts with SIGINT ignored, as a background job does
  bool sighup_ignored = false;   // it starts with SIGHUP ignored, as under nohup
  // The program runs as this user (root can switch; -1: as the test runs).
  int uid = -1, gid = -1;
  // In a mount namespace of its own, `bind_over.first` is bound over `bind_over.second` (a
  // file of the test's in place of a system file, which is never touched); needs root.
  std::pair<std::string, std::string> bind_over = {};
  int signal_after_ms = -1;  // `signal` is sent this long after the start (-1: none)
  int signal = 2;            // SIGINT
  // The language variables the program sees: none of LC_ALL, LC_MESSAGES, LANG and LANGUAGE
  // (whatever the test runs with, so that its texts are the default ones), but these (name,
  // value).
  std::vector<std::pair<std::string, std::string>> locale = {};
};

Outcome run_program(const std::vector<std::string>& argv, const std::string& input,
                    const std::string& directory, const RunOptions& options = {});

// The program an end-to-end test runs, from its command line: PROGRAM, or --wine WINE-RUN
// PROGRAM for a Windows build, whose texts are GBK with CRLF line ends.
struct ProgramUnderTest {
  std::vector<std::string> argv;
  bool windows = false;
  // A text of the program as this build writes it, and what it wrote as UTF-8 (line ends as
  // they are).
  std::string text(const std::string& utf8) const;
  std::string utf8(const std::string& written) const;
};
// Reads the arguments left after GoogleTest took its own; exits with status 2 on none.
ProgramUnderTest program_from_args(int argc, char** argv);

// UTF-8 text in GBK, for the texts of the Windows build, and back.
std::string to_gbk(const std::string& utf8);
std::string from_gbk(const std::string& gbk);
