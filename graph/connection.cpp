// The registry of connections that the default chains make.
#include <cstdlib>
#include <cstring>

#include "graph/board.h"
#include "graph/graph_internal.h"
#include "util/log.h"

namespace {
// The last serial given; the next connection takes the following one, never 0.
uint32_t gSerial = 0;

Connection* asConnection(gwIListElem* e) { return reinterpret_cast<Connection*>(e); }

// The removal callback: it detaches the port list from the connection before freeing each port,
// the list nodes and the name.
void releaseParts(gwIListElem* e) {
  Connection* c = asConnection(e);
  ListNode* ports = c->ports;
  c->ports = nullptr;
  __listForEach<Port>(ports, [](Port* p) { __port_free(p); });
  ListFreeNodes(&ports);
  std::free(c->name);
  c->name = nullptr;
}
}  // namespace

// The next __connection_add gives last + 1, or 1 when that wraps to 0.
void __connection_serialSet(uint32_t last) { gSerial = last; }

void __connection_add(ConnRegistry* registry, Connection* connection, const char* name) {
  if (!registry || !connection) return;
  gwIListAppend(&registry->list, &connection->link);
  // Zero is skipped on wrap: with gSerial at 0xFFFFFFFF the increment gives 0, which becomes 1.
  if (++gSerial == 0) gSerial = 1;
  connection->serial = gSerial;
  // A failed copy is logged; the connection stays listed, unnamed, with its serial and registry.
  if (name) {
    connection->name = strdup(name);
    if (!connection->name) __clibError("__connection_add", kClibNoMemory);
  }
  connection->registry = registry;
}

void __connection_remove(ConnRegistry* registry, Connection* connection) {
  if (!registry || !connection) return;
  // The neighbours are read before removal: current moves to the next connection, else the
  // previous, else null.
  if (registry->current == connection) {
    gwIListElem* other = connection->link.next ? connection->link.next : connection->link.prev;
    registry->current = other ? asConnection(other) : nullptr;
  }
  gwIListRemove(&registry->list, &connection->link, releaseParts);
}

void __connection_clear(ConnRegistry* registry) {
  if (!registry) return;
  // Emptied by removing the head until none is left.
  registry->current = nullptr;
  while (registry->list.first) gwIListRemove(&registry->list, registry->list.first, releaseParts);
}
