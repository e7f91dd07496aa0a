/*
** tests/objects/storage/stripnote_test.cpp
** "stripnote": a pitch passes, velocity first, only while the stored
** velocity is not zero; floats truncated, NaN as zero.
*/
#include "storage_fixture.h"

namespace {

using namespace qor::test;
using namespace qor::test::storage;

using StripnoteObject = StorageCases;

TEST_F(StripnoteObject, PassesNoteOnsVelocityFirstAndDropsNoteOffs) {
    check({
        {"stripnote", {{"60"}}, {}},
        {"stripnote", {{"100", 1}, {"60"}, {"0", 1}, {"60"}}, {"1: int 100", "0: int 60"}},
        {"stripnote", {{"64", 1}, {"60.7"}}, {"1: int 64", "0: int 60"}},
        {"stripnote", {{"2.5", 1}, {"60"}}, {"1: int 2", "0: int 60"}},
        {"stripnote", {{"ft1 64.9"}, {"61"}}, {"1: int 64", "0: int 61"}},
        {"stripnote", {{"list 62 90"}}, {"1: int 90", "0: int 62"}},
        {"stripnote", {{"64", 1}, {"nan"}, {"1e300"}},
         {"1: int 64", "0: int 0", "1: int 64", "0: int 9223372036854775807"}},
        {"stripnote", {{"100", 1}, {"nan", 1}, {"60"}, {"0.9", 1}, {"60"}}, {}},
    });
}

} // namespace
