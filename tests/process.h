// Runs a program with given standard input in a given directory, for end-to-end tests.
#pragma once

#include <string>
#include <vector>

struct Outcome {
  int status = -1;  // exit status, or 128 + signal
  std::string out, err;
};

struct RunOptions {
  bool stderr_on_terminal = false;   // standard error is a pseudo-terminal, read as `err`
  bool interrupt_on_output = false;  // send SIGINT once the terminal shows something
};

Outcome run_program(const std::vector<std::string>& argv, const std::string& input,
                    const std::string& directory, const RunOptions& options = {});

// A fresh, empty temporary directory, removed with its contents on destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Every entry below `root`, relative, directories ending with '/'.
std::vector<std::string> list_tree(const std::string& root);

// UTF-8 text in GBK, for the texts of the Windows build.
std::string to_gbk(const std::string& utf8);
