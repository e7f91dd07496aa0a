// The slot list as the link, the framework and the recording stand-ins
// expand it: 32 groups in order with their counts, 1,939 slots, 1,934
// names, and the five names handed over twice at their places.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// One group as the list spells it out: count is the number the list declares, slots holds what
// really stands there, and again runs parallel to slots.
struct Group {
    int number;
    std::string name;
    int count;
    std::vector<std::string> slots;
    std::vector<bool> again; // the slot repeats a name the list handed over before
};

// Turns the list into statements: with the macros below, including slots.def in the function body
// appends its groups and slots in the order of the file.
std::vector<Group> read_list() {
    std::vector<Group> groups;
#define QOR_GROUP(n, name, c) groups.push_back({n, #name, c, {}, {}});
// Adds to the group opened last, so a slot has to stand after a QOR_GROUP line; with no group yet,
// back() would be undefined.
#define QOR_SLOT(name)                                                                             \
    groups.back().slots.push_back(#name);                                                          \
    groups.back().again.push_back(false);
#define QOR_SLOT_AGAIN(name)                                                                       \
    groups.back().slots.push_back(#name);                                                          \
    groups.back().again.push_back(true);
// Catches a group closed under a number other than the one it was opened with.
#define QOR_GROUP_END(n, name) EXPECT_EQ(groups.back().number, n) << #name;
#include "apilink/slots.def"
#undef QOR_GROUP
#undef QOR_SLOT
#undef QOR_SLOT_AGAIN
#undef QOR_GROUP_END
    return groups;
}

TEST(SlotList, GroupsStandInOrderWithTheirNamesAndCounts) {
    // "systhread" stands here twice, as groups 9 and 14, so groups are told apart by position and
    // number and not by name.
    const std::vector<std::pair<std::string, int>> expected = {
        {"basic", 77},        {"scheduler", 57},    {"binbuf", 57},      {"loading", 50},
        {"patcher", 28},      {"windows", 6},       {"path", 61},        {"timeqtimage", 33},
        {"systhread", 46},    {"linklist", 49},     {"sysmenu", 37},     {"obex", 81},
        {"attribute", 87},    {"systhread", 42},    {"bitwrap", 10},     {"timeline", 2},
        {"plugins", 24},      {"menus", 21},        {"obex_utils", 101}, {"xmltree", 91},
        {"miscdict", 188},    {"jpatcherlib1", 146}, {"jpatcherlib2", 61}, {"jgraphics", 171},
        {"jpatcherlib_misc1", 130}, {"jdataview", 104}, {"itm", 63},      {"parameter", 74},
        {"usergesture", 3},   {"obsolete", 2},      {"addmissing", 33},  {"eventcontext", 4}};
    const std::vector<Group> groups = read_list();
    // Fatal, because the loop uses the same index for both lists.
    ASSERT_EQ(groups.size(), expected.size());
    size_t slots = 0;
    for (size_t i = 0; i < groups.size(); i++) {
        SCOPED_TRACE(groups[i].name);
        EXPECT_EQ(groups[i].number, static_cast<int>(i + 1));
        EXPECT_EQ(groups[i].name, expected[i].first);
        EXPECT_EQ(groups[i].count, expected[i].second);
        // Compares the declared count with the slots found, so a slot added without raising its
        // group's count fails here.
        EXPECT_EQ(groups[i].slots.size(), static_cast<size_t>(groups[i].count));
        slots += groups[i].slots.size();
    }
    EXPECT_EQ(slots, 1939u);
}

TEST(SlotList, FiveNamesStandTwiceAtTheirPlacesAndEveryOtherOnce) {
    // (group, slot) of each name's places, counted from 1.
    const std::map<std::string, std::vector<std::pair<int, int>>> repeated = {
        {"outlet_int", {{1, 1}, {1, 52}}},       {"outlet_anything", {{1, 2}, {1, 55}}},
        {"force_install", {{1, 17}, {1, 18}}},   {"atom_getfloat", {{13, 6}, {13, 7}}},
        {"hashtab_store_safe", {{13, 55}, {13, 69}}}};
    std::map<std::string, std::vector<std::pair<int, int>>> places;
    std::set<std::string> marked_again;
    for (const Group &g : read_list())
        for (size_t s = 0; s < g.slots.size(); s++) {
            // Looked up before this place is added. For outlet_int, slot 1 of group 1 is not yet
            // seen and slot 52 is, so only the second may be marked.
            const bool seen = places.count(g.slots[s]) > 0;
            // A repeat is marked as such, and only a repeat.
            EXPECT_EQ(g.again[s], seen) << g.slots[s] << " in group " << g.number;
            places[g.slots[s]].push_back({g.number, static_cast<int>(s + 1)});
            if (g.again[s])
                marked_again.insert(g.slots[s]);
        }
    EXPECT_EQ(places.size(), 1934u);
    // Covers names that repeat without being expected: at() throws for them, which fails the test.
    for (const auto &[name, where] : places)
        if (where.size() > 1)
            EXPECT_EQ(where, repeated.at(name)) << name;
    // The other direction, for an expected name that stands only once or not at all. The subscript
    // may add an empty entry, which is harmless now that the size has been checked.
    for (const auto &[name, where] : repeated)
        EXPECT_EQ(places[name], where) << name;
    EXPECT_EQ(marked_again.size(), repeated.size());
}

TEST(SlotList, NamesOfTheNeighbouringSubsystemsSitInTheirGroups) {
    std::map<std::string, int> group_of;
    // emplace keeps the first group found for a name. The five repeated names lie within one group
    // each, so nothing is lost.
    for (const Group &g : read_list())
        for (const std::string &name : g.slots)
            group_of.emplace(name, g.number);
    // A name missing from the list would read as 0, which is no group's number, since groups count
    // from 1.
    EXPECT_EQ(group_of["syntax_addtoken"], 28);
    EXPECT_EQ(group_of["object_refpage_get_class_info"], 21);
    EXPECT_EQ(group_of["getbytes16"], 1);
    EXPECT_EQ(group_of["spawn_new"], 8);
    EXPECT_EQ(group_of["path_addsearchpath"], 17);
}

TEST(SlotList, TheExportsWithoutASlotAreNoneOfItsNames) {
    std::set<std::string> slots;
    for (const Group &g : read_list())
        slots.insert(g.slots.begin(), g.slots.end());
    std::set<std::string> exported;
// Each line of exported.def becomes one insertion. insert() reports false for a name already
// there, so a duplicate fails under its own name.
#define QOR_EXPORTED(name) EXPECT_TRUE(exported.insert(#name).second) << #name;
#include "apilink/exported.def"
#undef QOR_EXPORTED
    // Also guards the loop below, which would pass without checking anything if the set were
    // empty.
    EXPECT_EQ(exported.size(), 391u);
    for (const std::string &name : exported)
        EXPECT_EQ(slots.count(name), 0u) << name;
    EXPECT_EQ(exported.count("db_open"), 1u);
    EXPECT_EQ(exported.count("qtimage_open"), 1u);
}

} // namespace
