// Crash recovery end to end: a child process edits a saved patcher and is
// killed in the middle of its edits; a fresh patcher made from the saved
// state adopts the log the child left and gets every logged edit back,
// and undoing them all leads back to the saved state.
#include "undo_log_fixture.h"

#include "support/temp_folder.h"

#include <csignal>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace qor::test {
namespace {

constexpr int kBoxes = 3;
constexpr qlong kSavedAfter = 2; // edits made before the save
constexpr qlong kKillAfter = 8;  // edits the child has logged before it is killed

// The document after n edits: edit i sets box i % 3 to i * 10.
std::map<std::string, qlong> after_edits(const std::vector<std::string> &ids, qlong n) {
    std::map<std::string, qlong> values;
    for (const auto &id : ids)
        values[id] = 0;
    for (qlong i = 1; i <= n; i++)
        values[ids[size_t(i % kBoxes)]] = i * 10;
    return values;
}

class CrashRecoveryTest : public UndoLogTest {
protected:
    std::vector<TestBox *> boxes_of(object *p) {
        std::vector<TestBox *> boxes;
        for (int i = 0; i < kBoxes; i++)
            boxes.push_back(box(p));
        return boxes;
    }
    void one_edit(object *p, const std::vector<TestBox *> &boxes, qlong i) {
        test_now() += 1000;
        edit(p, boxes[size_t(i % kBoxes)], i * 10, ("edit " + std::to_string(i)).c_str());
        after_event();
    }

    // The child: edits, saves (the values into the file), edits on and
    // tells the parent after each edit whose log is written.
    [[noreturn]] void child(int report, const std::string &file) {
        object *p = patcher();
        std::vector<TestBox *> boxes = boxes_of(p);
        for (qlong i = 1; i <= kSavedAfter; i++)
            one_edit(p, boxes, i);
        {
            std::ofstream out(file);
            for (TestBox *b : boxes)
                out << id(b) << " " << value(b) << "\n";
        }
        save(p);
        after_event();
        for (qlong i = kSavedAfter + 1;; i++) {
            one_edit(p, boxes, i);
            if (write(report, &i, sizeof i) != sizeof i)
                _exit(1);
        }
    }
};

TEST_F(CrashRecoveryTest, AKilledEditorsLoggedEditsComeBackAndUndoToTheFile) {
    TempFolder folder;
    const std::string file = folder.full("document.txt");
    int pipefd[2];
    ASSERT_EQ(pipe(pipefd), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(pipefd[0]);
        child(pipefd[1], file);
    }
    close(pipefd[1]);
    qlong reported = 0;
    while (reported < kKillAfter && read(pipefd[0], &reported, sizeof reported) == sizeof reported)
        ;
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    close(pipefd[0]);
    ASSERT_EQ(reported, kKillAfter) << "the child stopped before it was killed";
    ASSERT_TRUE(WIFSIGNALED(status));

    // A fresh patcher from the file, as a load after the crash makes it.
    std::ifstream in(file);
    std::vector<std::string> ids;
    std::map<std::string, qlong> saved;
    for (std::string id; in >> id;)
        in >> saved[id], ids.push_back(id);
    ASSERT_EQ(ids.size(), size_t(kBoxes));
    object *p = patcher();
    std::vector<TestBox *> boxes = boxes_of(p);
    for (int i = 0; i < kBoxes; i++)
        jbox_set_id(&boxes[size_t(i)]->b, gensym(ids[size_t(i)].c_str()));
    box_values() = saved;
    record(p)->p_savedserial = kSavedAfter;

    // A kill in the middle of a log write also leaves that write's hidden
    // partial file, which is never taken for a log.
    std::set<std::string> logs;
    for (const std::string &name : editorlogs())
        if (name[0] != '.')
            logs.insert(name);
    ASSERT_EQ(logs.size(), 1u) << "the killed child leaves exactly its log";
    object *c = controller_of(p);
    jpatchercontroller_setlogfilename(c, logs.begin()->c_str());
    jpatchercontroller_restorependingchanges(c);

    // The log holds every edit reported written, and any the child made
    // before the kill landed; never half of one.
    const qlong restored = jpatchercontroller_topserialnumber(c);
    EXPECT_GE(restored, kKillAfter);
    EXPECT_EQ(box_values(), after_edits(ids, restored));
    for (qlong i = restored; i > kSavedAfter; i--)
        ASSERT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_EQ(box_values(), saved);
    EXPECT_EQ(box_values(), after_edits(ids, kSavedAfter));
}

} // namespace
} // namespace qor::test
