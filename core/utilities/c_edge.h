/*
** core/utilities/c_edge.h
** The C edge. An exported entry whose C++ insides can throw (containers,
** strings, JUCE objects, threads) runs them through edge(), which turns any
** exception into the entry's documented failure result, so that none ever
** unwinds into a C caller. Arguments are checked before edge() is reached;
** what holds inside is asserted, not checked again.
*/
#pragma once

#include <exception>
#include <new>
#include <type_traits>
#include <utility>

namespace qor {

/* Posts a bug line for an exception that is not a failed allocation
   (`what` may be null). Never throws, and stays silent when it is
   reached again while posting, so a failing console cannot recurse. */
void edge_report(const char *what) noexcept;

/* body() when it returns; `on_failure` when it throws. A failed allocation
   is silent (posting would allocate); anything else is reported as a bug.
   The result type is body's, so a qerr_code or nullptr converts to it. */
template <class F, class R = std::invoke_result_t<F &>>
R edge(std::type_identity_t<R> on_failure, F &&body) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc &) {
        return on_failure;
    } catch (const std::exception &e) {
        edge_report(e.what());
        return on_failure;
    } catch (...) {
        edge_report(nullptr);
        return on_failure;
    }
}

/* The same for an entry with no result: a throwing body just stops.
   True when body() returned. */
template <class F> bool edge(F &&body) noexcept {
    return edge(false, [&body] {
        body();
        return true;
    });
}

} // namespace qor
