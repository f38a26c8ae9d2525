#include "control/summary.h"

#include <charconv>
#include <cstdint>
#include <string_view>

#include "console/utf8.h"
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

void add_escape(std::string& json, unsigned code) {
  constexpr char Hex[] = "0123456789abcdef";
  json += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) json += Hex[(code >> shift) & 0xf];
}

// A JSON string, UTF-8 throughout: quotes and backslashes escaped, and the
// controls (C1 as well as C0, for a terminal that shows the line) as \u
// escapes; a byte that is no part of a whole UTF-8 character stands as
// U+FFFD, and `whole` is set false, for the exact bytes to be added apart.
std::string quoted(std::string_view text, bool& whole) {
  std::string json = "\"";
  while (!text.empty()) {
    auto byte = static_cast<unsigned char>(text[0]);
    std::size_t length = 1;
    char32_t code = byte;
    if (byte >= 0x80) length = console::utf8::character_at(text, code);
    if (length == 0) {
      whole = false;
      add_escape(json, 0xfffd);
      length = 1;
    } else if (code == '"' || code == '\\') {
      json += '\\';
      json += static_cast<char>(code);
    } else if (code < 0x20 || (code >= 0x7f && code <= 0x9f)) {
      add_escape(json, code);
    } else {
      json += text.substr(0, length);
    }
    text.remove_prefix(length);
  }
  return json + "\"";
}

// The bytes of a name as hexadecimal digits, two a byte.
std::string hex_string(std::string_view text) {
  constexpr char Hex[] = "0123456789abcdef";
  std::string json = "\"";
  for (char ch : text) {
    auto byte = static_cast<unsigned char>(ch);
    json += Hex[byte >> 4];
    json += Hex[byte & 0xf];
  }
  return json + "\"";
}

// The names of one object: the strings, and the keys that give the bytes of
// those that are not UTF-8, which end the object.
class QuotedNames {
 public:
  std::string input(std::string_view name) {
    bool whole = true;
    std::string json = quoted(name, whole);
    if (!whole) bytes_ += R"(,"input_bytes":)" + hex_string(name);
    return json;
  }
  std::string outputs(std::string_view vec, std::string_view dvc) {
    bool whole = true;
    std::string json = "[";
    json += quoted(vec, whole);
    json += ",";
    json += quoted(dvc, whole);
    json += "]";
    if (!whole) bytes_ += R"(,"outputs_bytes":[)" + hex_string(vec) + "," + hex_string(dvc) + "]";
    return json;
  }
  // A message: its names are told exactly by the keys above.
  static std::string message(std::string_view text) {
    bool whole = true;
    return quoted(text, whole);
  }
  std::string end() const { return bytes_ + "}\n"; }

 private:
  std::string bytes_;
};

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
  QuotedNames names;
  std::string json = R"({"input":)" + names.input(State.InPath) + R"(,"status":)";
  switch (kind) {
    case SummaryKind::Converted:
      json += R"("converted","outputs":)" + names.outputs(State.VecOutPath, State.DvcOutPath);
      break;
    case SummaryKind::Checked:
      json += R"("checked","outputs":[])";
      break;
    case SummaryKind::Failed:
      return json + R"("failed","outputs":[],"error":)" + QuotedNames::message(failure) + names.end();
  }
  json += R"(,"object_type":")" + std::string(object_type()) + R"(")";
  json += R"(,"features":)" + std::to_string(State.FeatureCount);
  json += R"(,"vertices":)" + std::to_string(State.VertexCount);
  json += R"(,"bounds":)";
  if (State.VertexCount == 0) return json + "null" + names.end();
  return json + R"({"min_x":)" + number(State.MinX) + R"(,"max_x":)" + number(State.MaxX) + R"(,"min_y":)" +
         number(State.MinY) + R"(,"max_y":)" + number(State.MaxY) + "}" + names.end();
}
