#pragma once

// Small helpers for tests that build classes of their own.
#include "qor/types.h"

#include <atomic>
#include <string>

namespace qor::test {

// Any function as a method pointer, the way classes store them.
template <class F> method M(F *fn) {
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(fn));
}

// A class name no other test has used: registered classes stay for the
// life of the process, so every test names its own.
inline std::string unique_name(const char *prefix, const char *stem) {
    static std::atomic<int> serial{0};
    return std::string(prefix) + stem + "_" + std::to_string(++serial);
}

} // namespace qor::test
