// Prints how fast the humidity conversions run (a figure, not a test).
#include "plant/humidity.h"

#include <chrono>
#include <cstdio>

int main() {
    constexpr int N = 20'000'000;
    double sum = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < N; ++i) {
        const double T = -10.0 + (i % 5000) * 0.01;
        sum += AbsHToRH(T, RHToAbsH(T, 50.0 + (i % 50)));
    }
    const auto t1 = std::chrono::steady_clock::now();
    const double ns = std::chrono::duration<double, std::nano>(t1 - t0).count() / N;
    std::fprintf(stderr, "checksum %.3f\n", sum); // keeps the loop from being optimised away
    std::printf("humidity_roundtrip_ns %.2f ns\n", ns);
    return 0;
}
