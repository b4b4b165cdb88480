// Ports and pins: making a connection from a source to a consumer, the output-pin lists
// that a chain of sources shares, and releasing connections.
#include <cstdlib>

#include "graph/board.h"
#include "graph/graph_env.h"
#include "graph/graph_internal.h"
#include "graph/services.h"
#include "flow/workbuf.h"
#include "util/log.h"

namespace {

// Pushes pin onto source's output list, a next/prev list shared along a chain of sources, and
// marks it linked so that __pinUnlinkSource will take it out again.
void linkSource(Pin* pin, Cell* source) {
  Pin* oldHead = source->pins;
  // The new pin goes before the source's old head; in a list shared with a cell further up,
  // it is spliced in where the old head was.
  pin->next = oldHead;
  pin->prev = oldHead ? oldHead->prev : nullptr;
  if (pin->prev) pin->prev->next = pin;
  if (oldHead) oldHead->prev = pin;
  int guard = 0;
  // Each cell from source upward whose head was oldHead, or empty, now starts at pin. The walk
  // stops at the first cell above whose head is some other pin; kChainMax bounds a chain that
  // loops back.
  for (Cell* c = source; c && guard < kChainMax; c = c->source, ++guard) {
    if (c != source && c->pins != oldHead && c->pins) break;
    c->pins = pin;
  }
  pin->linked = 1;
}

// Takes a layer out of its port's same-type chain and clears its links, so a second call does
// nothing.
void unlinkSameType(DrawLayer* l) {
  if (l->samePrev) l->samePrev->sameNext = l->sameNext;
  if (l->sameNext) l->sameNext->samePrev = l->samePrev;
  l->samePrev = l->sameNext = nullptr;
}

// Removes pin from its port's portNext list by walking pointers to links; a pin not on the list
// leaves the list unchanged.
void unlinkPort(Pin* pin) {
  Port* port = pin->port;
  if (!port) return;
  Pin** at = &port->pins;
  while (*at && *at != pin) at = &(*at)->portNext;
  if (*at) *at = pin->portNext;
  // The head-data links skip the pin.
  if (pin->backLink) pin->backLink->headData = pin->headData;
  // headData leads to the next older pin and backLink to the next newer one (set in
  // __port_pinAdd), so the older pin's backLink now skips pin as well.
  if (Pin* older = __pinOfLayer(pin->headData)) older->backLink = pin->backLink;
  pin->portNext = nullptr;
  pin->headData = nullptr;
  pin->backLink = nullptr;
}

}  // namespace

// Each cell from the pin's source upward that started the list at pin now starts at pin->next,
// which is null when pin was last. An unlinked pin is left alone, so repeated calls are harmless.
void __pinUnlinkSource(Pin* pin) {
  if (!pin || !pin->linked) return;
  if (pin->prev) pin->prev->next = pin->next;
  if (pin->next) pin->next->prev = pin->prev;
  int guard = 0;
  for (Cell* c = pin->data.source; c && guard < kChainMax; c = c->source, ++guard) {
    if (c->pins != pin) break;
    c->pins = pin->next;
  }
  pin->next = pin->prev = nullptr;
  pin->linked = 0;
}

// Returns 1 after adding a pin from source to port, 0 when refused. It refuses when the port is
// full, when the source has no query or its query gives no flags, for pixel data without a pixel
// element format, for curve data that is not float64, or when out of memory. Every refusal comes
// before anything changes.
int __port_pinAdd(Port* port, Cell* source, Cell* consumer, uint32_t disabled) {
  if (!port || !source) return 0;
  if (port->count >= kPortPinMax) {
    __clibLog(kMsgConnectsLimit, int(kPortPinMax));
    return 0;
  }
  const uint32_t flags = source->query ? source->query(source, consumer) : 0;
  if (!flags) return 0;
  if ((flags & kDtPixel) && !(flags & kFmtPixelElem)) return 0;
  if ((flags & kDtCurve) && !(flags & kDtFloat64)) return 0;
  auto* pin = static_cast<Pin*>(std::calloc(1, sizeof(Pin)));
  if (!pin) {
    __clibError("__port_pinAdd", kClibNoMemory);
    return 0;
  }
  pin->data.pin = pin;
  pin->data.disabled = disabled;
  pin->data.accept = flags;
  pin->data.type = (flags & kFmtImageKind) ? kPinImage : kPinCurve;
  pin->serial = ++port->count;
  pin->data.source = source;
  pin->data.kindSource = source;
  pin->consumer = consumer;
  pin->port = port;
  pin->tag = port->tag;
  if (Pin* head = port->pins) {
    for (Pin* p = head; p; p = p->portNext)
      if (p->data.type == pin->data.type) {
        // p is the newest of its type: the new layer goes before it in the chain.
        pin->data.sameNext = &p->data;
        p->data.samePrev = &pin->data;
        break;
      }
    // The new pin's headData points at the previous head's layer, and that head's backLink at the
    // new pin: a chain across the port in both directions, which unlinkPort repairs.
    pin->headData = &head->data;
    head->backLink = pin;
  }
  pin->portNext = port->pins;
  port->pins = pin;
  linkSource(pin, source);
  __port_stream_reset(pin);
  // A port with no view gets its own. The first pin added becomes the active layer; later pins do
  // so only while no layer is active.
  if (!port->view) port->view = &port->own;
  if (!port->view->active) port->view->active = &pin->data;
  return 1;
}

// Adds a pin to port, making the port first when it is null, and returns the port or null on
// failure. With a null source the port is only made and listed, with no pin.
Port* __port_createAndPinAdd(Connection* tag, Port* port, Cell* source, Cell* consumer,
                             uint32_t disabled) {
  bool made = false;
  if (!port) {
    port = static_cast<Port*>(std::calloc(1, sizeof(Port)));
    if (!port) {
      __clibError("__port_createAndPinAdd()", kClibNoMemory);
      return nullptr;
    }
    port->consumer = consumer;
    port->tag = tag;
    port->view = &port->own;
    made = true;
  }
  // Every refusal in __port_pinAdd happens before a pin is linked, so a port made here still holds
  // nothing and plain free is enough. A port passed in is left as it was.
  if (source && !__port_pinAdd(port, source, consumer, disabled)) {
    if (made) std::free(port);
    return nullptr;
  }
  // A new port is listed under tag only after its pin is added; one that cannot be listed goes
  // with its pin through __port_free.
  if (made && tag && !ListAppendData(&tag->ports, port)) {
    __port_free(port);
    return nullptr;
  }
  return port;
}

// Cuts cell out of every port of every connection in the registry that feeds it, both as port
// consumer and as pin consumer. Each such port falls back to its own view state.
void __port_detach(ConnRegistry* registry, Cell* cell) {
  if (!registry || !cell) return;
  for (gwIListElem* e = registry->list.first; e; e = e->next) {
    auto* conn = reinterpret_cast<Connection*>(e);
    __listForEach<Port>(conn->ports, [cell](Port* port) {
      if (port->consumer != cell) return;
      if (cell->curPort == port) cell->curPort = nullptr;
      port->consumer = nullptr;
      port->view = &port->own;
      for (Pin* p = port->pins; p; p = p->portNext) p->consumer = nullptr;
    });
  }
}

// Mode 2 comes from __port_free, which has already cut the pin list loose and frees the newer pins
// first. In that mode the port links, whose backLink would reach a freed pin, are left untouched.
void __pin_free(Pin* pin, int mode) {
  if (!pin) return;
  DrawLayer& l = pin->data;
  Cell* consumer = pin->consumer;
  if (l.type == kPinCurve) {
    if (l.kind) __graphServices().draw.curveViewFree(l.kind);
    l.kind = nullptr;
  } else if (l.type == kPinImage && l.textures && consumer && __graphGuiRunning()) {  // GL context: loop only
    __graphServices().draw.texRelease(pin->port ? pin->port->view : nullptr, l.textures);
    l.textures = nullptr;
  }
  __cellBlockFreeZero(&l.buffer);
  __graphServices().draw.layerKindFree(&l);
  if (mode < 2) unlinkPort(pin);
  unlinkSameType(&l);
  __pinUnlinkSource(pin);
  // Clearing both active slots keeps a view from holding the freed layer.
  if (Port* port = pin->port) {
    if (port->own.active == &l) port->own.active = nullptr;
    if (port->view && port->view->active == &l) port->view->active = nullptr;
  }
  std::free(pin);
}

// A consumer showing this port is told while the pins still stand, and only when it has a current
// layer and a notify hook.
void __port_free(Port* port) {
  if (!port) return;
  Cell* consumer = port->consumer;
  if (consumer && consumer->curPort == port) {
    if (__cellCurrentLayer(consumer) && consumer->notify) {
      CellEvent ev{CellEventCode::PortReleased};
      consumer->notify(consumer, nullptr, &ev, kNotifyLevel);
    }
    consumer->curPort = nullptr;
  }
  Pin* p = port->pins;
  // The list is cut loose before the loop, and each next pointer is read before its pin goes.
  port->pins = nullptr;
  while (p) {
    Pin* next = p->portNext;
    __pin_free(p, 2);
    p = next;
  }
  port->count = 0;
  __graphServices().draw.viewStateFree(&port->own);
  std::free(port);
}

// The last pin takes its whole port with it, and a connection left without ports leaves its
// registry. Pins without a source are ignored.
void __pin_detach(Pin* pin, int mode) {
  if (!pin || !pin->data.source) return;
  Port* port = pin->port;
  if (port && port->count <= 1) {
    Connection* conn = port->tag;
    if (conn) ListRemoveData(&conn->ports, port);
    __port_free(port);
    if (conn && !conn->ports && conn->registry) __connection_remove(conn->registry, conn);
    return;
  }
  Cell* consumer = pin->consumer;
  const bool current = consumer && port && consumer->curPort == port;
  // The layer leaves the same-type chain and the active slot before the consumer is notified, so
  // the consumer's handler no longer reaches it.
  if (current) {
    unlinkSameType(&pin->data);
    if (port->view && port->view->active == &pin->data) port->view->active = nullptr;
  }
  __pinUnlinkSource(pin);
  if (current && !pin->data.disabled && consumer->notify) {
    CellEvent ev{CellEventCode::PinDetached};
    consumer->notify(consumer, __cellCurrentLayer(consumer), &ev, kNotifyLevel);
  }
  if (port) --port->count;
  // Both 0 and 1 are below 2, so __pin_free still unlinks the pin from the port.
  __pin_free(pin, mode ? 1 : 0);
}

// Returns viewSwitch's answer, or 0 when there is none or it throws. Example: cell shows port A
// and B is connected. On success B takes the cell's liveView (or its own view) and A falls back to
// its own. On failure viewSwitch(nullptr) clears the old view, curPort becomes null, and A and B
// each use their own view.
int __port_connect(Port* port, Cell* cell) {
  if (!port || !cell) return 0;
  Port* previous = cell->curPort;
  int r = 0;
  try {
    r = cell->viewSwitch ? cell->viewSwitch(cell, port) : 0;
  } catch (...) {
    __clibError("port_connect", kClibException);
    r = 0;
  }
  if (r) {
    port->view = cell->liveView ? cell->liveView : &port->own;
    cell->curPort = port;
  } else {
    port->view = &port->own;
    if (previous && cell->viewSwitch) {
      try {
        cell->viewSwitch(cell, nullptr);
      } catch (...) {
        __clibError("port_disconnect", kClibException);
      }
    }
    cell->curPort = nullptr;
  }
  if (previous && previous != port) previous->view = &previous->own;
  return r;
}

// Clears the pin's delivered data and cache and marks it dirty. Then the draw services rebuild its
// kind record and the image or graph slots that match its type.
void __port_stream_reset(Pin* pin) {
  if (!pin) return;
  DrawLayer& l = pin->data;
  l.data = nullptr;
  l.delivered = nullptr;
  l.ready = 0;
  l.cached[0] = l.cached[1] = 0;
  pin->dirty = 1;
  __graphServices().draw.layerKindInit(&l);
  __stream_state_update(pin);
  if (l.type == kPinImage)
    __graphServices().draw.layerSlotsImage(&l);
  else
    __graphServices().draw.layerSlotsGraph(&l);
}

// Stops counting at 2, so the result is 0, 1 or 2: enough for the "two or more" test in
// __stream_switch.
int __port_streamPinsMany(Port* port, Stream* stream) {
  int n = 0;
  if (!port) return 0;
  for (Pin* p = port->pins; p && n < 2; p = p->portNext)
    if (!p->data.disabled && p->data.source && p->data.source->stream == stream) ++n;
  return n;
}
