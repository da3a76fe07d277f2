// Evaluating one long numeric argument: a `setnum` line of about 1 MB (some 250,000
// terms mixing every operator). One step runs the whole expression, so its cost is the
// step's.
//
//   tessaly_bench_expression [BYTES] [RUNS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "script/interpreter.h"

int main(int argc, char** argv) {
    using namespace tessaly;
    const long bytes = argc > 1 ? std::max(16L, std::atol(argv[1])) : 1L << 20;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const char* terms[] = {"+3", "*2", "-1", ":2", "/4", "+7"};
    std::string expression = "1";
    for (size_t i = 0; expression.size() < static_cast<size_t>(bytes); ++i) expression += terms[i % 6];

    Engine engine;
    double best = 1e300;
    std::string result;
    for (int run = 0; run < runs; ++run) {
        auto start = std::chrono::steady_clock::now();
        result = evaluateNumber(engine, expression);
        std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
    }
    std::printf("expression of %zu bytes: %.2f ms (best of %d), result %s\n", expression.size(), best, runs,
                result.c_str());
    return 0;
}
