// Answers and paths put into messages: one readable line whatever was typed.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "base/internal/system_facts.h"

// How many characters of an answer or a path a message shows.
inline constexpr std::size_t shown_characters = 64;

// `text` for a message: control bytes as \xNN (so that echoing it can't act on a terminal), and
// no more than `limit` characters (an escape counts as its four) before a closing "…". Cuts fall
// between characters of `encoding`, never inside one.
std::string shown_start(std::string_view text, fsys::Encoding encoding,
                        std::size_t limit = shown_characters);
// `text` with every byte that starts no character of `encoding` (malformed UTF-8, a broken
// GBK pair) put as `replacement`: for formats that take only whole characters (XML).
std::string well_formed(std::string_view text, fsys::Encoding encoding,
                        std::string_view replacement);
// The same for a path, keeping both ends: the start names the root, the end the directory.
std::string shown_path(std::string_view text, fsys::Encoding encoding,
                       std::size_t limit = shown_characters);
