// The summary of one file's run, from the conversion state once the reader
// is done: one line for a person (-v, and the end of an interactive run)
// and one JSON object for a pipeline (--json).
#pragma once

#include <string>

enum class SummaryKind {
  Converted,  // the outputs are in place
  Checked,    // a dry run: read and checked, nothing written
  Failed,     // the run ended early; `failure` says why
};

// "kavlor: IN: wrote VEC and DVC: line, 2 features, 7 vertices, X 1 to 5,
// Y -2 to 3.5" (no "wrote" part for a dry run, "no coordinates" in place of
// the bounds when there were none).
std::string summary_line(SummaryKind kind);

// One line of JSON, its keys always in this order:
//   "input"        the input as given
//   "status"       "converted", "checked" or "failed"
//   "outputs"      the vector file and the documentation file written ([]
//                  unless converted)
//   "object_type"  "point", "line" or "polygon"    (not when failed)
//   "features", "vertices"                         (not when failed)
//   "bounds"       {"min_x", "max_x", "min_y", "max_y"}, or null without
//                  coordinates                     (not when failed)
//   "error"        the message                     (only when failed)
//   "input_bytes"  the input's bytes in hexadecimal (only when the input
//                  is not UTF-8)
//   "outputs_bytes" the same of the two outputs (only when converted and
//                  either is not UTF-8)
// Numbers are written in their shortest exact form. A byte of a name that
// is no part of a UTF-8 character stands as U+FFFD in its string, and the
// name is told exactly by its "_bytes" key.
std::string summary_json(SummaryKind kind, const std::string& failure = {});
