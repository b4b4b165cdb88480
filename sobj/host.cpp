#include "sobj/host.h"

namespace {

constexpr SobjHost kNone = {};
const SobjHost* gHost = &kNone;

}  // namespace

const SobjHost& __sobj_host() { return *gHost; }
void __sobj_host_set(const SobjHost* host) { gHost = host ? host : &kNone; }
