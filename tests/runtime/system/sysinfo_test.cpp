// System information: the packed version digits, reading a kernel release,
// and the process and machine facts against what the system says itself.
#include "platform/system/os_facts.h"
#include "runtime/system/sysinfo_internal.h"
#include "support/boot.h"
#include "qor/atom.h"
#include "qor/atomarray.h"
#include "qor/dictionary.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysinfo.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/utsname.h>
#include <unistd.h>

namespace {

TEST(SysInfo, VersionsPackAsTwoDecimalDigitsEach) {
    struct Case {
        qlong major, minor, bugfix, packed;
    };
    // Each part becomes two hex digits that read like its decimal ones, so 10.15.7 packs to
    // 0x101507. A part above 99 keeps its last two digits: 123.4.56 gives 0x230456. A negative
    // major makes the whole result 0, not just its own byte.
    const Case cases[] = {
        {10, 9, 5, 0x100905}, {11, 2, 3, 0x110203},   {10, 15, 7, 0x101507}, {6, 1, 0, 0x060100},
        {0, 0, 0, 0},         {123, 4, 56, 0x230456}, {-1, 2, 3, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(qor::sysinfo_pack_version(c.major, c.minor, c.bugfix), c.packed)
            << c.major << "." << c.minor << "." << c.bugfix;
}

TEST(SysInfo, KernelReleasesGiveTheirLeadingNumbers) {
    struct Case {
        const char *release;
        bool ok;
        long major, minor, bugfix;
    };
    // Reading stops after the third number, and parts that are absent count as 0. The text must
    // begin with a digit, and a number too large for a long fails the whole parse.
    const Case cases[] = {
        {"6.1.0-18-amd64", true, 6, 1, 0},
        {"5.15.133.1-microsoft-standard-WSL2", true, 5, 15, 133},
        {"4.19", true, 4, 19, 0},
        {"3", true, 3, 0, 0},
        {"", false, 0, 0, 0},
        {"rc1-6.1", false, 0, 0, 0},
        {"99999999999999999999.1", false, 0, 0, 0},
    };
    for (const Case &c : cases) {
        // The failing rows expect 0, so starting from -1 shows that all three outputs are written
        // even when parsing fails.
        long major = -1, minor = -1, bugfix = -1;
        EXPECT_EQ(qor::platform::parse_release(c.release, major, minor, bugfix), c.ok) << c.release;
        EXPECT_EQ(major, c.major) << c.release;
        EXPECT_EQ(minor, c.minor) << c.release;
        EXPECT_EQ(bugfix, c.bugfix) << c.release;
    }
}

TEST(SysInfo, OperatingSystemAnswersAgreeWithTheKernel) {
    struct utsname u;
    ASSERT_EQ(uname(&u), 0);
    EXPECT_EQ(std::string(sysinfo_getosversionstring()),
              std::string("Linux ") + u.release + " " + u.machine);
    qlong major = -1, minor = -1, bugfix = -1;
    sysinfo_getosversion(&major, &minor, &bugfix);
    // strtol stops at the first dot, which leaves just the major number to compare.
    EXPECT_EQ(major, std::strtol(u.release, nullptr, 10));
    EXPECT_GE(minor, 0);
    EXPECT_EQ(sysinfo_gestalt_get_sysv(), qor::sysinfo_pack_version(major, minor, bugfix));
    qlong m2 = -1;
    // Each output pointer may be null on its own; the call further down passes three nulls and
    // only has to return.
    sysinfo_gestalt_get_sysvers(&m2, nullptr, nullptr);
    EXPECT_EQ(m2, major);
    sysinfo_getosversion(nullptr, nullptr, nullptr);
    EXPECT_STREQ(sysinfo_gestalt_get_systemversion()->name, u.release);
}

TEST(SysInfo, ApplicationNamesComeFromTheExecutable) {
    qor::test::boot();
    sysinfo_acquire();
    const std::string exe = qor::platform::executable_path();
    // Without a slash, rfind gives npos, and npos + 1 wraps to 0, so the whole path is taken as
    // the file name.
    const std::string file = exe.substr(exe.rfind('/') + 1);
    EXPECT_EQ(std::string(g_qor_appfilename), file);
    EXPECT_EQ(std::string(g_qor_appname), file);
    const char *name = sysinfo_getappname();
    // This compares addresses, not text: the getter must hand out the global name itself.
    EXPECT_EQ(name, g_qor_appname);
    // The symbol's thing must hold that same address, so a reader going through the symbol sees
    // the same characters.
    EXPECT_EQ(reinterpret_cast<char *>(gensym("__#appname#__")->thing), g_qor_appname);
}

TEST(SysInfo, ProcessAndMachineFacts) {
    qor::test::boot();
    EXPECT_EQ(sysinfo_gestalt_get_pid(), static_cast<qlong>(getpid()));
    EXPECT_STREQ(sysinfo_gestalt_get_processname()->name, program_invocation_short_name);
    EXPECT_GE(sysinfo_gestalt_get_processorcount(), 1);
    EXPECT_GT(sysinfo_gestalt_get_physicalmemory(), 0);
    // The zeroed buffer and the byte held back keep the name terminated even if gethostname cuts
    // it short without a terminator.
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    EXPECT_STREQ(sysinfo_gestalt_get_hostname()->name, host);
}

TEST(SysInfo, ArgumentsAndEnvironmentAsContainers) {
    qor::test::boot();
    atomarray *args = sysinfo_gestalt_get_arguments();
    ASSERT_NE(args, nullptr);
    ASSERT_GE(atomarray_getsize(args), 1);
    atom first;
    atomarray_getindex(args, 0, &first);
    // The type is asserted first because the next line reads the atom as a symbol.
    ASSERT_EQ(atom_gettype(&first), ATOM_SYM);
    EXPECT_EQ(qor::platform::process_arguments().front(), atom_getsym(&first)->name);
    object_free(args);

    // The value has a space and a second equals sign: the entry must be split at its first "=",
    // and the rest must stay one symbol instead of being broken into words.
    ASSERT_EQ(setenv("QOR_SYSINFO_TEST", "two words=and more", 1), 0);
    dictionary *env = sysinfo_gestalt_get_environment();
    ASSERT_NE(env, nullptr);
    symbol *value = nullptr;
    EXPECT_EQ(dictionary_getsym(env, gensym("QOR_SYSINFO_TEST"), &value), 0);
    ASSERT_NE(value, nullptr);
    EXPECT_STREQ(value->name, "two words=and more");
    object_free(env);
    // The environment belongs to the whole process, so the variable is removed before other tests
    // run.
    unsetenv("QOR_SYSINFO_TEST");
}

} // namespace
