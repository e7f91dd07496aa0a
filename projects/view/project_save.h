/*
** projects/view/project_save.h
** "projectsave": what the save-by-name field of a patcher window talks to
** when a project is duplicated under a typed name. It proposes a name no
** file of the default projects folder has, clones the project under the
** name entered, and turns the command off when the field is done.
*/
#pragma once

#include "qor/types.h"

namespace juce {
class Component;
} // namespace juce

namespace qor::projectsave {

void initclass();
// Null within 1,000 ms of a field's last disappearance, so the click that
// dismissed one does not open another; the frame, when given, shows its
// field for the new object.
object *projectsave_new(object *window, juce::Component *frame, symbol *command,
                        object *project);
// The name offered for a copy of the project: "<name> Copy", then
// "<name> Copy 1", "<name> Copy 2" ... the first that the default folder
// lacks, at most 255 bytes.
const char *proposed_name(object *project);

} // namespace qor::projectsave
