/*
 * Puts the conversion state into words, as a line for a person or as a JSON object. Both builders
 * only read State and share the helpers for the object word and the numbers, so the two forms
 * agree. With no vertices each returns before it touches the bounds. The JSON ends in a line feed,
 * the plain line does not.
 */
#include "control/summary.h"

#include <charconv>
#include <cstdint>
#include <string_view>

#include "state/conversion_state.h"

namespace {

const char* object_type() {
  // File_ID alone decides a point file; Polygons counts only for the others.
  if (State.File_ID == 'P') return "point";
  return State.Polygons ? "polygon" : "line";
}

// The shortest text that reads back as the same double.
std::string number(double value) {
  // The shortest form of a double takes at most 24 characters, so the buffer cannot run out. No
  // terminating zero is written, so the string ends at result.ptr.
  char text[32];
  auto result = std::to_chars(text, text + sizeof text, value);
  return {text, result.ptr};
}

std::string counted(std::uint64_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// A JSON string: quotes, backslashes and control characters escaped; other
// bytes as they stand.
std::string quoted(std::string_view text) {
  std::string json = "\"";
  for (char ch : text) {
    // Where char is signed, a byte such as 0xe9 would be negative and be escaped as a control
    // character.
    auto byte = static_cast<unsigned char>(ch);
    if (ch == '"' || ch == '\\') {
      json += '\\';
      json += ch;
    } else if (byte < 0x20 || byte == 0x7f) {
      constexpr char Hex[] = "0123456789abcdef";
      json += "\\u00";
      json += Hex[byte >> 4];
      json += Hex[byte & 0xf];
    } else {
      json += ch;
    }
  }
  return json + "\"";
}

}  // namespace

std::string summary_line(SummaryKind kind) {
  std::string line = "kavlor: " + State.InPath + ": ";
  if (kind == SummaryKind::Converted) line += "wrote " + State.VecOutPath + " and " + State.DvcOutPath + ": ";
  line += std::string(object_type()) + ", " + counted(State.FeatureCount, "feature", "features") + ", " +
          counted(State.VertexCount, "vertex", "vertices") + ", ";
  if (State.VertexCount == 0) return line + "no coordinates";
  return line + "X " + number(State.MinX) + " to " + number(State.MaxX) + ", Y " + number(State.MinY) +
         " to " + number(State.MaxY);
}

std::string summary_json(SummaryKind kind, const std::string& failure) {
  std::string json = R"({"input":)" + quoted(State.InPath) + R"(,"status":)";
  switch (kind) {
    case SummaryKind::Converted:
      json += R"("converted","outputs":[)" + quoted(State.VecOutPath) + "," + quoted(State.DvcOutPath) + "]";
      break;
    case SummaryKind::Checked:
      json += R"("checked","outputs":[])";
      break;
    case SummaryKind::Failed:
      // The object is closed here, so the counts and bounds of a failed run stay out of it.
      return json + R"("failed","outputs":[],"error":)" + quoted(failure) + "}\n";
  }
  json += R"(,"object_type":")" + std::string(object_type()) + R"(")";
  json += R"(,"features":)" + std::to_string(State.FeatureCount);
  json += R"(,"vertices":)" + std::to_string(State.VertexCount);
  json += R"(,"bounds":)";
  if (State.VertexCount == 0) return json + "null}\n";
  return json + R"({"min_x":)" + number(State.MinX) + R"(,"max_x":)" + number(State.MaxX) + R"(,"min_y":)" +
         number(State.MinY) + R"(,"max_y":)" + number(State.MaxY) + "}}\n";
}
