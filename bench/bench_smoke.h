#pragma once

// The test run starts every benchmark once under the sanitizers, only to
// see that it still runs: QOR_BENCH_SMOKE=1 tells it so. The full problem
// sizes would cost minutes there and prove nothing more, so a benchmark
// takes its sizes and fixed iteration counts through sized(), which keeps
// every path and gives small inputs. Without the variable nothing changes.
// Registrations may call it too: it reads only the environment.
#include <cstdlib>
#include <type_traits>

namespace qor::bench {

inline bool smoke() {
    static const bool on = [] {
        const char *value = std::getenv("QOR_BENCH_SMOKE");
        return value && *value && *value != '0';
    }();
    return on;
}

// `full` in a real run, `small` in the smoke run.
template <class T> T sized(T full, std::type_identity_t<T> small) { return smoke() ? small : full; }

} // namespace qor::bench
