/*
** tests/browser/userhistory_test.cpp
** The typing history kept in memory: newest first with one entry per
** name and stamps that only grow, substring search, and the "recent"
** object collection bounded at 20 distinct texts.
*/
#include "browser/objectcollection.h"
#include "browser/userhistory.h"

#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

symbol *s(const char *t) { return gensym(t); }

std::vector<std::string> search(const char *cls, const char *text, std::vector<qlong> *dates) {
    qlong n = -1;
    historyentry *found = nullptr;
    userhistory_search(s(cls), text, &n, &found);
    std::vector<std::string> out;
    for (qlong i = 0; i < n; i++) {
        out.push_back(found[i].text->name);
        if (dates)
            dates->push_back(found[i].date);
    }
    sysmem_freeptr(found);
    return out;
}

TEST(UserHistory, MovesANameToTheFrontWithTheNextStampAndSearchesBySubstring) {
    userhistory_clear();
    userhistory_add(s("uh_newobj"), s("metro"), s("object"), nullptr);
    userhistory_add(s("uh_newobj"), s("cycle~"), s("object"), s(""));
    userhistory_add(s("uh_newobj"), s("metro"), s("object"), s(""));
    std::vector<qlong> dates;
    EXPECT_EQ(search("uh_newobj", "", &dates), (std::vector<std::string>{"metro", "cycle~"}));
    EXPECT_EQ(dates, (std::vector<qlong>{3, 2}));
    EXPECT_EQ(search("uh_newobj", "tro", nullptr), std::vector<std::string>{"metro"});
    EXPECT_TRUE(search("uh_newobj", "TRO", nullptr).empty());

    // A class never used leaves the caller's outputs as they were.
    qlong n = 77;
    historyentry *untouched = reinterpret_cast<historyentry *>(&n);
    userhistory_search(s("uh_never_used"), "", &n, &untouched);
    EXPECT_EQ(n, 77);
    EXPECT_EQ(untouched, reinterpret_cast<historyentry *>(&n));
}

TEST(ObjectCollection, RecentKeepsTheLastTwentyDistinctTextsNewestFirst) {
    objectcollection_clear();
    for (int i = 0; i < 25; i++)
        objectcollection_addtext(s("box"), s("newobj"), s("recent"),
                                 ("t " + std::to_string(i)).c_str());
    objectcollection_addtext(s("box"), s("newobj"), s("recent"), "t 10");
    objectcollection_addtext(s("box"), s("newobj"), s("recent"), "");
    symbol *texts[30] = {};
    ASSERT_EQ(objectcollection_gettexts(s("box"), s("newobj"), s("recent"), texts, 30), 20);
    EXPECT_EQ(texts[0], s("t 10"));
    EXPECT_EQ(texts[1], s("t 24"));
    EXPECT_EQ(texts[19], s("t 5")); // the five oldest went; "t 10" moved, not kept twice
    for (int i = 0; i < 60; i++)
        objectcollection_addtext(s("box"), s("newobj"), s("favorite"),
                                 ("f " + std::to_string(i)).c_str());
    EXPECT_EQ(objectcollection_gettexts(s("box"), s("newobj"), s("favorite"), nullptr, 0), 60);
    // A key that would be cut names no collection.
    const std::string long_ns(300, 'n');
    objectcollection_addtext(s(long_ns.c_str()), s("newobj"), s("recent"), "x");
    EXPECT_EQ(objectcollection_gettexts(s(long_ns.c_str()), s("newobj"), s("recent"), nullptr, 0),
              0);
}

} // namespace
