/*
 * Defines the character arrays that the labels program draws, prints and reports on standard
 * error; their bytes follow the execution charset this one source is compiled with.
 */
#include "labels_texts.h"

namespace text {

const char title[] = "Click a label, or press q to quit";
const char plain[] = "plain";
const char centred[] = "centred";
const char bracketed[] = "bracketed";
const char bracketed_prefix[] = "-> ";
const char bracketed_suffix[] = " <-";
const char framed[] = "framed";
const char framed_prefix[] = "* ";
const char framed_suffix[] = " *";

const char not_a_terminal[] =
    "labels: standard output is not a terminal; run labels in a terminal (or console window) "
    "without redirecting its output";

}  // namespace text
