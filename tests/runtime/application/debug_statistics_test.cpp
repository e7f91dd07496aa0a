// The debug statistics with no "qordebug" class: every report is refused,
// and a report made while nothing listens must not send the class loader
// searching the disk, since boxes and views report on every make and free.
#include "runtime/application/debug_statistics.h"

#include "files/class_loader.h"
#include "support/boot.h"
#include "qor/atom.h"
#include "qor/symbol.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Counts the loads asked for the statistics class and defines none.
struct StatisticsLoads {
    int asked = 0;
    qor::ClassLoadHookSlot previous;

    StatisticsLoads() { previous = qor::class_load_sethook(&StatisticsLoads::load, this); }
    ~StatisticsLoads() { qor::class_load_sethook(previous.hook, previous.context); }

    static qerr load(symbol *name, void *self) {
        if (std::strcmp(name->name, "qordebug") == 0)
            static_cast<StatisticsLoads *>(self)->asked++;
        return QERR_GENERIC;
    }
};

TEST(DebugStatistics, RefusesEveryReportWithoutItsClass) {
    qor::test::boot();
    StatisticsLoads loads;
    atom a;
    atom_setlong(&a, 3);
    EXPECT_EQ(qordebug_isenabled(), 0);
    EXPECT_EQ(qordebug_setatoms("jbox_instances", 1, &a), -1);
    EXPECT_EQ(qordebug_setatoms(nullptr, 1, &a), -1);
    EXPECT_EQ(qordebug_setformat("jbox_instances", "%ld", 3L), 0);
    EXPECT_EQ(qordebug_setformat("patcherview_bytecount", "%ld %s", 3L, "x"), 0);
}

TEST(DebugStatistics, AFormattedReportWithNoInstanceSearchesForNoClass) {
    qor::test::boot();
    StatisticsLoads loads;
    for (const char *name : {"jbox_instances", "jpatcher_instances", "patcherview_instances"})
        qordebug_setformat(name, "%ld", 1L);
    EXPECT_EQ(loads.asked, 0);
}

} // namespace
