// Path names from documents and messages through every conversion and the
// text operations: whatever the bytes, each answer is a terminated text
// within its buffer, and a refused conversion is -1, never a crash.
#include "qor/path.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    // The virtual volumes make folders under home: a private one.
    static char home[] = "/tmp/qor_fuzz_home_XXXXXX";
    if (mkdtemp(home)) {
        setenv("HOME", home, 1);
        setenv("XDG_CONFIG_HOME", (std::string(home) + "/.config").c_str(), 1);
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(home, ec);
        });
    }
    return 0;
}

namespace {

void check_text(const char *text, size_t size) {
    if (!std::memchr(text, 0, size))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1)
        return 0;
    const qlong style = data[0] % 5, type = (data[0] / 5) % 13;
    std::string name(reinterpret_cast<const char *>(data + 1), size - 1);
    name.resize(std::strlen(name.c_str()));

    char out[PATH_CHARS_MAX];
    std::memset(out, 'x', sizeof out);
    const qerr err = path_nameconform(name.c_str(), out, style, type);
    if (err != 0 && err != -1)
        std::abort();
    if (err == 0)
        check_text(out, sizeof out);

    char folder[PATH_CHARS_MAX], file[PATH_FILENAME_MAX], last[PATH_FILENAME_MAX];
    const qlong length = path_splitnames(name.c_str(), folder, file);
    check_text(folder, sizeof folder);
    check_text(file, sizeof file);
    if (length != qlong(std::strlen(file)))
        std::abort();
    path_lastname(name.c_str(), last);
    check_text(last, sizeof last);
    path_namefrompathname(name.c_str(), last);
    check_text(last, sizeof last);
    path_getstyle(name.c_str());
    path_getseparator(name.c_str());
    path_namehasseparators(name.c_str(), nullptr);

    if (name.size() < PATH_CHARS_MAX) {
        char normal[PATH_CHARS_MAX];
        std::strcpy(normal, name.c_str());
        path_normalize(normal, "/:\\"[data[0] % 3]);
        check_text(normal, sizeof normal);
        // ".." never climbs: the result is never longer than the name
        // and its one added separator.
        if (std::strlen(normal) > name.size() + 1)
            std::abort();
    }
    return 0;
}
