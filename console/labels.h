// What the clickable labels remember between calls; not part of the public toolkit.
#pragma once

namespace labels {

// Forgets where the labels last saw the pointer, as at the start of a program.
void forget_pointer();

}  // namespace labels
