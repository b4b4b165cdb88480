// The registered command groups: the reader asks them which keywords are commands.
#include <cstdlib>

#include "app/cmdparse/cmd_parse.h"

namespace {

ListNode* gGroups = nullptr;  // CmdGroup*, in registration order

}  // namespace

int __CmdGroupRegister(CmdGroup* group) {
  if (!group) return 0;
  if (group->registered) return 1;
  group->registered = 1;
  if (!ListAppendData(&gGroups, group)) {
    group->registered = 0;
    return 0;
  }
  return 1;
}

ListNode* __CmdGroups() { return gGroups; }

void __CmdGroupsFree() {
  for (ListNode* n = gGroups; n; n = n->next) {
    auto* group = static_cast<CmdGroup*>(n->data);
    if (!group) continue;
    group->registered = 0;  // a static group registers again at the next start
    if (group->heapOwned) std::free(group);
  }
  ListFreeNodes(&gGroups);
}
