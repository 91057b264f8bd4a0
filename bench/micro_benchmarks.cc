// Micro-benchmarks of the hot paths: the line reader, the cleaning and the
// screen model's print. Built with the project, run by hand:
//   build/bench/glem2_micro_benchmarks
#include <benchmark/benchmark.h>

#include "base/run_error.h"
#include "text/clean_line.h"
#include "screen/cell_screen.h"
#include "screen/stream_screen.h"
#include "screen/text_screen.h"
#include "support/fake_file_system.h"
#include "support/string_sink.h"
#include "text/line_reader.h"

namespace glem2 {
namespace {

std::string sample_text(std::size_t lines) {
  std::string text;
  for (std::size_t i = 0; i < lines; ++i) {
    text += std::string(i % 7, ' ') + "the quick brown fox jumps over the lazy dog " +
            std::to_string(i) + std::string(i % 4, ' ') + "\r\n";
  }
  return text;
}

// The file system, table and reader are built again for each pass, since a pass reads the file to
// its end; that setup is part of the measured time.
void BM_ReadLine(benchmark::State& state) {
  std::string content = sample_text(10000);
  for (auto _ : state) {
    host::FakeFileSystem fs;
    fs.add_file("/IN.TXT", content);
    FileTable table;
    OpenSteps steps(fs, table);
    DeviceAccess access;
    FileIo io(fs, access);
    LineReader reader(steps, io);
    reader.open_for_reading("\\IN.TXT", 1);
    std::string line;
    // The inner loop has no exit of its own: the RunError that read_line throws once no line is
    // left ends the pass.
    try {
      for (;;) {
        reader.read_line(1, line);
        benchmark::DoNotOptimize(line.data());
      }
    } catch (const RunError&) {
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * content.size()));
}
BENCHMARK(BM_ReadLine);

// The 55 bytes hold six spaces at either end, so both strips have work and 43 characters stay.
void BM_Clean(benchmark::State& state) {
  std::string raw = "      the quick brown fox jumps over the lazy dog      ";
  for (auto _ : state) {
    benchmark::DoNotOptimize(strip_trailing_spaces(strip_leading_spaces(raw)).size());
  }
}
BENCHMARK(BM_Clean);

// Argument 0 times the cell screen, 1 the stream screen.
void BM_PrintOnTheModel(benchmark::State& state) {
  StringSink out;
  std::unique_ptr<TextScreen> cells = std::make_unique<CellScreen>(80, 25, out);
  std::unique_ptr<TextScreen> stream = std::make_unique<StreamScreen>(80, 25, out);
  TextScreen& screen = state.range(0) == 1 ? *stream : *cells;
  std::string raw = "the quick brown fox jumps over the lazy dog, sixty characters";
  for (auto _ : state) {
    // Going back to column 1 makes each print start alike, and the 61 characters fit the 80
    // columns.
    screen.move_to(24, 1);
    screen.print(raw, false);
    // Emptying the sink past 1 MiB keeps a long run from growing it without bound.
    if (out.bytes().size() > (1 << 20)) out.reset();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * raw.size()));
}
BENCHMARK(BM_PrintOnTheModel)->Arg(0)->Arg(1);

}  // namespace
}  // namespace glem2
