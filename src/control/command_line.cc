#include "control/command_line.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>

#include "answers/answers.h"
#include "host/host_files.h"
#include "host/output_names.h"

const char* const UsageLine = "\r\n\t   KAVLOR [InFile OutFile]\r\n";
const char* const HelpHint = "Try 'kavlor --help' for more information.\n";

namespace {

CommandLine refused(std::string message) {
  CommandLine line;
  line.action = CommandLine::Action::Refused;
  line.refusal = std::move(message);
  return line;
}

// One option: how it is written, whether a value follows it, what it does
// to the command line (a refusal of its value, or an empty text) and its
// line in --help.
struct OptionRule {
  const char* name;
  const char* short_name;  // or null
  // Also decides the parsing: with a name here the next argument is consumed when no "=" is given,
  // and with null an "=" makes the option unknown.
  const char* value_name;  // null: the option takes no value
  std::string (*apply)(CommandLine& line, std::string_view value);
  const char* help;
};

std::string take_span(CommandLine& line, std::string_view value) {
  double span = 0;
  std::string refusal = read_span(value, span);
  if (refusal.empty()) line.options.span = span;
  return refusal;
}

std::string take_unit(CommandLine& line, std::string_view value) {
  line.options.unit = unit_named(value);
  return line.options.unit == nullptr ? unit_refusal(value) : std::string();
}

// A value named in any case, in lower case.
std::string lowered(std::string_view value) {
  std::string lower;
  for (char ch : value) lower += static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
  return lower;
}

// "vec" or "vct", in any case.
std::string take_format(CommandLine& line, std::string_view value) {
  std::string lower = lowered(value);
  if (lower == "vec") {
    line.options.format = OutputFormat::Text;
  } else if (lower == "vct") {
    line.options.format = OutputFormat::Binary;
  } else {
    return "the format \"" + std::string(value) + "\" is not one of vec, vct";
  }
  return {};
}

// A name, or an EPSG code of one, which the documentation file names by the
// name.
std::string take_ref_system(CommandLine& line, std::string_view value) {
  std::string refusal = ref_system_refusal(value);
  if (!refusal.empty()) return refusal;
  std::string named = ref_system_of_epsg(value);
  line.options.ref_system = named.empty() ? std::string(value) : named;
  return {};
}

// "point", "line" or "polygon", in any case.
std::string take_kind(CommandLine& line, std::string_view value) {
  std::string lower = lowered(value);
  if (lower == "point")
    line.options.kind = InputKind::Points;
  else if (lower == "line")
    line.options.kind = InputKind::Lines;
  else if (lower == "polygon")
    line.options.kind = InputKind::Polygons;
  else
    return "the kind \"" + std::string(value) + "\" is not one of point, line, polygon";
  return {};
}

std::string take_dimensions(CommandLine& line, std::string_view value) {
  if (value != "2" && value != "3")
    return "the dimensions \"" + std::string(value) + "\" are neither 2 nor 3";
  line.options.three_d = value == "3";
  return {};
}

std::string take_threads(CommandLine& line, std::string_view value) {
  unsigned count = 0;
  bool whole = !value.empty() && value.size() <= 4;
  for (char c : value) {
    whole = whole && c >= '0' && c <= '9';
    if (whole) count = count * 10 + static_cast<unsigned>(c - '0');
  }
  if (!whole || count == 0 || count > MaxThreads)
    return "option '--threads' takes a whole number from 1 to " + std::to_string(MaxThreads) + ", not '" +
           std::string(value) + "'";
  line.options.threads = count;
  return {};
}

std::string take_verbose(CommandLine& line, std::string_view /*value*/) {
  line.verbose = true;
  return {};
}

std::string take_dry_run(CommandLine& line, std::string_view /*value*/) {
  line.dry_run = true;
  return {};
}

std::string take_json(CommandLine& line, std::string_view /*value*/) {
  line.json = true;
  return {};
}

std::string take_keep_extension(CommandLine& line, std::string_view /*value*/) {
  line.keep_extensions = true;
  return {};
}

// Only marks the action; read_command_line looks at it after each option and returns at once. A
// bad option standing earlier is still refused first.
std::string take_help(CommandLine& line, std::string_view /*value*/) {
  line.action = CommandLine::Action::Help;
  return {};
}

std::string take_version(CommandLine& line, std::string_view /*value*/) {
  line.action = CommandLine::Action::Version;
  return {};
}

// The options, in the order --help lists them: one row an option.
constexpr OptionRule Options[] = {
    {"--span", nullptr, "VALUE", take_span, "the ground distance spanned by 1 coordinate unit"},
    {"--unit", nullptr, "UNIT", take_unit, "its unit: m, ft, km, mi, deg, rad, a full name or key"},
    {"--format", nullptr, "FMT", take_format, "the outputs' format: vec (the default) or vct"},
    {"--ref-system", nullptr, "NAME", take_ref_system, "with vct, the reference system, see below"},
    {"--kind", nullptr, "KIND", take_kind, "read the input as point, line or polygon, as told"},
    {"--dimensions", nullptr, "N", take_dimensions, "2 or 3: read the input as 2D, or as 3D (Z dropped)"},
    {"--keep-extension", nullptr, nullptr, take_keep_extension, "NAME.lin gives NAME_lin.VEC (see below)"},
    {"--threads", nullptr, "N", take_threads, "the reading threads (default: one a CPU within quota)"},
    {"--verbose", "-v", nullptr, take_verbose, "a summary line for each file on standard error"},
    {"--dry-run", nullptr, nullptr, take_dry_run, "read and check as a conversion does, write nothing"},
    {"--json", nullptr, nullptr, take_json, "a summary for each file as JSON on standard output"},
    {"--help", "-h", nullptr, take_help, "this text"},
    {"--version", nullptr, nullptr, take_version, "the version"},
};

// Names must match in full, so "--verb" finds nothing. The null test comes first because a
// string_view cannot be compared with a null pointer. The row returned is static and stays valid.
const OptionRule* option_named(std::string_view name) {
  for (const OptionRule& rule : Options)
    if (name == rule.name || (rule.short_name != nullptr && name == rule.short_name)) return &rule;
  return nullptr;
}

// The edits (a letter added, dropped or changed) that make `a` into `b`.
std::size_t edit_distance(std::string_view a, std::string_view b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// The long option a mistyped one most likely meant: the nearest within two
// edits, or null.
const OptionRule* option_meant(std::string_view name) {
  const OptionRule* nearest = nullptr;
  std::size_t fewest = 3;
  for (const OptionRule& rule : Options) {
    std::size_t edits = edit_distance(name, rule.name);
    if (edits < fewest) {
      fewest = edits;
      nearest = &rule;
    }
  }
  return name.size() > 3 ? nearest : nullptr;
}

std::string unknown_option(std::string_view argument, std::string_view name) {
  std::string message = "unknown option '" + std::string(argument) + "'";
  const OptionRule* meant = option_meant(name);
  if (meant != nullptr) message += std::string(": did you mean '") + meant->name + "'?";
  return message;
}

// What was given with --ref-system latlong that latlong data hardly ever
// are: a note, the run goes on.
void note_latlong_unit(CommandLine& line) {
  if (!line.options.ref_system || lowered(*line.options.ref_system) != "latlong" ||
      line.options.unit == nullptr)
    return;
  if (std::string_view(line.options.unit) == "deg") return;
  line.notes.push_back(std::string("--ref-system latlong with --unit ") + line.options.unit +
                       ": latlong data are usually in degrees (--unit deg)");
}

// What the data read from standard input, or several inputs, leave
// unanswered: the options that must answer instead. A dry run asks nothing.
std::string missing_answers(const CommandLine& line) {
  if (line.dry_run) return {};
  if (!line.options.span && line.options.unit == nullptr) return "--span and --unit";
  if (!line.options.span) return "--span";
  if (line.options.unit == nullptr) return "--unit";
  return {};
}

// Works on its own copy, for comparison only; messages show the names unfolded.
std::string folded(std::string text) {
  for (char& ch : text)
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  return text;
}

// The outputs' names of each input as `line` names them; empty where an
// input has none (the run will say why).
std::vector<OutputNames> outputs_of(const CommandLine& line) {
  std::vector<OutputNames> all;
  OutputExtensions extensions = extensions_of(line.options.format);
  for (std::size_t at = 0; at < line.in_files.size(); ++at) {
    OutputArgument argument = output_argument_for(line.in_files[at], line.out_file, line.extension_kept[at],
                                                  /*into_directory=*/true);
    all.push_back(argument.refusal.empty()
                      ? output_names(argument.name, extensions.vector, extensions.documentation)
                      : OutputNames{});
  }
  return all;
}

// The inputs whose vector file has the name of an earlier one's, each with
// the first input of that name. Names are compared without regard to case,
// as the host finds DOS names. Each name is looked up once, so that a call
// with thousands of inputs costs no more a file than one with a few.
std::vector<std::pair<std::size_t, std::size_t>> clashes_of(const std::vector<OutputNames>& outputs) {
  std::vector<std::pair<std::size_t, std::size_t>> clashes;
  std::unordered_map<std::string, std::size_t> first_of;
  first_of.reserve(outputs.size());
  for (std::size_t at = 0; at < outputs.size(); ++at) {
    if (outputs[at].first.empty()) continue;
    auto [first, added] = first_of.try_emplace(folded(outputs[at].first), at);
    if (!added) clashes.emplace_back(first->second, at);
  }
  return clashes;
}

// "'a', 'b' and 'c'"
std::string listed(const std::vector<std::string>& items) {
  std::string text;
  for (std::size_t at = 0; at < items.size(); ++at) {
    if (at > 0) text += at + 1 == items.size() ? " and " : ", ";
    text += items[at];
  }
  return text;
}

// Inputs of one stem in one directory (a coverage's NAME.lin and NAME.lab)
// would replace each other's outputs: their outputs keep the inputs'
// extensions instead, which is said. Names that clash even so are refused
// before anything is written.
std::string name_outputs_apart(CommandLine& line) {
  line.extension_kept.assign(line.in_files.size(), line.keep_extensions);
  std::vector<OutputNames> outputs = outputs_of(line);
  std::vector<std::pair<std::size_t, std::size_t>> clashes = clashes_of(outputs);
  if (clashes.empty()) return {};
  const auto [first, second] = clashes.front();
  std::string refusal = "'" + line.in_files[first] + "' and '" + line.in_files[second] +
                        "' would both be written as " + outputs[second].first + " and " +
                        outputs[second].second;
  if (line.keep_extensions) return refusal;
  for (auto [earlier, later] : clashes) line.extension_kept[earlier] = line.extension_kept[later] = true;
  std::vector<OutputNames> apart = outputs_of(line);
  if (!clashes_of(apart).empty()) return refusal;
  // One note for each name shared, in the order of the inputs.
  for (std::size_t head = 0; head < outputs.size(); ++head) {
    std::vector<std::string> inputs;
    std::vector<std::string> written;
    for (std::size_t at = head; at < outputs.size(); ++at) {
      bool same = at == head || std::any_of(clashes.begin(), clashes.end(), [&](const auto& clash) {
                    return clash.first == head && clash.second == at;
                  });
      if (!same) continue;
      inputs.push_back("'" + line.in_files[at] + "'");
      written.push_back(apart[at].first);
    }
    if (inputs.size() < 2) continue;
    line.notes.push_back(listed(inputs) + " would share " + outputs[head].first +
                         ": each output keeps its input's extension (" + listed(written) + ")");
  }
  return {};
}

// The file arguments, once the options are read.
CommandLine with_files(CommandLine line, std::vector<std::string> files) {
  switch (files.size()) {
    case 0:
      line.action = CommandLine::Action::Interactive;
      return line;
    case 1:
      // A dry run writes nothing and needs no name for it.
      if (line.dry_run) {
        line.action = CommandLine::Action::Convert;
        line.in_files = std::move(files);
        line.extension_kept.assign(1, line.keep_extensions);
        return line;
      }
      line.action = CommandLine::Action::Usage;
      line.refusal = "missing OUTFILE after '" + files[0] + "'";
      return line;
    default:
      break;
  }
  line.action = CommandLine::Action::Convert;
  line.out_file = files.back();
  files.pop_back();
  line.in_files = std::move(files);
  line.extension_kept.assign(line.in_files.size(), line.keep_extensions);
  // Found missing once, before any input is opened, rather than once a file.
  if (is_path_separator(line.out_file.back()) && !names_existing_directory(line.out_file))
    return refused("the target directory '" + line.out_file + "' does not exist");
  if (line.in_files.size() > 1) {
    if (!names_directory(line.out_file))
      return refused("target '" + line.out_file +
                     "' is not a directory: several inputs are converted into one");
    std::string missing = missing_answers(line);
    if (!missing.empty()) return refused("converting several files needs " + missing);
    std::string clash = name_outputs_apart(line);
    if (!clash.empty()) return refused(clash);
  }
  for (const std::string& in : line.in_files) {
    if (in != "-") continue;
    std::string missing = missing_answers(line);
    if (!missing.empty()) return refused("reading the data from standard input needs " + missing);
  }
  return line;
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
    std::string_view name = argument.substr(0, argument.find('='));
    const OptionRule* rule = option_named(name);
    if (rule == nullptr || (rule->value_name == nullptr && name.size() < argument.size()))
      return refused(unknown_option(argument, name));
    std::string_view value;
    if (rule->value_name != nullptr) {
      if (name.size() < argument.size()) {
        value = argument.substr(name.size() + 1);
      } else if (at + 1 < argc) {
        value = argv[++at];
      } else {
        return refused("option '" + std::string(name) + "' needs a value");
      }
    }
    std::string refusal = rule->apply(line, value);
    if (!refusal.empty()) return refused(refusal);
    // --help and --version answer at once, whatever else is given.
    if (line.action == CommandLine::Action::Help || line.action == CommandLine::Action::Version) return line;
  }
  // The text format's documentation file has no line for it.
  if (line.options.ref_system && line.options.format != OutputFormat::Binary)
    return refused("--ref-system needs --format vct: the .DVC of --format vec names no reference system");
  note_latlong_unit(line);
  return with_files(std::move(line), std::move(files));
}

OutputArgument output_argument_for(const std::string& in_file, const std::string& out_file,
                                   bool keep_extension, bool into_directory) {
  if (!into_directory && names_special_file(out_file))
    return {
        {},
        "The output name \"" + out_file +
            "\" is a device or a pipe, not a file name for the outputs (--dry-run checks an input without "
            "writing)"};
  auto named = [keep_extension](std::string name) -> OutputArgument {
    return {keep_extension ? extension_in_stem(name) : std::move(name), {}};
  };
  if (!into_directory && !names_directory(out_file)) return named(out_file);
  if (in_file == "-")
    return {{}, "The output directory \"" + out_file + "\" needs a file name: standard input has none"};
  std::string directory = out_file;
  if (!is_path_separator(directory.back())) directory += '/';
  return named(directory + std::string(last_part(in_file)));
}

std::string help_text() {
  std::string text =
      "Usage: kavlor [OPTIONS] [INFILE OUTFILE]\n"
      "  or:  kavlor [OPTIONS] INFILE... DIRECTORY\n"
      "  or:  kavlor --dry-run [OPTIONS] INFILE\n"
      "Convert ARC/Info ungenerate files (.UNG) to IDRISI vector files (.VEC, .DVC).\n"
      "Without file arguments a welcome screen and a dialogue ask for the files.\n"
      "\n"
      "Options, before, among or after the file arguments (-- ends them):\n";
  // The options' names in one column, as wide as the longest needs.
  auto names_of = [](const OptionRule& rule) {
    std::string names = rule.short_name != nullptr ? std::string(rule.short_name) + ", " : "    ";
    names += rule.name;
    if (rule.value_name != nullptr) names += std::string(" ") + rule.value_name;
    return names;
  };
  std::size_t width = 0;
  for (const OptionRule& rule : Options) width = std::max(width, names_of(rule).size());
  for (const OptionRule& rule : Options) {
    std::string names = names_of(rule);
    names.resize(width + 2, ' ');
    text += "  " + names + rule.help + "\n";
  }
  text +=
      "\n"
      "Given both --span and --unit, nothing is asked and the terminal is left\n"
      "alone. An INFILE of - reads the data from standard input; it, and several\n"
      "inputs, need both (but for a dry run, which asks nothing). A dry run prints\n"
      "each file's summary line (with --json but not -v, the JSON alone), and\n"
      "needs no OUTFILE for one input.\n"
      "\n"
      "The outputs: the extension of OUTFILE's last part (from its last full stop)\n"
      "is replaced by .VEC and .DVC, which are appended where it has none:\n"
      "out/roads.ung gives out/roads.VEC and out/roads.DVC. An OUTFILE that is a\n"
      "directory, or ends in /, takes the input's own name inside it. Inputs of one\n"
      "name there (a coverage's NAME.lin and NAME.lab) keep their extensions:\n"
      "out/NAME_lin.VEC, out/NAME_lab.VEC; --keep-extension names every output so,\n"
      "as separate runs into one directory need.\n"
      "\n"
      "Formats: vec, the text .VEC and .DVC that IDRISI for DOS reads; vct, the\n"
      "binary .vct and .vdc (IDRISI Vector A.1) that current IDRISI, QGIS and every\n"
      "GDAL-based tool open. The reference system of vct: plane (the default),\n"
      "latlong, utm-NNn or utm-NNs (zone 1 to 60), or an IDRISI .ref file's name;\n"
      "the EPSG codes EPSG:4326 (latlong), EPSG:326NN (utm-NNn) and EPSG:327NN\n"
      "(utm-NNs) name those of WGS 84.\n"
      "\n"
      "Exit status: 0 converted; 1 failed, that file's outputs not written (with\n"
      "several inputs: any of them, skipped, and the last line counts them); 2 a\n"
      "usage error (a missing OUTFILE or target directory, an unknown option, a\n"
      "bad value); 128+N interrupted by signal N.\n"
      "\n"
      "Examples:\n"
      "  kavlor --span 1 --unit m -v data/*.ung out/\n"
      "  zcat roads.ung.gz | kavlor --span 1 --unit m - roads.ung\n";
  return text;
}
