#include "control/command_line.h"

#include <string_view>
#include <vector>

#include "answers/answers.h"

namespace {

CommandLine refused(std::string message, bool show_usage) {
  CommandLine line;
  line.action = CommandLine::Action::Refused;
  line.refusal = std::move(message);
  line.show_usage = show_usage;
  return line;
}

// What the data read from standard input leave unanswered: the options
// that must answer instead.
std::string missing_answers(const CommandLine& line) {
  if (!line.span && line.unit == nullptr) return "--span and --unit";
  if (!line.span) return "--span";
  if (line.unit == nullptr) return "--unit";
  return {};
}

}  // namespace

CommandLine read_command_line(int argc, const char* const* argv) {
  CommandLine line;
  std::vector<std::string> files;
  bool options_ended = false;
  for (int at = 1; at < argc; ++at) {
    std::string_view argument = argv[at];
    if (options_ended || argument.size() < 2 || argument[0] != '-') {
      files.emplace_back(argument);
      continue;
    }
    if (argument == "--") {
      options_ended = true;
      continue;
    }
    if (argument == "-h" || argument == "--help") {
      line.action = CommandLine::Action::Help;
      return line;
    }
    if (argument == "--version") {
      line.action = CommandLine::Action::Version;
      return line;
    }
    std::string_view name = argument.substr(0, argument.find('='));
    if (name != "--span" && name != "--unit")
      return refused("unknown option '" + std::string(argument) + "'", true);
    std::string_view value;
    if (name.size() < argument.size()) {
      value = argument.substr(name.size() + 1);
    } else if (at + 1 < argc) {
      value = argv[++at];
    } else {
      return refused("option '" + std::string(name) + "' needs a value", true);
    }
    if (name == "--span") {
      double span = 0;
      std::string refusal = read_span(value, span);
      if (!refusal.empty()) return refused(refusal, false);
      line.span = span;
    } else {
      line.unit = unit_named(value);
      if (line.unit == nullptr) return refused(unit_refusal(value), false);
    }
  }

  switch (files.size()) {
    case 0:
      line.action = CommandLine::Action::Interactive;
      return line;
    case 1:
      line.action = CommandLine::Action::Usage;
      return line;
    case 2:
      break;
    default:
      return refused("more than two file arguments: only INFILE and OUTFILE follow the options", true);
  }
  line.action = CommandLine::Action::Convert;
  line.in_file = files[0];
  line.out_file = files[1];
  if (line.in_file == "-") {
    std::string missing = missing_answers(line);
    if (!missing.empty()) return refused("reading the data from standard input needs " + missing, false);
  }
  return line;
}
