/*
 * Decides by comparing text whether a results file would fall among the tree's entries, and finds
 * an existing directory near the root. results_in_tree() brings the root and each results path
 * into one form with place_of(), using the same working directory and folding for both, and
 * inside_tree() then compares prefix and first name. nearest_existing() works apart from these and
 * asks the file system.
 */
#include "result_places.h"

#include <charconv>
#include <vector>

#include "base/internal/paths.h"
#include "base/internal/system_facts.h"
#include "base/message.h"
#include "shown.h"
#include "wtree_texts.h"

std::string place_of(std::string_view path, std::string_view current, bool fold_case) {
  std::string all(path);
  for (char& c : all) c = c == '\\' ? '/' : c;
  const bool drive = fold_case && all.size() >= 2 && all[1] == ':';  // "C:..." (Windows)
  const bool absolute =
      (!all.empty() && all[0] == '/') || (drive && all.size() > 2 && all[2] == '/');
  if (!absolute) {
    std::string base(current);
    for (char& c : base) c = c == '\\' ? '/' : c;
    all = base + '/' + all;
  }
  // The names are views into `all`, which must not change from here on.
  std::vector<std::string_view> names;
  const std::string_view view(all);
  std::size_t from = 0;
  std::string start;
  if (fold_case && view.size() >= 2 && view[1] == ':') {
    start = std::string(view.substr(0, 2));
    from = 2;
  }
  // Splits at each '/', the end of the text closing the last name: "/a//b/../c" keeps a, skips the
  // empty name, adds and drops b, then adds c, giving "/a/c".
  while (from <= view.size()) {
    std::size_t to = view.find('/', from);
    if (to == std::string_view::npos) to = view.size();
    const std::string_view name = view.substr(from, to - from);
    if (name == "..") {
      // A ".." with nothing before it is dropped, so "/../a" becomes "/a".
      if (!names.empty()) names.pop_back();
    } else if (!name.empty() && name != ".") {
      names.push_back(name);
    }
    from = to + 1;
  }
  std::string place = start;
  for (const std::string_view name : names) {
    place += '/';
    place += name;
  }
  // With no names left the place is the root, "/" or the drive followed by '/', so the result is
  // never empty.
  if (place.empty() || place == start) place += '/';
  if (fold_case)
    for (char& c : place)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return place;
}

namespace {

// Whether `name` is `letter` followed by a number from 1 to `count`, with ".r" or without.
bool numbered(std::string_view name, char letter, std::int64_t count) {
  if (name.size() > 2 && name.substr(name.size() - 2) == ".r") name.remove_suffix(2);
  // A leading zero is refused: "w01" is not one of the tree's names, while "w12.r" goes on as 12.
  if (name.size() < 2 || name[0] != letter || name[1] == '0') return false;
  std::int64_t n = 0;
  const auto r = std::from_chars(name.data() + 1, name.data() + name.size(), n);
  // The digits must reach the end of the name, so "w3x" fails, as does a number too large for 64
  // bits.
  return r.ec == std::errc{} && r.ptr == name.data() + name.size() && n >= 1 && n <= count;
}

}  // namespace

bool inside_tree(std::string_view file, std::string_view root, bool glued, const Plan& plan) {
  if (file == root) return true;
  // The first level's names follow the root's place directly when glued, else after a '/'.
  std::string prefix(root);
  // prefix.back() needs a root that is not empty, which place_of() provides. A root of "/" already
  // ends in the separator.
  if (!glued && prefix.back() != '/') prefix += '/';
  if (file.size() <= prefix.size() || file.substr(0, prefix.size()) != prefix) return false;
  // For a glued root "/t/a", the file "/t/aw3/x.csv" leaves "w3/x.csv", whose first name "w3" lies
  // in the tree if there are at least 3 children.
  const std::string_view rest = file.substr(prefix.size());
  const std::string_view first = rest.substr(0, rest.find('/'));
  return plan.levels > 0 ? numbered(first, 'w', plan.children) : numbered(first, 'f', plan.files);
}

std::optional<std::string> results_in_tree(const Options& options, const Plan& plan) {
  const std::string here = fsys::working_directory();
  const bool fold = fsys::text_encoding() == fsys::Encoding::gbk;
  const char last = plan.root.empty() ? '\0' : plan.root.back();
  // Read from the root as given, since place_of() drops a closing separator. With no levels the
  // files lie in the root directory, so nothing is glued.
  const bool glued = plan.levels > 0 && !plan.root.empty() && last != '/' && last != '\\';
  const std::string root = place_of(plan.root.empty() ? "." : plan.root, here, fold);
  for (const std::string* file : {&options.json, &options.csv, &options.live_csv, &options.svg}) {
    if (file->empty() || *file == "-") continue;
    if (inside_tree(place_of(*file, here, fold), root, glued, plan))
      return message(text::results_in_tree, {shown_path(*file, fsys::text_encoding())});
  }
  return std::nullopt;
}

std::string nearest_existing(const Plan& plan) {
  const std::string top = top_of(plan);
  if (fsys::presence(top) == fsys::Presence::present) return top;
  const auto ends = fsys::directory_ends(top);
  // Goes from the last end back towards the first, so that longer prefixes are tried before
  // shorter ones.
  for (auto it = ends.rbegin(); it != ends.rend(); ++it) {
    std::string up = top.substr(0, *it);
    if (fsys::presence(up) == fsys::Presence::present) return up;
  }
  return ".";
}
