#pragma once

namespace qor::test {

// The test program holds the tests of every folder under tests/; ctest runs
// a folder's share of them with --qor_folder=<folder>. Call after
// InitGoogleTest. Takes the flag out of argv and narrows the test filter to
// the folder's tests, keeping the exclusions the filter already names (a
// folder's shards exclude what runs in processes of their own). Returns
// false, having said why, when the flag is malformed, names a folder with
// no tests, comes with a filter that selects tests of its own, or when one
// suite's tests come from two folders (the folder's filter would run them
// in the wrong shards).
bool select_folder(int &argc, char **argv);

} // namespace qor::test
