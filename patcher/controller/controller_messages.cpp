/*
** patcher/controller/controller_messages.cpp
** The edit messages of the controller class, added topic by topic; undo
** and redo replay exactly these messages.
*/
#include "patcher/controller/controller_edits.h"

namespace qor {

// Builds the controller class's set of edit messages by handing the class to one registering
// function per topic.
void controller_boxes_addmethods(qorclass *c);
void controller_text_addmethods(qorclass *c);
void controller_paste_addmethods(qorclass *c);
void controller_geometry_addmethods(qorclass *c);
void controller_zorder_addmethods(qorclass *c);
void controller_lines_addmethods(qorclass *c);
void controller_attributes_addmethods(qorclass *c);
void controller_snapshots_addmethods(qorclass *c);
void controller_groups_addmethods(qorclass *c);
void controller_parameters_addmethods(qorclass *c);

} // namespace qor

// A new topic needs both a declaration above and a call here. Without the call its messages are
// not in the class, and a recorded step that sends one of them would find no method to run.
extern "C" void jpatchercontroller_edits_initclass(qorclass *c) {
    qor::controller_boxes_addmethods(c);
    qor::controller_text_addmethods(c);
    qor::controller_paste_addmethods(c);
    qor::controller_geometry_addmethods(c);
    qor::controller_zorder_addmethods(c);
    qor::controller_lines_addmethods(c);
    qor::controller_attributes_addmethods(c);
    qor::controller_snapshots_addmethods(c);
    qor::controller_groups_addmethods(c);
    qor::controller_parameters_addmethods(c);
}
