// The four operations of the software binary128 type, which armhf's slow path of the
// elementary functions runs on, against the compiler's __float128 (libgcc's soft-float) where
// there is one: the same operands, normal values of every sign and fraction over a few binades.

#include "portable/soft_quad.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace rangeconv {
namespace {

// Times one arithmetic operator per benchmark on 1024 operand pairs. The pairs start as raw
// 128-bit patterns drawn once and are converted to the type under test before the timed loop, so
// conversion costs nothing there.
constexpr int kOperands = 1024;

struct Operand {
    std::uint64_t hi, lo;
};

// The fixed seed gives every run and both types the same bits.
const std::vector<Operand>& operands() {
    static const std::vector<Operand> all = [] {
        std::mt19937_64 random(12345);
        std::vector<Operand> v(kOperands);
        // The mask keeps the sign and the top 48 fraction bits and clears the exponent, which is
        // then set to 0x3ff0 to 0x400f. With the bias 0x3fff that is 2^-15 to 2^16, so no operand
        // is zero, subnormal, infinite or NaN, and no division is by zero.
        for (Operand& o : v)
            o = {(random() & 0x8000ffffffffffffULL) | ((0x3ff0ULL + random() % 32) << 48),
                 random()};
        return v;
    }();
    return all;
}

// Left undefined, so each type needs its own specialization, declared before the benchmarks that
// use it.
template <typename T> T fromOperand(const Operand& o);
template <> SoftQuad fromOperand<SoftQuad>(const Operand& o) {
    return SoftQuad::fromBits(o.hi, o.lo);
}

template <typename T, typename Op> void run(benchmark::State& state, Op op) {
    std::vector<T> a, b;
    for (int i = 0; i < kOperands; ++i) {
        a.push_back(fromOperand<T>(operands()[i]));
        // 7 is coprime to 1024, so b is a permutation of a: i = 0 takes operand 3, i = 1 takes 10.
        // 6i + 3 is odd, so no operand meets itself.
        b.push_back(fromOperand<T>(operands()[(i * 7 + 3) % kOperands]));
    }
    for (auto _ : state) {
        for (int i = 0; i < kOperands; ++i) {
            T r = op(a[i], b[i]);
            // Keeps the compiler from dropping an unused result.
            benchmark::DoNotOptimize(r);
        }
    }
    // Makes the reported rate operations, not passes over the pairs, per second.
    state.SetItemsProcessed(state.iterations() * kOperands);
}

// Name is pasted into the function names, so it must be a single identifier.
#define RANGECONV_OPERATION_BENCHMARKS(Type, Name)                                                 \
    void BM_##Name##Add(benchmark::State& s) {                                                     \
        run<Type>(s, [](Type x, Type y) { return x + y; });                                        \
    }                                                                                              \
    void BM_##Name##Subtract(benchmark::State& s) {                                                \
        run<Type>(s, [](Type x, Type y) { return x - y; });                                        \
    }                                                                                              \
    void BM_##Name##Multiply(benchmark::State& s) {                                                \
        run<Type>(s, [](Type x, Type y) { return x * y; });                                        \
    }                                                                                              \
    void BM_##Name##Divide(benchmark::State& s) {                                                  \
        run<Type>(s, [](Type x, Type y) { return x / y; });                                        \
    }                                                                                              \
    BENCHMARK(BM_##Name##Add);                                                                     \
    BENCHMARK(BM_##Name##Subtract);                                                                \
    BENCHMARK(BM_##Name##Multiply);                                                                \
    BENCHMARK(BM_##Name##Divide);

RANGECONV_OPERATION_BENCHMARKS(SoftQuad, SoftQuad)

#ifdef __SIZEOF_FLOAT128__
__extension__ typedef __float128 Float128;
template <> Float128 fromOperand<Float128>(const Operand& o) {
    // Low word first, as a little-endian machine stores the value.
    const std::uint64_t w[2] = {o.lo, o.hi};
    Float128 q;
    std::memcpy(&q, w, sizeof q);
    return q;
}
RANGECONV_OPERATION_BENCHMARKS(Float128, Float128)
#endif

} // namespace
} // namespace rangeconv

BENCHMARK_MAIN();
