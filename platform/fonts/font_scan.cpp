/*
** platform/fonts/font_scan.cpp
** The system's fonts read on a thread while start-up goes on.
*/
#include "platform/fonts/font_scan.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// The toolkit's own look until the program installs its own: any font
// asked of it waits for the reading.
struct WaitingLookAndFeel : juce::LookAndFeel_V4 {
    juce::Typeface::Ptr getTypefaceForFont(const juce::Font &font) override {
        qor::font_scan_wait();
        return juce::LookAndFeel_V4::getTypefaceForFont(font);
    }
};

std::mutex g_mutex; // the folders and the flag
std::mutex g_join;  // one waiter joins
std::thread g_thread;
bool g_started = false;
std::atomic<bool> g_done{true}; // nothing to wait for until the reading starts
juce::Array<juce::File> g_folders; // given while the reading runs
std::unique_ptr<WaitingLookAndFeel> g_look;

void scan_folders(const juce::Array<juce::File> &folders) {
    for (const juce::File &folder : folders)
        juce::Typeface::scanFolderForFonts(folder);
}

// The folders given so far, taken; none left ends the reading, under the
// same lock that font_scan_add looks at the flag.
bool take_folders(juce::Array<juce::File> *folders, bool finish) {
    std::lock_guard<std::mutex> lock(g_mutex);
    folders->swapWith(g_folders);
    if (folders->isEmpty() && finish)
        g_done.store(true, std::memory_order_release);
    return !folders->isEmpty();
}

void read_fonts() {
    juce::Font::findAllTypefaceNames(); // makes the toolkit's list
    juce::Array<juce::File> folders;
    while (take_folders(&folders, false)) {
        scan_folders(folders);
        folders.clear();
    }
}

} // namespace

namespace qor {

void font_scan_start() {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_started)
        return;
    g_started = true;
    g_look = std::make_unique<WaitingLookAndFeel>();
    juce::LookAndFeel::setDefaultLookAndFeel(g_look.get());
    g_done.store(false, std::memory_order_release);
    g_thread = std::thread(read_fonts);
}

void font_scan_wait() {
    if (g_done.load(std::memory_order_acquire))
        return;
    std::lock_guard<std::mutex> join(g_join);
    if (g_done.load(std::memory_order_acquire))
        return;
    if (g_thread.joinable())
        g_thread.join();
    // Folders given after the thread's last look are read here.
    juce::Array<juce::File> folders;
    while (take_folders(&folders, true)) {
        scan_folders(folders);
        folders.clear();
    }
}

void font_scan_add(const juce::Array<juce::File> &folders) {
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (!g_done.load(std::memory_order_acquire)) {
            g_folders.addArray(folders);
            return;
        }
    }
    scan_folders(folders);
}

void font_scan_end() {
    font_scan_wait();
    if (!g_look)
        return;
    if (&juce::LookAndFeel::getDefaultLookAndFeel() == g_look.get())
        juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
    g_look.reset();
}

} // namespace qor
