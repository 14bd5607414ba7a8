/*
 * Gives the labels example its texts as namespace-scope constants, each built from two strings
 * that are identical here. The header's extern declarations, included first, give these const
 * objects external linkage, without which labels.cpp could not link to them.
 */
#include "labels_texts.h"

namespace text {

const Text title{"Click a label, or press q to quit", "Click a label, or press q to quit"};
const Text plain{"plain", "plain"};
const Text centred{"centred", "centred"};
const Text bracketed{"bracketed", "bracketed"};
const Text bracketed_prefix{"-> ", "-> "};
const Text bracketed_suffix{" <-", " <-"};
const Text framed{"framed", "framed"};
const Text framed_prefix{"* ", "* "};
const Text framed_suffix{" *", " *"};

const Text not_a_terminal{
    "labels: standard output is not a terminal; run labels in a terminal (or console window) "
    "without redirecting its output",
    "labels: standard output is not a terminal; run labels in a terminal (or console window) "
    "without redirecting its output"};

}  // namespace text
