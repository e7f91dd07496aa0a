/*
** core/symbols/symbol_context.cpp
** Context numbering of "---" names: a process-wide switch and a three-digit
** number that gensym puts in place of the hyphens. Each gensym reads the
** digits into its own key, so threads making such names at once never
** share a buffer.
*/
#include "core/symbols/symbol_table.h"

#include <atomic>

namespace qor {
namespace {

std::atomic<bool> g_context_in_use{false};
std::atomic<int> g_context_number{0}; // 0 to 999

} // namespace

bool symbol_context_digits(char digits[3]) {
    if (!g_context_in_use.load(std::memory_order_relaxed))
        return false;
    int n = g_context_number.load(std::memory_order_relaxed);
    digits[0] = static_cast<char>('0' + n / 100);
    digits[1] = static_cast<char>('0' + n / 10 % 10);
    digits[2] = static_cast<char>('0' + n % 10);
    return true;
}

} // namespace qor

extern "C" {

void utils_setcontext(void *, qlong number) {
    // The last three digits of the magnitude: a negative number must not
    // turn into characters below '0'.
    uint64_t magnitude =
        number < 0 ? 0 - static_cast<uint64_t>(number) : static_cast<uint64_t>(number);
    qor::g_context_number.store(static_cast<int>(magnitude % 1000), std::memory_order_relaxed);
}

qlong utils_usecontext(qlong on) {
    return qor::g_context_in_use.exchange(on != 0, std::memory_order_relaxed) ? 1 : 0;
}

qlong utils_contextinuse(void) {
    return qor::g_context_in_use.load(std::memory_order_relaxed) ? 1 : 0;
}

qlong utils_getcontextnumber(void) { return qor::g_context_number.load(std::memory_order_relaxed); }

} // extern "C"
