/*
** fuzz/replay_main.cpp
** The fuzz targets without the fuzzing engine: "replay <target> <folder>..."
** sends every file of the folders once through the named target, in name
** order, so the ordinary build checks each seed and each input that ever
** failed. A folder that does not exist is skipped; finding no input at all
** fails, since a target nobody feeds checks nothing.
*/
#include <juce_events/juce_events.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <cstring>
#include <vector>

namespace {

struct ReplayTarget {
    const char *name;
    int (*one)(const uint8_t *data, size_t size);
    int (*init)(int *argc, char ***argv);  // null when the target has none
};

#include "replay_targets.inc"

const ReplayTarget *target_named(const char *name) {
    for (const auto &target : kTargets)
        if (std::strcmp(target.name, name) == 0)
            return &target;
    return nullptr;
}

std::vector<std::filesystem::path> inputs_in(const char *folder) {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (const auto &entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

bool replay(const ReplayTarget &target, const std::filesystem::path &file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "%s: can't open\n", file.c_str());
        return false;
    }
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
    // A copy of exactly the input's size: reading past it is an overflow
    // the address sanitizer reports, as under the fuzzing engine.
    std::vector<uint8_t> data(bytes.begin(), bytes.end());
    target.one(data.empty() ? nullptr : data.data(), data.size());
    return true;
}

} // namespace

int main(int argc, char **argv) {
    const ReplayTarget *target = argc > 1 ? target_named(argv[1]) : nullptr;
    if (target == nullptr) {
        std::fprintf(stderr, "usage: replay <target> <folder>...; targets:");
        for (const auto &t : kTargets)
            std::fprintf(stderr, " %s", t.name);
        std::fprintf(stderr, "\n");
        return 2;
    }
    if (target->init)
        target->init(&argc, &argv);
    size_t replayed = 0;
    bool ok = true;
    for (int i = 2; i < argc; ++i)
        for (const auto &file : inputs_in(argv[i])) {
            ok = replay(*target, file) && ok;
            ++replayed;
        }
    // Fonts measured on the way leave the toolkit's shared objects (the
    // typeface cache and the like), which the application's shut-down
    // deletes; a replay has none, so it lets them go here.
    juce::DeletedAtShutdown::deleteAll();
    std::printf("%zu inputs replayed\n", replayed);
    if (replayed == 0) {
        std::fprintf(stderr, "no inputs found\n");
        return 1;
    }
    return ok ? 0 : 1;
}
