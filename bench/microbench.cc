// Microbenchmarks of the per-number entry points of the hot loop (parsing a
// coordinate, formatting one), on numbers shaped like the generated files'.
// The whole-run figures come from bench/run.sh; these show what one number
// costs.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "numbers/number_format.h"
#include "numbers/numbers.h"

namespace {

// Coordinates of 1 to 6 decimals in the generated files' range, from a fixed
// sequence so every run times the same numbers.
std::vector<double> sample_coordinates() {
  std::vector<double> values;
  std::uint64_t state = 1;
  static constexpr double kScale[] = {10, 100, 1e3, 1e4, 1e5, 1e6};
  for (int i = 0; i < 4096; ++i) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    int decimals = static_cast<int>((state >> 60) % 6);
    auto whole = static_cast<std::int64_t>((state >> 20) % 5'000'000'000'000ull);
    values.push_back(static_cast<double>(whole % static_cast<std::int64_t>(5e6 * kScale[decimals])) /
                     kScale[decimals]);
  }
  return values;
}

void WriteFixed6(benchmark::State& state) {
  const std::vector<double> values = sample_coordinates();
  char text[number_format::MaxFixedLength];
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(number_format::write_fixed6(text, values[i++ & 4095]));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(WriteFixed6);

void WriteInteger(benchmark::State& state) {
  char text[number_format::MaxIntegerLength];
  std::int64_t id = 1;
  for (auto _ : state) {
    benchmark::DoNotOptimize(number_format::write_integer(text, id++ % 1'000'000));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(WriteInteger);

// The same coordinates as the input holds them: "%f" text with the trailing
// zeros dropped, so 1 to 6 decimals, each followed by a blank.
void ParseCoordinate(benchmark::State& state) {
  std::vector<std::string> texts;
  for (double value : sample_coordinates()) {
    char text[number_format::MaxFixedLength];
    std::string s(text, number_format::write_fixed6(text, value));
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s += '0';
    texts.push_back(s + ' ');
  }
  std::size_t i = 0;
  for (auto _ : state) {
    const std::string& text = texts[i++ & 4095];
    double value = 0;
    benchmark::DoNotOptimize(parse_coordinate_prefix(text.data(), text.data() + text.size(), value));
    benchmark::DoNotOptimize(value);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ParseCoordinate);

}  // namespace

BENCHMARK_MAIN();
