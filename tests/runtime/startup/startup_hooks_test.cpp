// The table of named start-up steps: look-up, refusals posted once, and
// agreement between the names the folders register and the names
// start-up and shut-down ask for.
#include "runtime/startup/startup_hooks.h"
#include "runtime/startup/startup_internal.h"
#include "qor/startup.h"
#include "support/post_capture.h"

#include <gtest/gtest.h>

#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

int g_ran = 0;
void first() { g_ran = 1; }
void second() { g_ran = 2; }

TEST(StartupTable, FindsWhatWasAddedAndSkipsWhatWasNot) {
    qor::test::PostCapture capture;
    qor::StartupTable table{};
    const qor::StartupEntry entries[] = {
        {"a", first}, {"b", second}, {nullptr, first}, {"c", nullptr}};
    qor::startup_table_add(table, entries, std::size(entries));
    EXPECT_EQ(table.count, 2u) << "entries without a name or a function are ignored";
    EXPECT_EQ(qor::startup_table_find(table, "a"), first);
    EXPECT_EQ(qor::startup_table_find(table, "b"), second);
    for (const char *missing : {"c", "", "ab", "A"})
        EXPECT_EQ(qor::startup_table_find(table, missing), nullptr) << missing;
    EXPECT_TRUE(capture.lines().empty());
}

TEST(StartupTable, ARefusalKeepsWhatCameFirstAndIsPostedOnce) {
    qor::test::PostCapture capture;
    qor::StartupTable table{};
    const qor::StartupEntry entries[] = {{"step", first}, {"step", second}};
    qor::startup_table_add(table, entries, std::size(entries));
    EXPECT_EQ(qor::startup_table_find(table, "step"), first);
    EXPECT_EQ(qor::startup_table_find(table, "step"), first);
    EXPECT_EQ(capture.count("\"step\" is registered twice"), 1u);

    // Past the capacity every further entry is refused; those already in
    // stay reachable, and the report names the first refused and the count.
    capture.clear();
    std::vector<std::string> names;
    for (size_t i = 0; i < qor::startup_entries_capacity + 3; ++i)
        names.push_back("n" + std::to_string(i));
    std::vector<qor::StartupEntry> many;
    for (const std::string &n : names)
        many.push_back({n.c_str(), second});
    qor::startup_table_add(table, many.data(), many.size());
    EXPECT_EQ(table.count, qor::startup_entries_capacity);
    EXPECT_EQ(qor::startup_table_find(table, "step"), first);
    const std::string last_in = names[qor::startup_entries_capacity - 2];
    const std::string first_out = names[qor::startup_entries_capacity - 1];
    EXPECT_EQ(qor::startup_table_find(table, last_in.c_str()), second);
    EXPECT_EQ(qor::startup_table_find(table, first_out.c_str()), nullptr);
    EXPECT_EQ(capture.count("no room for start-up step \"" + first_out + "\""), 1u);
    EXPECT_EQ(capture.count("4 start-up steps refused"), 1u);
    qor::startup_table_find(table, "step");
    EXPECT_EQ(capture.lines().size(), 2u) << "posted once";
}

std::vector<std::string> g_asked;

bool record(const char *step) {
    g_asked.push_back(step);
    return false;
}

// A folder that registers under a name start-up never asks for has a step
// that silently never runs.
TEST(StartupEntries, EveryRegisteredStepIsOneThatStartupOrShutdownAsksFor) {
    g_asked.clear();
    const qor::StepTrace previous = qor::startup_set_trace(record);
    qor_early_startup();
    qor_startup();
    qor_shutdown();
    qor::startup_set_trace(previous);
    std::set<std::string> asked(g_asked.begin(), g_asked.end());
    // The class lists that the built-in classes' step runs.
    for (const char *list : {"boxes_initclasses", "objects_initclasses", "midiaudio_initclasses",
                             "browser_initclasses", "docs_initclasses"})
        asked.insert(list);

    const qor::StartupTable &table = qor::startup_entries();
    EXPECT_GT(table.count, 0u);
    EXPECT_EQ(table.refused, nullptr);
    for (size_t i = 0; i < table.count; ++i)
        EXPECT_TRUE(asked.count(table.entries[i].name)) << table.entries[i].name;
    for (const char *built : {"charset_init", "jpatcher_api_init", "obj2_init", "machoglue_close"})
        EXPECT_NE(qor::startup_entry(built), nullptr) << built;
}

} // namespace
