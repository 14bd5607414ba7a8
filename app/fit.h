// Whether a tree can be made at all, judged before anything is made.
#pragma once

#include <optional>
#include <string>

#include "app/tree.h"

// Why the tree of `plan` can't be made, or nothing when it may be. Refused: a deepest path longer
// than the system can address; more directories than the file system can ever hold (its
// inodes, its space at one allocation unit a directory, the files a volume can hold); and, for a
// tree not begun yet, more than it has free. A tree begun before (its top directory exists) is
// not judged by what is free: a rerun makes what is missing and reports what it could not.
std::optional<std::string> refusal(const Plan& plan, const TreeSize& size);
