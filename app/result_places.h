// Where the results files go, judged before any work: no two results options may name one file
// (one's contents would be lost), and none may lie inside the planned tree (making puts a
// directory there, removing takes it away).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "command_line.h"
#include "tree/plan.h"

// `path` as a comparable place: separators as '/', "." and repeated separators gone, ".."
// taken back over the name before it, made absolute from `current` (the working directory)
// when it is relative; on Windows (`fold_case`) ASCII letters in one case and a drive ("C:")
// kept as the start.
std::string place_of(std::string_view path, std::string_view current, bool fold_case);

// Whether the place `file` is the root itself or lies inside one of the planned tree's entries
// (a directory w1 … wN below the root, or with no levels a file f1 … fN, or either under its
// renamed name NAME.r). `root` is the place of the root as given, `glued` whether the root
// ends without a separator (the first level's names are then glued to its last name).
bool inside_tree(std::string_view file, std::string_view root, bool glued, const Plan& plan);

// A results file of `options` (--json, --csv, --live-csv, --svg) that lies at the root of the
// tree of `plan` or inside it: the line that says so, or nothing.
std::optional<std::string> results_in_tree(const Options& options, const Plan& plan);

// The nearest directory of the tree of `plan`, or above it, that exists ("." when none of the
// root's does): where its file system is asked about.
std::string nearest_existing(const Plan& plan);
