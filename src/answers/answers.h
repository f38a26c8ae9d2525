// The grammar of the answers to the documentation file's two questions, the
// span and its unit, as the command line, a script and the terminal give
// them, and the words that refuse an answer; and of the reference system
// that the binary pair's documentation file names.
#pragma once

#include <string>
#include <string_view>

// What stands in the way of an answer to the span question.
enum class SpanProblem {
  None,
  NotANumber,
  // A number but for a comma in place of the full stop ("1,5").
  DecimalComma,
  TooLarge,
};

// A whole answer to the span question, blanks around it allowed: one decimal
// number and nothing else; `span` is set when there is no problem.
SpanProblem span_problem(std::string_view answer, double& span);
// The words that follow the quoted answer in a refusal ("is too large").
std::string span_reason(SpanProblem problem);

// The same as one message, quoting the answer (`the span "abc" is not a
// number`), or an empty text with `span` set. The decimal comma is not told
// apart here.
std::string read_span(std::string_view answer, double& span);

// A unit's key (m f k i d r, already folded to lower case) as the file
// writes the unit, or null.
const char* unit_for_key(int key);
// A whole answer to the unit question: a unit's key, its short name (m ft
// km mi deg rad) or its full name (metre, meters, feet, ...), in any case,
// blanks around it allowed. The unit as the file
// writes it, or null.
const char* unit_named(std::string_view answer);
// The message that refuses an answer naming no unit, quoting it.
std::string unit_refusal(std::string_view answer);

// A reference system the binary pair's documentation file may name: plane,
// latlong, utm-NNn or utm-NNs (a zone from 1 to 60), the EPSG codes of
// these (below), or a name of the operator's own (an IDRISI .ref file's)
// without blanks, control characters or colons. The message that refuses
// it, quoting it, or an empty text.
std::string ref_system_refusal(std::string_view name);

// The name that an EPSG code of WGS 84 stands for, in any case:
// EPSG:4326 latlong, EPSG:326NN utm-NNn, EPSG:327NN utm-NNs (NN a zone from
// 01 to 60); an empty text for any other name.
std::string ref_system_of_epsg(std::string_view name);
