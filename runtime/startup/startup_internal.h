/*
** runtime/startup/startup_internal.h
** What the start-up files share and what tests reach: a hook that hears
** the name of every start-up and shut-down step as it runs, the rules for
** command-line arguments, the locale with its fallback, the safe-mode
** modifier test, version packing, the start-up folders by file name, and
** the loaders a start-up file goes to.
*/
#pragma once

#include "qor/types.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qor {

/* Hears each step's name before it runs (null: nobody); a step runs only
   when the hook answers true, so that the order can be read without
   running it. */
using StepTrace = bool (*)(const char *step);
StepTrace startup_set_trace(StepTrace trace);
bool startup_step(const char *step);

/* Sets the locale of all categories to `preferred`, else to "C.UTF-8"
   with a note on the console; false when neither exists. */
bool startup_set_locale(const char *preferred);

/* Shift, Option and Control in the system's modifier word. */
constexpr uint32_t kSafeModeMask = 0x1a00;
bool safemode_selected(uint32_t modifiers);
/* Reads the keys held now as such a word; null: the UI library's. */
using ModifierReader = uint32_t (*)();
ModifierReader startup_set_modifier_reader(ModifierReader reader);

/* "%d.%d.%d", missing parts 0; 0x812 when nothing packs. */
uint16_t pack_version(const char *text, bool standalone);

/* What the command line does with one argument after trimming blanks and
   surrounding quotes. */
enum class ArgumentAction { open, skip, end };
std::string clean_argument(const std::string &argument);
ArgumentAction classify_argument(const std::string &cleaned);
/* Splits at blanks, keeping quoted strings together. */
std::vector<std::string> split_command_line(const std::string &line);
/* Opens each argument in order until one ends the list. */
void process_command_line(const std::vector<std::string> &arguments);

/* The four-character type of a start-up file, as the file layer's format
   table tells it; 0 when none is known. */
uint32_t startup_filetype(const char *name, int16_t path);
/* Loads a folder given by its name in the file system. */
void startup_doload_folder(const std::string &folder);

/* Where start-up files go; null slots use the file layer's entries. */
struct StartupLoaders {
    qlong (*run_file)(const char *name, int16_t path, uint32_t type); // 1 when loaded
    qlong (*load_external)(const char *name, int16_t path);           // 1 when loaded
    void (*report)(const char *line);
    qlong (*open_document)(const char *fullname); // 1 when opened
};
StartupLoaders &startup_loaders();

/* The application object bound to "qor", made once (m_obj_init). */
object *application_object_init();

/* The folder that holds the running executable. */
std::string application_folder();

/* Whether start-up proper ran, so that shut-down has work to undo. */
bool startup_ran();

} // namespace qor
