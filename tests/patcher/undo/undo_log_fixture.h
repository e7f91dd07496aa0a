/*
** tests/patcher/undo/undo_log_fixture.h
** The editor-logs folder for the log tests: its native name, the logs in
** it, and an empty folder before and after every test.
*/
#pragma once

#include "undo_fixture.h"

#include "qor/path.h"
#include "qor/scheduler.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

namespace qor::test {

// Resolves the controller's logs folder to a native path, and builds on it the helpers that list,
// read and empty that folder. The fixture empties the folder on both sides of a test, so a test
// can compare the full listing. Logs reach the disk in a scheduler pass: a test edits, calls
// after_event, then looks at the files.
inline std::string editorlogs_folder() {
    int16_t path = jpatchercontroller_geteditorlogspath();
    char full[PATH_CHARS_MAX] = {}, native[PATH_CHARS_MAX] = {};
    // A failed step gives an empty string, which SetUp refuses before a test body runs.
    if (!path || path_topathname(path, "", full) != 0 ||
        path_nameconform(full, native, PATH_STYLE_NATIVE, PATH_TYPE_NATIVE) != 0)
        return {};
    std::string folder = native;
    // Callers append "/" and a name, so trailing slashes go; the size test keeps a bare "/" whole.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

inline std::set<std::string> editorlogs() {
    std::set<std::string> names;
    std::error_code ignored;
    // With an error code, a folder that cannot be opened lists as empty instead of throwing.
    for (const auto &e : std::filesystem::directory_iterator(editorlogs_folder(), ignored))
        names.insert(e.path().filename().string());
    return names;
}

inline std::string editorlog_text(const std::string &name) {
    std::ifstream in(editorlogs_folder() + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void empty_editorlogs() {
    std::error_code ignored;
    for (const auto &e : std::filesystem::directory_iterator(editorlogs_folder(), ignored))
        std::filesystem::remove_all(e.path(), ignored);
}

class UndoLogTest : public UndoTest {
protected:
    void SetUp() override {
        UndoTest::SetUp();
        ASSERT_FALSE(editorlogs_folder().empty());
        empty_editorlogs();
    }
    void TearDown() override {
        UndoTest::TearDown();
        empty_editorlogs();
    }
    // The log writer runs, as after the current event.
    static void after_event() { sched_dequeue(); }
    static std::string log_of(object *p) {
        // Zeroed, so that a patcher without a log reads as "".
        char name[JPATCHERCONTROLLER_LOGNAME_MAX] = {};
        jpatchercontroller_getlogfilepath(controller_of(p), nullptr, name);
        return name;
    }
    static void save(object *p) { jpatchercontroller_documentsaved(p); }
};

} // namespace qor::test
