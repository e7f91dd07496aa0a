// A private HOME for one test, with the preferences folder it leads to,
// the application object made, and the file helpers the settings-file
// tests share; a fault table that makes writes or renames fail.
#pragma once

#include "platform/files/scoped_file_calls.h"
#include "runtime/startup/startup_internal.h"
#include "support/scoped_env.h"
#include "tests/runtime/runtime_fixture.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace qor::test {

class SettingsHome : public RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        char name[] = "/tmp/qor_settings_XXXXXX";
        ASSERT_TRUE(mkdtemp(name));
        home = std::filesystem::canonical(name).string();
        env_home.emplace("HOME", home);
        env_config.emplace("XDG_CONFIG_HOME", home + "/.config");
        settings = home + "/.config/Vantrell/qor/Settings";
        app = qor::application_object_init();
        ASSERT_NE(app, nullptr);
    }
    void TearDown() override {
        env_config.reset();
        env_home.reset();
        std::filesystem::remove_all(home);
        RuntimeTest::TearDown();
    }

    void put(const std::string &file, const std::string &bytes) const {
        std::filesystem::create_directories(settings);
        std::ofstream(settings + "/" + file, std::ios::binary) << bytes;
    }
    std::string text(const std::string &file) const {
        std::ifstream in(settings + "/" + file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    bool exists(const std::string &file) const {
        return std::filesystem::exists(settings + "/" + file);
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto &e : std::filesystem::directory_iterator(settings))
            out.push_back(e.path().filename().string());
        return out;
    }

    object *app = nullptr;
    std::string home, settings;
    std::optional<ScopedEnv> env_home, env_config;
};

// The two ways a whole-file write can fail after it began.
struct WriteFault {
    const char *name;
    void (*apply)(qor::FileCalls &);
};

inline const WriteFault kWriteFaults[] = {
    {"write", [](qor::FileCalls &f) {
         f.write = [](int, const void *, size_t) -> ssize_t {
             errno = ENOSPC;
             return -1;
         };
     }},
    {"rename", [](qor::FileCalls &f) {
         f.rename = [](const char *, const char *) {
             errno = EACCES;
             return -1;
         };
         f.rename_noreplace = f.rename;
     }},
};

// The fault in force for the length of a scope.
class ScopedWriteFault {
public:
    explicit ScopedWriteFault(const WriteFault &fault) : calls_(faulty(fault)) {}

private:
    static qor::FileCalls faulty(const WriteFault &fault) {
        qor::FileCalls calls = qor::file_calls();
        fault.apply(calls);
        return calls;
    }
    qor::ScopedFileCalls calls_;
};

} // namespace qor::test
