// Inside the cipher: puts values into a message, which texts.cpp holds whole, with each value
// named in braces where it goes ("无法打开输入文件: {path}").
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace jami_detail {

struct Value {
  std::string_view name;  // without the braces
  std::string_view text;
};

// `message` with every {name} of `values` replaced by its text. The values are put in as
// they are: a path that holds "{reason}" stays the path. Braces that name no value stay.
std::string fill(std::string_view message, std::initializer_list<Value> values);

}  // namespace jami_detail
