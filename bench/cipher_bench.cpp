// The envelope cipher: the fused kernels (every set this machine runs) beside the
// layer-by-layer reference, and the hex transport, on 1 KiB, 1 MiB and 64 MiB texts.
// Bytes per second count the plain text (encrypt) or the envelope (decrypt).
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "cipher/jami.h"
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

void encrypt_kernels(benchmark::State& state, const jami_detail::kernel_set* k) {
  const std::string text = text_of(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(jami_detail::encrypt_copy(text, *k));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

void decrypt_kernels(benchmark::State& state, const jami_detail::kernel_set* k) {
  const std::string env = jami::encryptFiveTimes(text_of(static_cast<std::size_t>(state.range(0))));
  for (auto _ : state) benchmark::DoNotOptimize(jami_detail::decrypt_copy(env, *k));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(env.size()));
}

void encrypt_reference(benchmark::State& state) {
  const std::string text = text_of(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(jami_detail::reference_encrypt(text));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

void decrypt_reference(benchmark::State& state) {
  const std::string env = jami::encryptFiveTimes(text_of(static_cast<std::size_t>(state.range(0))));
  for (auto _ : state) benchmark::DoNotOptimize(jami_detail::reference_decrypt(env));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(env.size()));
}

void encrypt_five_times(benchmark::State& state) {
  const std::string text = text_of(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(jami::encryptFiveTimes(text));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

void decrypt_five_times(benchmark::State& state) {
  const std::string env = jami::encryptFiveTimes(text_of(static_cast<std::size_t>(state.range(0))));
  for (auto _ : state) benchmark::DoNotOptimize(jami::decryptFiveTimes(env));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(env.size()));
}

void to_hex(benchmark::State& state) {
  const std::string bytes = text_of(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(jami::toHex(bytes));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

void from_hex(benchmark::State& state) {
  const std::string hex = jami::toHex(text_of(static_cast<std::size_t>(state.range(0))));
  for (auto _ : state) benchmark::DoNotOptimize(jami::fromHex(hex));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(hex.size()));
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("encryptFiveTimes", encrypt_five_times)->Apply(sizes);
  benchmark::RegisterBenchmark("decryptFiveTimes", decrypt_five_times)->Apply(sizes);
  for (const auto* k : jami_detail::available_kernels()) {
    benchmark::RegisterBenchmark((std::string("encrypt/") + k->name).c_str(), encrypt_kernels, k)
        ->Apply(sizes);
    benchmark::RegisterBenchmark((std::string("decrypt/") + k->name).c_str(), decrypt_kernels, k)
        ->Apply(sizes);
  }
  benchmark::RegisterBenchmark("encrypt/reference", encrypt_reference)->Apply(sizes);
  benchmark::RegisterBenchmark("decrypt/reference", decrypt_reference)->Apply(sizes);
  benchmark::RegisterBenchmark("toHex", to_hex)->Apply(sizes);
  benchmark::RegisterBenchmark("fromHex", from_hex)->Apply(sizes);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
