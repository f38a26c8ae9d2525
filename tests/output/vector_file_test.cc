// The output files: the vector file's records to the byte, files written
// under hidden names and moved into place only at the end, and the outputs
// that are refused before anything is written.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>

#include "host/host_files.h"
#include "host/staged_output.h"
#include "numbers/record_text.h"
#include "numbers/vector_records.h"
#include "output/output_files.h"
#include "output_fixture.h"
#include "support/program.h"
#include "support/staging.h"

namespace {

using testing_support::crlf;

using output_testing::OutputTest;
using VectorFile = OutputTest;

// A point record, as the point reader hands it over.
void set_point(std::int32_t id, double x, double y) {
  char record[vector_record::PointRecordRoom];
  const CoordinateText none;
  char* end = vector_record::write_point_record(record, id, x, none, y, none);
  Records_Rite({record, static_cast<std::size_t>(end - record)});
}

// A line of any length from its text, as the line reader hands it over.
void set_line_text(std::int32_t id, const std::vector<std::pair<double, double>>& vertices) {
  RecordText text;
  const CoordinateText none;
  for (auto [x, y] : vertices) {
    char* out = text.reserve(vector_record::VertexLineRoom);
    text.advance(vector_record::write_vertex_line(out, x, none, y, none));
  }
  Line_Text_Rite(id, vertices.size(), text.text());
}

void finish_run() {
  Terminator_Rite();
  Close_Out_Files();
}

TEST_F(VectorFile, RecordsAreWrittenToTheByte) {
  struct Case {
    const char* name;
    std::function<void()> records;
    std::string expected;
  };
  const Case cases[] = {
      {"two points",
       [] {
         set_point(1, 1000.5, 2000.25);
         set_point(2, -3.75, 0.125);
       },
       testing_support::golden("WELLS.VEC")},
      {"one line from its text",
       [] {
         set_line_text(7, {{10, 20}, {10.5, 21.25}, {12.125, -4}});
       },
       testing_support::golden("ROADS.VEC")},
      {"no records", [] {}, "0 0\r\n"},
      {"IDs of 32 bits as read",
       [] {
         set_point(-2147483647 - 1, 0.1234567, 4500000);
         set_line_text(2147483647, {});
       },
       crlf({"-2147483648 1", "0.123457 4500000.000000", "2147483647 0", "0 0"})},
  };
  for (const Case& c : cases) {
    Open_Out_File();
    c.records();
    finish_run();
    EXPECT_EQ(dir_.read("OUT.VEC"), c.expected) << c.name;
    EXPECT_EQ(dir_.read("OUT.DVC"), "") << c.name;
  }
  EXPECT_EQ(dir_.entries(), (std::vector<std::string>{"OUT.DVC", "OUT.VEC"}));
}

// Far more than one buffer, through a disk that takes a few bytes at a time
// and is interrupted now and then: every byte arrives, in order.
TEST_F(VectorFile, ShortAndInterruptedWritesLoseNothing) {
  auto real_write = real_host_files().write;
  int calls = 0;
  host_files().write = [&](int fd, const void* data, size_t size) -> ssize_t {
    if (++calls % 3 == 0) {
      errno = EINTR;
      return -1;
    }
    return real_write(fd, data, std::min<size_t>(size, 4093));
  };
  Open_Out_File();
  std::string expected;
  std::vector<std::pair<double, double>> vertices;
  for (int i = 0; i < 60'000; ++i) {
    double x = i * 1.000001 - 20'000;
    double y = i / 7.0;
    vertices.emplace_back(x, y);
    char line[96];
    std::snprintf(line, sizeof line, " %f %f\r\n", x, y);
    expected += line;
  }
  set_line_text(12, vertices);
  finish_run();
  EXPECT_EQ(dir_.read("OUT.VEC"), "12 60000\r\n" + expected + "0 0\r\n");
}

std::vector<std::string> hidden_entries(const testing_support::ScratchDirectory& dir) {
  std::vector<std::string> hidden;
  for (const std::string& name : dir.entries())
    if (name[0] == '.') hidden.push_back(name);
  return hidden;
}

// Staged outputs have no name where the file system offers unnamed files,
// and hidden names beside their targets where it refuses them.
class StagedVectorFile : public VectorFile, public testing::WithParamInterface<testing_support::Staging> {
 protected:
  void SetUp() override {
    VectorFile::SetUp();
    host_files() = testing_support::host_files_staging(GetParam());
  }
  bool unnamed() const { return GetParam() == testing_support::Staging::Unnamed; }
};

TEST_P(StagedVectorFile, OutputsStayHiddenUntilTheRunCompletes) {
  Open_Out_File();
  EXPECT_EQ(State.VecOutput->unnamed(), unnamed());
  set_point(1, 2, 3);
  Terminator_Rite();
  std::vector<std::string> hidden = hidden_entries(dir_);
  if (unnamed()) {
    EXPECT_EQ(dir_.entries(), std::vector<std::string>{});
  } else {
    ASSERT_EQ(hidden.size(), 2u);
    EXPECT_EQ(hidden[0].rfind(".OUT.DVC.kavlor-", 0), 0u) << hidden[0];
    EXPECT_EQ(hidden[1].rfind(".OUT.VEC.kavlor-", 0), 0u) << hidden[1];
    EXPECT_EQ(dir_.entries().size(), 2u);
  }
  Close_Out_Files();
  EXPECT_EQ(dir_.entries(), (std::vector<std::string>{"OUT.DVC", "OUT.VEC"}));
}

TEST_F(VectorFile, AnAbandonedRunLeavesExistingFilesAsTheyWere) {
  dir_.write("OUT.VEC", "old vector\r\n");
  Open_Out_File();
  set_point(1, 2, 3);
  State.VecOutput.reset();
  State.DvcOutput.reset();
  EXPECT_EQ(dir_.entries(), (std::vector<std::string>{"OUT.VEC"}));
  EXPECT_EQ(dir_.read("OUT.VEC"), "old vector\r\n");
}

TEST_P(StagedVectorFile, AnInterruptRemovesTheTemporaryFiles) {
  Open_Out_File();
  remove_temporary_files_from_signal();
  EXPECT_TRUE(dir_.entries().empty());
}

INSTANTIATE_TEST_SUITE_P(Staging, StagedVectorFile, testing::ValuesIn(testing_support::host_stagings()),
                         [](const auto& staging) { return testing_support::name_of(staging.param); });

mode_t permissions_of(const std::string& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  return info.st_mode & 0777;
}

TEST_F(VectorFile, PermissionsAreThoseOfAPlainCreateOrOfTheReplacedFile) {
  mode_t mask = ::umask(022);
  dir_.write("OUT.VEC", "old");
  ::chmod(path("OUT.VEC").c_str(), 0640);
  Open_Out_File();
  finish_run();
  EXPECT_EQ(permissions_of(path("OUT.VEC")), 0640u);
  EXPECT_EQ(permissions_of(path("OUT.DVC")), 0644u);
  ::umask(mask);
}

// The input file as the reader opens it.
void open_as_input(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY);
  struct stat info {};
  ::fstat(fd, &info);
  State.Input = std::make_unique<InputFile>(fd, path, info);
}

// Each refusal names the path, the reason and that it is an output (DIR in
// the reason stands for the directory), ends the run with status 1, and
// leaves the directory as it was.
struct Refusal {
  const char* name;
  std::function<void(VectorFile&)> arrange;
  bool vec_refused;  // else the documentation file is
  const char* reason;
  friend void PrintTo(const Refusal& c, std::ostream* os) { *os << c.name; }
};

class OutputThatCannotBeCreated : public VectorFile, public testing::WithParamInterface<Refusal> {};

TEST_P(OutputThatCannotBeCreated, IsRefusedWithTheReason) {
  const Refusal& c = GetParam();
  c.arrange(*this);
  std::vector<std::string> before = dir_.entries();
  EXPECT_EQ(testing_support::exit_status_of([] { Open_Out_File(); }), 1);
  std::string refused = c.vec_refused ? State.VecOutPath : State.DvcOutPath;
  std::string reason = c.reason;
  if (reason.find("DIR") != std::string::npos) reason.replace(reason.find("DIR"), 3, dir_.path().string());
  EXPECT_EQ(errors(), "kavlor: " + refused + " was not opened! " + reason + " (an output)\n");
  State.VecOutput.reset();  // as the driver does after a failure
  EXPECT_EQ(dir_.entries(), before);
}

const Refusal Refusals[] = {
    Refusal{"MissingDirectory",
            [](VectorFile& t) {
              State.VecOutPath = t.path("none/OUT.VEC");
              State.DvcOutPath = t.path("none/OUT.DVC");
            },
            true, "The directory DIR/none does not exist"},
    Refusal{"OutputIsTheInput",
            [](VectorFile& t) {
              t.dir_.write("OUT.DVC", "1 1 1\r\nEND\r\n");
              open_as_input(t.path("OUT.DVC"));
            },
            false, "It is the input file"},
    Refusal{"OutputIsADirectory", [](VectorFile& t) { std::filesystem::create_directory(t.path("OUT.VEC")); },
            true, "Is a directory"},
    Refusal{"ExistingFileMayNotBeWritten",
            [](VectorFile& t) {
              t.dir_.write("OUT.DVC", "kept");
              ::chmod(t.path("OUT.DVC").c_str(), 0444);
              // Root may write it all the same: the host refuses as it
              // would refuse anyone else.
              auto real_open = real_host_files().open;
              std::string target = t.path("OUT.DVC");
              host_files().open = [real_open, target](int directory, const char* path, int flags,
                                                      mode_t mode) {
                if (path == target && geteuid() == 0) {
                  errno = EACCES;
                  return -1;
                }
                return real_open(directory, path, flags, mode);
              };
            },
            false, "Permission denied"},
    Refusal{"DocumentationFileCannotBeMade",
            [](VectorFile&) {
              // The vector file is staged; the documentation file can be
              // staged in neither way.
              auto real_open = real_host_files().open;
              auto staged = std::make_shared<bool>(false);
              host_files().open = [real_open, staged](int directory, const char* path, int flags,
                                                      mode_t mode) {
                if (!testing_support::stages_an_output(path, flags))
                  return real_open(directory, path, flags, mode);
                if (*staged) {
                  errno = EMFILE;
                  return -1;
                }
                int fd = real_open(directory, path, flags, mode);
                *staged = fd >= 0;
                return fd;
              };
            },
            false, "Too many open files"}};

INSTANTIATE_TEST_SUITE_P(Cases, OutputThatCannotBeCreated, testing::ValuesIn(Refusals),
                         [](const testing::TestParamInfo<Refusal>& case_info) {
                           return std::string(case_info.param.name);
                         });

}  // namespace
