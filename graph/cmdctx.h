// The head of every record that commands are registered on (the board is one): its command
// list (CmdRecord* nodes, which the shell defines).
#pragma once

#include "util/list.h"

struct CmdContext {
  ListNode* cmds;
};
