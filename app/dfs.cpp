/*
 * Makes the tree in a single walk, taking its width from the global n1.
 */
#include "dfs.h"

#include "tree/walk.h"

std::int32_t n1 = 0;

Failures dfs(std::int32_t levels, std::string path, Ticker ticker) {
  TreeSink sink(ticker);
  walk_tree({levels, n1, std::move(path)}, Operation::make, sink);
  return sink.report().failures;
}
