#pragma once

namespace qor::test {

// Runs the early start-up steps that the built subsystems offer, in the
// order the application runs them. Safe to call more than once.
void boot();

} // namespace qor::test
