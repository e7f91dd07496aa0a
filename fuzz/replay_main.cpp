/*
** fuzz/replay_main.cpp
** A fuzz target without the fuzzing engine: every file of the folders
** named on the command line goes once through the target, in name order,
** so the ordinary build checks each seed and each input that ever failed.
** A folder that does not exist is skipped; finding no input at all fails,
** since a target nobody feeds checks nothing.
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
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int *argc, char ***argv);

namespace {

std::vector<std::filesystem::path> inputs_in(const char *folder) {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (const auto &entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

bool replay(const std::filesystem::path &file) {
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
    LLVMFuzzerTestOneInput(data.empty() ? nullptr : data.data(), data.size());
    return true;
}

} // namespace

int main(int argc, char **argv) {
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);
    size_t replayed = 0;
    bool ok = true;
    for (int i = 1; i < argc; ++i)
        for (const auto &file : inputs_in(argv[i])) {
            ok = replay(file) && ok;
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
