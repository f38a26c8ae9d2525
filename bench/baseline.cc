// The reference point of the benchmark: the conversion written the
// straightforward C stdio way, as the DOS original was. fscanf for every
// entry, an ftell/fgetc/fseek look-ahead for END after every number that may
// end an entry, one fprintf per record. It handles well-formed files (such as
// the generated ones) and writes the same vector file as kavlor.
//
//   kavlor_bench_baseline IN.UNG OUT.UNG    (span and unit key on stdin)
//
// Headless by design: no status line and no delays, as kavlor without a
// terminal, so that the two are timed doing the same work.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct Baseline {
  const char* InPath = nullptr;
  char VecOutPath[4096] = {};
  char DvcOutPath[4096] = {};
  std::FILE* Input = nullptr;
  std::FILE* VecOutput = nullptr;
  std::FILE* DvcOutput = nullptr;
  char File_ID = 0;
  int Feature_ID = 0;
  long PointerPosition = 0;
  // Slot 0 unused, as in the original tables; the point table grows because
  // the bounds are folded only after the last point.
  std::vector<double> PointX = std::vector<double>(1);
  std::vector<double> PointY = std::vector<double>(1);
  double LineX[1000] = {};
  double LineY[1000] = {};
  double MinX = 9.22E+18;
  double MinY = 9.22E+18;
  double MaxX = -9.22E+20;
  double MaxY = -9.22E+18;
};

Baseline S;

[[noreturn]] void die(const char* what) {
  std::fprintf(stderr, "kavlor_bench_baseline: %s\n", what);
  std::exit(1);
}

// DOS text mode did this inside the C library: a CR is never seen.
int text_getc(std::FILE* file) {
  int ch = std::fgetc(file);
  while (ch == '\r') ch = std::fgetc(file);
  return ch;
}

bool Look_For_End(char* buffer) {
  S.PointerPosition = std::ftell(S.Input);
  (void)text_getc(S.Input);  // the character after the last number, never examined
  int length = 0;
  while (length < 3) {
    int ch = text_getc(S.Input);
    if (ch == EOF) break;
    buffer[length++] = static_cast<char>(ch);
    if (ch == '\n') break;
  }
  buffer[length] = '\0';
  return std::strcmp(buffer, "END") == 0;
}

void Return_To_Saved_Position() { std::fseek(S.Input, S.PointerPosition, SEEK_SET); }

void Open_In_File() {
  S.Input = std::fopen(S.InPath, "r");
  if (S.Input == nullptr) die("input not opened");
  std::fseek(S.Input, -9, SEEK_END);
  int probe = text_getc(S.Input);
  if (probe == 'N') {
    S.File_ID = 'L';
  } else if (probe >= '0' && probe <= '9') {
    S.File_ID = 'P';
  } else {
    die("End of File reached...exiting program");
  }
  std::fseek(S.Input, 0, SEEK_SET);
  std::clearerr(S.Input);
}

void Open_Out_File() {
  S.VecOutput = std::fopen(S.VecOutPath, "wb");
  if (S.VecOutput == nullptr) die("vector file not opened");
  S.DvcOutput = std::fopen(S.DvcOutPath, "wb");
  if (S.DvcOutput == nullptr) die("documentation file not opened");
}

void Point_Rite(std::size_t PointCount) {
  std::fprintf(S.VecOutput, "%d 1\r\n%f %f\r\n", S.Feature_ID, S.PointX[PointCount], S.PointY[PointCount]);
}

void Line_Rite(int VertexCount) {
  std::fprintf(S.VecOutput, "%d %d\r\n", S.Feature_ID, VertexCount);
  for (int Counter = 1; Counter <= VertexCount; ++Counter)
    std::fprintf(S.VecOutput, " %f %f\r\n", S.LineX[Counter], S.LineY[Counter]);
}

void Fold(double x, double y) {
  if (x < S.MinX) S.MinX = x;
  if (y < S.MinY) S.MinY = y;
  if (x > S.MaxX) S.MaxX = x;
  if (y > S.MaxY) S.MaxY = y;
}

void Min_Max(std::size_t NumElements) {
  for (std::size_t Counter = 1; Counter <= NumElements; ++Counter) {
    if (S.File_ID == 'P') Fold(S.PointX[Counter], S.PointY[Counter]);
    if (S.File_ID == 'L') Fold(S.LineX[Counter], S.LineY[Counter]);
  }
}

void Point_Read() {
  std::size_t PointCount = 0;
  char End[4];
  do {
    ++PointCount;
    double x = 0;
    double y = 0;
    if (std::fscanf(S.Input, " %d %lf %lf", &S.Feature_ID, &x, &y) != 3) die("malformed point entry");
    S.PointX.push_back(x);
    S.PointY.push_back(y);
    Point_Rite(PointCount);
    bool found = Look_For_End(End);
    Return_To_Saved_Position();
    if (found) break;
  } while (true);
  Min_Max(PointCount);
}

void Line_Read() {
  char Fin[5];
  char End[5];
  do {
    int VertexCount = 2;
    if (std::fscanf(S.Input, " %d %lf %lf %lf %lf", &S.Feature_ID, &S.LineX[1], &S.LineY[1], &S.LineX[2],
                    &S.LineY[2]) != 5)
      die("malformed line entry");
    while (!Look_For_End(Fin)) {
      Return_To_Saved_Position();
      if (++VertexCount > 999) die("more than 999 vertices in a line");
      if (std::fscanf(S.Input, " %lf %lf", &S.LineX[VertexCount], &S.LineY[VertexCount]) != 2)
        die("malformed vertex");
    }
    Line_Rite(VertexCount);
    Min_Max(static_cast<std::size_t>(VertexCount));
    bool done = Look_For_End(End);
    Return_To_Saved_Position();
    if (done) break;
  } while (true);
}

void Make_DVC() {
  double CoordSpan = 0;
  if (std::scanf(" %lf%*[^\n]", &CoordSpan) < 1) die("no span on standard input");
  static const char* const kUnits[][2] = {{"m", "m"},  {"f", "ft"},  {"k", "km"},
                                          {"i", "mi"}, {"d", "deg"}, {"r", "rad"}};
  const char* CoordUnit = nullptr;
  while (CoordUnit == nullptr) {
    char key = 0;
    if (std::scanf(" %c%*[^\n]", &key) < 1) die("no unit key on standard input");
    if (key >= 'A' && key <= 'Z') key = static_cast<char>(key - 'A' + 'a');
    for (const auto& unit : kUnits)
      if (unit[0][0] == key) CoordUnit = unit[1];
  }
  std::fprintf(S.DvcOutput, "title       : Conversion of %s\r\n", S.InPath);
  std::fprintf(S.DvcOutput, "data type   : integer\r\n");
  std::fprintf(S.DvcOutput, "file type   : ascii\r\n");
  std::fprintf(S.DvcOutput, "object type : %s\r\n", S.File_ID == 'P' ? "point" : "line");
  std::fprintf(S.DvcOutput, "coord. span :   %E\r\n", CoordSpan);
  std::fprintf(S.DvcOutput, "coord. unit : %s\r\n", CoordUnit);
  std::fprintf(S.DvcOutput, "min X       : %E\r\n", S.MinX);
  std::fprintf(S.DvcOutput, "max X       : %E\r\n", S.MaxX);
  std::fprintf(S.DvcOutput, "min Y       : %E\r\n", S.MinY);
  std::fprintf(S.DvcOutput, "max Y       : %E\r\n", S.MaxY);
}

void Finalize() {
  std::fclose(S.Input);
  std::fprintf(S.VecOutput, "0 0\r\n");
  bool failed = std::fclose(S.VecOutput) != 0;
  failed = std::fclose(S.DvcOutput) != 0 || failed;
  if (failed) die("write failed");
}

// The last four characters of the output argument give way to the extensions.
void Name_Outputs(const char* out) {
  std::size_t length = std::strlen(out);
  if (length < 4 || length >= sizeof S.VecOutPath) die("output name too short or too long");
  std::memcpy(S.VecOutPath, out, length - 4);
  std::memcpy(S.DvcOutPath, out, length - 4);
  std::memcpy(S.VecOutPath + length - 4, ".VEC", 5);
  std::memcpy(S.DvcOutPath + length - 4, ".DVC", 5);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: kavlor_bench_baseline IN.UNG OUT.UNG\n");
    return 2;
  }
  S.InPath = argv[1];
  Name_Outputs(argv[2]);
  Open_In_File();
  Open_Out_File();
  if (S.File_ID == 'P') Point_Read();
  if (S.File_ID == 'L') Line_Read();
  Make_DVC();
  Finalize();
  return 0;
}
