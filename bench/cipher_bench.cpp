// The envelope cipher: the fused kernels (every set this machine runs) beside the
// layer-by-layer reference, and the hex transport, on 1 KiB, 1 MiB and 64 MiB texts.
// Bytes per second count the plain text (encrypt) or the envelope (decrypt).
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "cipher/jami.h"
#include "cipher/kernels.h"
#include "cipher/rounds.h"

namespace {

std::string text_of(std::size_t n) {
  std::mt19937_64 rng(n);
  std::string s(n, '\0');
  for (auto& c : s) c = static_cast<char>(rng());
  return s;
}

void sizes(benchmark::internal::Benchmark* b) {
  b->Arg(1 << 10)->Arg(1 << 20)->Arg(64 << 20)->Unit(benchmark::kMicrosecond);
}

// Registers `op` timed on the input that `prepare` makes from a random text of each size;
// bytes per second count that input.
template <typename Prepare, typename Op>
void add(const std::string& name, Prepare prepare, Op op) {
  benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& state) {
    const std::string input = prepare(text_of(static_cast<std::size_t>(state.range(0))));
    for (auto _ : state) benchmark::DoNotOptimize(op(input));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(input.size()));
  })->Apply(sizes);
}

std::string plain(std::string text) { return text; }
std::string sealed(const std::string& text) { return jami::encryptFiveTimes(text); }
std::string hex(const std::string& text) { return jami::toHex(text); }

}  // namespace

int main(int argc, char** argv) {
  using namespace jami_detail;
  add("encryptFiveTimes", plain, jami::encryptFiveTimes);
  add("decryptFiveTimes", sealed, jami::decryptFiveTimes);
  for (const kernel_set* k : available_kernels()) {
    add(std::string("encrypt/") + k->name, plain,
        [k](const std::string& t) { return encrypt_copy(t, *k); });
    add(std::string("decrypt/") + k->name, sealed,
        [k](const std::string& e) { return decrypt_copy(e, *k); });
  }
  add("encrypt/reference", plain, reference_encrypt);
  add("decrypt/reference", sealed, reference_decrypt);
  add("toHex", plain, jami::toHex);
  add("fromHex", hex, jami::fromHex);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
