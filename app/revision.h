// The source revision the program was built from, as git describes it ("unknown" outside a
// checkout), for the results files.
#pragma once

extern const char wtree_revision[];
