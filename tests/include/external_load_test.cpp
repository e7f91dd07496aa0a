// An external object built in C against the public headers loads into a
// process linked to libqor and calls back into it. The process sees libqor
// only through its exports, so the posted line is read where libqor's
// posting writes it before a console exists: standard output.
#include <cstdio>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace {

// Sends standard output to a scratch file while it lives.
class StdoutCapture {
public:
    StdoutCapture() : scratch(std::tmpfile()) {
        std::fflush(stdout);
        saved = dup(STDOUT_FILENO);
        if (scratch)
            dup2(fileno(scratch), STDOUT_FILENO);
    }
    ~StdoutCapture() {
        restore();
        if (scratch)
            std::fclose(scratch);
    }
    std::string text() {
        restore();
        std::string out;
        if (!scratch)
            return out;
        std::rewind(scratch);
        char buffer[512];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, scratch)) > 0;)
            out.append(buffer, n);
        return out;
    }

private:
    void restore() {
        if (saved < 0)
            return;
        std::fflush(stdout);
        dup2(saved, STDOUT_FILENO);
        close(saved);
        saved = -1;
    }
    std::FILE *scratch;
    int saved = -1;
};

} // namespace

TEST(ExternalObject, LoadsAndCallsBackIntoTheHost) {
    void *lib = dlopen(QOR_TEST_EXTERNAL, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    auto entry = reinterpret_cast<int (*)(void *)>(dlsym(lib, "ext_main"));
    ASSERT_NE(entry, nullptr);
    StdoutCapture capture;
    EXPECT_EQ(entry(nullptr), 0);
    EXPECT_NE(capture.text().find("hello from an external object 42\n"), std::string::npos);
    dlclose(lib);
}
