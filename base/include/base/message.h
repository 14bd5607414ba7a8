// Messages with their values put in.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

// `text` with %1, %2, ... replaced by the values, in one pass (a value is never scanned for
// placeholders). '%' is no trail byte of a GBK character, so the scan is safe on GBK texts;
// a '%' not followed by a digit 1 to 9 stands for itself.
std::string message(std::string_view text, std::initializer_list<std::string_view> values);
