// Named semaphores and shared memory: this user's alone, replaced when
// made again, and shared with a forked second process.
#include "support/boot.h"
#include "qor/syssem.h"
#include "qor/sysshmem.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <semaphore.h>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qor::test {
namespace {

// Names of this test process, so parallel runs never meet.
std::string unique_name(const char *what) {
    // A process 4711 gets "qor-test-sem-4711". The leading slash is left out, since the tests add
    // it just for the raw system calls.
    return std::string("qor-test-") + what + "-" + std::to_string(getpid());
}

mode_t mode_of(const std::string &path) {
    struct stat st{};
    // A failed stat gives a value that no set of permission bits can equal, so a missing object
    // fails the comparison with 0600.
    return stat(path.c_str(), &st) == 0 ? (st.st_mode & 0777) : mode_t(-1);
}

class SysIpcTest : public ::testing::Test {
protected:
    void SetUp() override { boot(); }
    // Named objects outlive the handles and even the process, and all tests of one run share the
    // same two names, so unlinking here gives the next test a clean start. A name that was never
    // made merely makes the unlink fail, which is ignored.
    void TearDown() override {
        sem_unlink(("/" + sem_name).c_str());
        shm_unlink(("/" + shm_name).c_str());
    }
    const std::string sem_name = unique_name("sem");
    const std::string shm_name = unique_name("shm");
};

TEST_F(SysIpcTest, MissingArgumentsFail) {
    syssem s = nullptr;
    sysshmem *m = nullptr;
    EXPECT_EQ(syssem_create(nullptr, "x", 0, 0), -1);
    EXPECT_EQ(syssem_create(&s, nullptr, 0, 0), -1);
    EXPECT_EQ(syssem_new(&s, nullptr, 1, 0), -1);
    EXPECT_EQ(syssem_open(nullptr, "x"), -1);
    EXPECT_EQ(syssem_open(&s, unique_name("absent").c_str()), -1);
    // Closing a null semaphore counts as success, whereas closing null shared memory further down
    // is an error.
    EXPECT_EQ(syssem_close(nullptr), 0);
    EXPECT_EQ(syssem_wait(nullptr), -1);
    EXPECT_EQ(syssem_trywait(nullptr), -1);
    EXPECT_EQ(syssem_post(nullptr), -1);
    EXPECT_EQ(sysshmem_alloc(nullptr, "x", 16, 0), -1);
    EXPECT_EQ(sysshmem_alloc(&m, nullptr, 16, 0), -1);
    EXPECT_EQ(sysshmem_open(&m, unique_name("absent").c_str(), 0), -1);
    EXPECT_EQ(sysshmem_close(nullptr), -1);
    EXPECT_EQ(sysshmem_getsize(nullptr), 0);
    EXPECT_EQ(sysshmem_getptr(nullptr), nullptr);
}

TEST_F(SysIpcTest, ObjectsAreMadeForThisUserOnly) {
    // With the mask cleared, the permissions seen below are the ones the library asked for. A mask
    // of 077 would turn even a request for 0666 into 0600 and hide the difference.
    const mode_t saved = umask(0);
    syssem s = nullptr;
    sysshmem *m = nullptr;
    ASSERT_EQ(syssem_create(&s, sem_name.c_str(), 0, 0), 0);
    ASSERT_EQ(sysshmem_alloc(&m, shm_name.c_str(), 64, 0), 0);
    // The mask belongs to the whole process, so it is put back before anything else creates files.
    umask(saved);
    // On Linux a named semaphore appears under /dev/shm with the prefix "sem.", while shared
    // memory appears there under its bare name.
    EXPECT_EQ(mode_of("/dev/shm/sem." + sem_name), 0600u);
    EXPECT_EQ(mode_of("/dev/shm/" + shm_name), 0600u);
    EXPECT_EQ(syssem_close(s), 0);
    EXPECT_EQ(sysshmem_close(m), 0);
}

TEST_F(SysIpcTest, MakingAgainReplacesAnObjectOfTheName) {
    // One planted with wide access is not adopted: a fresh one takes its place.
    sem_t *planted = sem_open(("/" + sem_name).c_str(), O_CREAT, 0666, 5);
    ASSERT_NE(planted, SEM_FAILED);
    // Closing gives up just this handle; the name and its count of 5 stay for syssem_new to find.
    sem_close(planted);
    syssem s = nullptr;
    ASSERT_EQ(syssem_new(&s, sem_name.c_str(), 1, 0), 0);
    // Had the planted semaphore been adopted, its count of 5 would let this call succeed.
    EXPECT_EQ(syssem_trywait(s), -1) << "the new semaphore starts at 0";
    EXPECT_EQ(syssem_post(s), 0);
    EXPECT_EQ(syssem_trywait(s), 0);
    EXPECT_EQ(mode_of("/dev/shm/sem." + sem_name), 0600u);
    syssem again = nullptr;
    // A third argument of 0 opens by name where the 1 above made anew, so a post through this
    // handle can be taken through the other.
    ASSERT_EQ(syssem_new(&again, sem_name.c_str(), 0, 0), 0) << "opens the existing one";
    EXPECT_EQ(syssem_post(again), 0);
    EXPECT_EQ(syssem_trywait(s), 0) << "both handles name one semaphore";
    syssem_close(again);
    syssem_close(s);

    sysshmem *m = nullptr;
    ASSERT_EQ(sysshmem_alloc(&m, shm_name.c_str(), 4096, 0), 0);
    // Marks the old memory so that reuse would show: the second allocation must read as zero in
    // its first and last byte.
    std::memset(sysshmem_getptr(m), 0xAB, 4096);
    sysshmem_close(m);
    ASSERT_EQ(sysshmem_alloc(&m, shm_name.c_str(), 4096, 0), 0);
    EXPECT_EQ(sysshmem_getsize(m), 4096);
    const auto *bytes = static_cast<const unsigned char *>(sysshmem_getptr(m));
    EXPECT_EQ(bytes[0], 0);
    EXPECT_EQ(bytes[4095], 0);
    sysshmem_close(m);
}

TEST_F(SysIpcTest, SizeZeroOpensTheExistingObjectReadOnlyWhenAsked) {
    sysshmem *writer = nullptr, *reader = nullptr;
    ASSERT_EQ(sysshmem_alloc(&writer, shm_name.c_str(), 100, 0), 0);
    std::strcpy(static_cast<char *>(sysshmem_getptr(writer)), "shared");
    ASSERT_EQ(sysshmem_open(&reader, shm_name.c_str(), SYSSHMEM_FLAGS_READONLY), 0);
    // The reader learns the size from the object itself and gets the 100 bytes asked for, not a
    // whole page.
    EXPECT_EQ(sysshmem_getsize(reader), 100);
    EXPECT_STREQ(static_cast<const char *>(sysshmem_getptr(reader)), "shared");
    // A read-only mapping takes no writes: the child's attempt faults.
    pid_t child = fork();
    if (child == 0) {
        // Turns the fault into a recognisable exit code. The handler must not return, because the
        // faulting write would then be repeated, and _exit keeps the child from running the test
        // program's exit handlers.
        signal(SIGSEGV, [](int) { _exit(42); });
        // volatile keeps the compiler from dropping a write whose result nobody reads.
        static_cast<volatile char *>(sysshmem_getptr(reader))[0] = 'X';
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 42) << "the write faulted";
    EXPECT_STREQ(static_cast<const char *>(sysshmem_getptr(writer)), "shared");
    EXPECT_EQ(sysshmem_close(reader), 0);
    EXPECT_EQ(sysshmem_close(writer), 0);
}

TEST_F(SysIpcTest, ASecondProcessSharesTheMemoryAndTheSemaphore) {
    syssem ready = nullptr;
    sysshmem *m = nullptr;
    // A starting count of 0 makes the parent's wait block until the child posts.
    ASSERT_EQ(syssem_create(&ready, sem_name.c_str(), 0, 0), 0);
    ASSERT_EQ(sysshmem_alloc(&m, shm_name.c_str(), 256, 0), 0);
    // Built before the fork so that the child has no strings to allocate.
    const std::string sem_path = "/" + sem_name, shm_path = "/" + shm_name;

    // The child uses the system calls alone: after a fork only they are safe.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child opens both objects by name instead of using the handles it inherited, which is
        // what shows that the names work between processes.
        sem_t *s = sem_open(sem_path.c_str(), 0);
        int fd = shm_open(shm_path.c_str(), O_RDWR, 0);
        void *p = fd >= 0 ? mmap(nullptr, 256, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0)
                          : MAP_FAILED;
        if (s == SEM_FAILED || p == MAP_FAILED)
            _exit(2);
        // Fourteen characters and the terminating null make 15 bytes.
        std::memcpy(p, "from the child", 15);
        // Posting after the copy is what orders the two processes: once the parent's wait returns,
        // the text is complete.
        sem_post(s);
        _exit(0);
    }
    EXPECT_EQ(syssem_wait(ready), 0);
    EXPECT_STREQ(static_cast<const char *>(sysshmem_getptr(m)), "from the child");
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    syssem_close(ready);
    sysshmem_close(m);
}

} // namespace
} // namespace qor::test
