// Plug-in registration, global and instance set-up, freeing and the convertor's Filter part.
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>

#include "graph/services.h"
#include "app/plugin/plugin.h"
#include "support_log.h"
#include "support_slots.h"

namespace {

struct Params {
  int a;
  double b;
};
// The one parameter template that initOk hands to every instance; the instance tests check that
// each instance gets its own copy of it, not this address.
Params gTemplate{3, 2.5};
// Counts exitOp calls. SetUp zeroes it so each test counts only the exits its own instances ran.
int gExits = 0;
// When set, exitOp leaves ops->local in place, which PlugIfaceInstanceFree reports as a parameter
// memory leak.
bool gLeaveLocal = false;

// Gives a template plus its size and accepts the instance; PlugIfaceInstanceConvAdd then returns
// 0.
int initOk(PlugIfaceOps* ops, Cell*) {
  ops->local = &gTemplate;
  ops->localSize = sizeof gTemplate;
  return 1;
}
// A refusing instance init makes PlugIfaceInstanceConvAdd return -6 and keep nothing.
int initRefuses(PlugIfaceOps*, Cell*) { return 0; }
// Sets a size before throwing, so the add must drop a half-filled instance: it still returns -6
// and the list stays empty.
int initThrows(PlugIfaceOps* ops, Cell*) {
  ops->localSize = 8;
  throw std::runtime_error("boom");
}
// A size with no template: the add allocates a zeroed block of 100 bytes, and the test checks byte
// 99.
int initSizeOnly(PlugIfaceOps* ops, Cell*) {
  ops->localSize = 100;
  return 1;
}
// Larger than the 4096-byte limit that applies when a size comes without a template, so both sides
// of that limit can be tried.
unsigned char gBig[70000];
// Set before each add; initBig and initBigSizeOnly read it when they are called.
uint32_t gBigSize = 0;
int initBig(PlugIfaceOps* ops, Cell*) {
  ops->local = gBig;
  ops->localSize = gBigSize;
  return 1;
}
int initBigSizeOnly(PlugIfaceOps* ops, Cell*) {
  ops->localSize = gBigSize;
  return 1;
}
// Stands in for the plug-in's exit. Clearing local tells the free step that the plug-in gave its
// parameters back.
void exitOp(PlugIfaceOps* ops) {
  ++gExits;
  if (!gLeaveLocal) ops->local = nullptr;
}
// The global init results tested below: 1 gives 0, 0 gives -3, and a throw gives -7 plus a log
// line.
int globalOk(void*) { return 1; }
int globalRefuses(void*) { return 0; }
int globalThrows(void*) { throw 1; }

// The log lines check the "Test plug-in" and "tst" names, and PlugIfaceGlobal checks kPlugTag;
// init and global can be swapped per case.
PlugIfaceDesc desc(uint32_t type, int (*init)(PlugIfaceOps*, Cell*) = initOk,
                   int (*global)(void*) = globalOk) {
  return {kPlugTag, type, "tst", "Test plug-in", init, exitOp, global};
}

// A convertor cell with room for the geometry values that the Filter init resets through
// filter.geometry.
struct Conv : CellConvHead {
  double geometry[4];
};

// The type has to be kCellConv: for another type PlugIfaceFilterOf gives null and the add returns
// -4.
Conv* makeConv() {
  auto* c = static_cast<Conv*>(__cell_alloc(sizeof(Conv)));
  c->type = kCellConv;
  return c;
}

// Instances go in at the front of the list, so this is the newest one.
PlugIfaceInstance* first(Conv* c) { return reinterpret_cast<PlugIfaceInstance*>(c->filter.instances.first); }

class Plugin : public ::testing::Test {
 protected:
  void SetUp() override {
    gExits = 0;
    gLeaveLocal = false;
    conv_ = makeConv();
  }
  void TearDown() override {
    // Instances are freed before the cell because each keeps a pointer back to it in inst->cell.
    PlugIfaceInstancesFree(conv_);
    __cell_free(conv_);
  }
  zolktest::LogCapture log_;
  Conv* conv_ = nullptr;
};

TEST_F(Plugin, RegistrationPicksTheListByType) {
  PlugIfaceLists lists;
  struct Case {
    uint32_t type;
    int result;
    int list;
  };
  // Type to result and list: 0x10081 goes to list 1; 0x20081 and 0x80 go to 0; 0x100 and 0x300 go
  // to 2; 0x200 goes to 3; 0x201 goes to 4; 0x10000 and 0 get -4 and no list.
  const Case cases[] = {
      {0x10081, 0, 1}, {0x20081, 0, 0}, {0x80, 0, 0},   {0x100, 0, 2},  {0x300, 0, 2},
      {0x200, 0, 3},   {0x201, 0, 4},   {0x10000, -4, -1}, {0, -4, -1},
  };
  // The lists keep pointers to these descriptors, so they must outlive the lists until
  // PlugIfaceGlobalFree.
  PlugIfaceDesc descs[std::size(cases)];
  for (size_t i = 0; i < std::size(cases); ++i) {
    descs[i] = desc(cases[i].type);
    EXPECT_EQ(PlugIfaceGlobal(&lists, &descs[i]), cases[i].result) << std::hex << cases[i].type;
    if (cases[i].list >= 0) {
      EXPECT_EQ(ListLast(lists.list[cases[i].list])->data, &descs[i]);
    }
  }
  PlugIfaceDesc bad = desc(0x80);
  // A wrong tag is refused even with a type that would otherwise be listed.
  bad.tag = 0x50434E57;
  EXPECT_EQ(PlugIfaceGlobal(&lists, &bad), -4);
  PlugIfaceGlobalFree(&lists);
  // After the free, every list head is empty.
  for (ListNode* l : lists.list) EXPECT_EQ(l, nullptr);
}

TEST_F(Plugin, BuiltinsRegisterAndUnknownTypesAreLogged) {
  EXPECT_EQ(PlugIfaceDescGeometry.type, 0x10081u);
  EXPECT_EQ(PlugIfaceDescConvolution.type, 0x20081u);
  EXPECT_STREQ(PlugIfaceDescGeometry.shortName, "geometry");
  EXPECT_STREQ(PlugIfaceDescConvolution.longName, "Convolution");
  PlugIfaceLists lists;
  PlugIfaceBuiltinRegister(&lists);
  EXPECT_EQ(lists.list[1]->data, &PlugIfaceDescGeometry);
  EXPECT_EQ(lists.list[0]->data, &PlugIfaceDescConvolution);
  PlugIfaceGlobalFree(&lists);

  const uint32_t tag = PlugIfaceDescConvolution.tag;
  // With the tag zeroed the builtin is refused as an unknown type. The tag is put back before the
  // checks, so a failed check can't leave the shared descriptor broken.
  PlugIfaceDescConvolution.tag = 0;
  PlugIfaceBuiltinRegister(&lists);
  PlugIfaceDescConvolution.tag = tag;
  EXPECT_EQ(lists.list[0], nullptr);
  EXPECT_EQ(log_.text(), "$PlugIfaceGlobal: Convolution - unkn. type...\n");
  PlugIfaceGlobalFree(&lists);
}

TEST_F(Plugin, GlobalPartResults) {
  PlugIfaceDesc ok = desc(0x80), refuses = desc(0x80, initOk, globalRefuses),
                throws = desc(0x80, initOk, globalThrows), noInit = desc(0x80, nullptr);
  // A null descriptor gives -3, the same as a refusing global init; a descriptor with no init
  // gives -1.
  EXPECT_EQ(PlugIfaceConvInitGlobal(nullptr, nullptr), -3);
  EXPECT_EQ(PlugIfaceConvInitGlobal(&noInit, nullptr), -1);
  EXPECT_EQ(PlugIfaceConvInitGlobal(&ok, nullptr), 0);
  EXPECT_EQ(PlugIfaceConvInitGlobal(&refuses, nullptr), -3);
  EXPECT_EQ(PlugIfaceConvInitGlobal(&throws, nullptr), -7);
  EXPECT_EQ(log_.text(), "$PlugIfaceConvInitGlobal(): Test plug-in - module exeption...\n");
}

TEST_F(Plugin, InstanceAddResults) {
  PlugIfaceDesc listOnly = desc(0x100), refuses = desc(0x80, initRefuses), throws = desc(0x80, initThrows),
                noInit = desc(0x80, nullptr);
  // A null descriptor and a missing init both give -2; the 0x100 type only goes into a list, so
  // the add gives -4 and logs it.
  EXPECT_EQ(PlugIfaceInstanceConvAdd(conv_, nullptr, 0), -2);
  EXPECT_EQ(PlugIfaceInstanceConvAdd(conv_, &noInit, 0), -2);
  EXPECT_EQ(PlugIfaceInstanceConvAdd(conv_, &listOnly, 0), -4);
  EXPECT_EQ(PlugIfaceInstanceConvAdd(conv_, &refuses, 0), -6);
  // An exception in the instance init fails the creation: nothing half-filled is kept.
  EXPECT_EQ(PlugIfaceInstanceConvAdd(conv_, &throws, 0), -6);
  EXPECT_EQ(conv_->filter.instances.first, nullptr);
  const auto lines = log_.lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "$PlugIfaceInstanceConvAdd(): unkn. type...");
  EXPECT_EQ(lines[1], "(): Test plug-in - module exeption...");
  // No exit ran for the failed adds, since none of them kept an instance.
  EXPECT_EQ(gExits, 0);
}

TEST_F(Plugin, InstancesAreNewestFirstWithTheirOwnParameters) {
  PlugIfaceDesc geo = desc(0x10081), conv = desc(0x20081), sized = desc(0x80, initSizeOnly);
  // Flags 6 on the geometry type enable the instance and make it the filter's geometry instance.
  ASSERT_EQ(PlugIfaceInstanceConvAdd(conv_, &geo, 6), 0);
  PlugIfaceInstance* g = first(conv_);
  EXPECT_EQ(conv_->filter.geometryInstance, g);
  EXPECT_EQ(g->enabled, 1u);
  EXPECT_EQ(g->link.tag, kPlugTag);
  EXPECT_EQ(g->desc, &geo);
  EXPECT_EQ(g->cell, conv_);
  // Each instance writes into its own work field by default.
  EXPECT_EQ(g->dest, &g->work);
  ASSERT_NE(g->param, nullptr);
  EXPECT_NE(g->param, &gTemplate);
  EXPECT_EQ(std::memcmp(g->param, &gTemplate, sizeof gTemplate), 0);

  // Flag 2 without 4, or a second geometry instance, does not change the geometry instance.
  ASSERT_EQ(PlugIfaceInstanceConvAdd(conv_, &geo, 2), 0);
  EXPECT_EQ(first(conv_)->enabled, 0u);
  EXPECT_EQ(conv_->filter.geometryInstance, g);
  ASSERT_EQ(PlugIfaceInstanceConvAdd(conv_, &conv, 6), 0);
  EXPECT_EQ(conv_->filter.geometryInstance, g);
  ASSERT_EQ(PlugIfaceInstanceConvAdd(conv_, &sized, 0), 0);
  PlugIfaceInstance* s = first(conv_);
  ASSERT_NE(s->param, nullptr);  // a zeroed block of the given size
  EXPECT_EQ(static_cast<unsigned char*>(s->param)[99], 0);
  // Newest first; the oldest is the geometry instance.
  EXPECT_EQ(reinterpret_cast<PlugIfaceInstance*>(conv_->filter.instances.last), g);

  PlugIfaceInstancesFree(conv_);
  // Four instances were added, so four exits ran.
  EXPECT_EQ(gExits, 4);
}

// The instance works on its copy of the template, whatever its size; a size given without a
// template gets a zeroed block only below 4096 bytes.
TEST_F(Plugin, ATemplateOfAnySizeIsCopied) {
  // A pattern that no zeroed block matches, so memcmp can show a real copy.
  for (size_t i = 0; i < sizeof gBig; ++i) gBig[i] = static_cast<unsigned char>(i * 7 + 1);
  // The instances outlive this body (the fixture frees them): their descriptors must too.
  static const PlugIfaceDesc big = desc(0x80, initBig), sizeOnly = desc(0x80, initBigSizeOnly);
  for (const uint32_t size : {4095u, 4096u, 70000u}) {
    gBigSize = size;
    ASSERT_EQ(PlugIfaceInstanceConvAdd(conv_, &big, 0), 0);
    const PlugIfaceInstance* inst = first(conv_);
    ASSERT_NE(inst->param, nullptr) << size;
    EXPECT_NE(inst->param, static_cast<void*>(gBig));
    EXPECT_EQ(std::memcmp(inst->param, gBig, size), 0) << size;
  }
  const struct {
    uint32_t size;
    bool block;
  } alone[] = {{4095, true}, {4096, false}};
  for (const auto& c : alone) {
    gBigSize = c.size;
    ASSERT_EQ(PlugIfaceInstanceConvAdd(conv_, &sizeOnly, 0), 0);
    EXPECT_EQ(first(conv_)->param != nullptr, c.block) << c.size;
  }
}

TEST_F(Plugin, FreeWarnsWhenTheExitLeavesParameters) {
  PlugIfaceDesc d = desc(0x80);
  ASSERT_EQ(PlugIfaceInstanceConvAdd(conv_, &d, 0), 0);
  gLeaveLocal = true;
  PlugIfaceInstance* inst = first(conv_);
  // The list is emptied by hand, so TearDown won't free this instance a second time after the
  // direct free below.
  conv_->filter.instances = {};
  PlugIfaceInstanceFree(inst);
  EXPECT_EQ(gExits, 1);
  EXPECT_EQ(log_.text(), "$plugins iface: Test plug-in [tst] (param) memory leak...\n");
}

TEST_F(Plugin, InitMakesTheFrontCurrentAndReportsFailures) {
  PlugIfaceDesc ok = desc(0x80), refusesGlobal = desc(0x80, initOk, globalRefuses),
                refusesLocal = desc(0x80, initRefuses), listOnly = desc(0x100);
  // A refusing global init adds nothing and logs "err global"; a refusing instance init logs an
  // allocation failure.
  PlugIfaceInit(conv_, &refusesGlobal, 4);
  EXPECT_EQ(conv_->filter.instances.first, nullptr);
  EXPECT_EQ(conv_->filter.current, nullptr);
  PlugIfaceInit(conv_, &refusesLocal, 4);
  EXPECT_EQ(conv_->filter.instances.first, nullptr);
  PlugIfaceInit(conv_, &ok, 4);
  PlugIfaceInstance* a = first(conv_);
  EXPECT_EQ(conv_->filter.current, a);
  // Each init adds a new front instance, but current keeps the first one.
  PlugIfaceInit(conv_, &ok, 4);
  EXPECT_EQ(conv_->filter.current, a);  // kept once set
  EXPECT_NE(first(conv_), a);
  // 0x100 is a list-only type, so the add fails and its "unkn. type" line is the third one logged.
  PlugIfaceInit(conv_, &listOnly, 0);
  const auto lines = log_.lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "$PlugIfaceInit: Test plug-in: err global");
  EXPECT_EQ(lines[1], "@ $PlugIfaceLocal(): can`t alloc memory");
  EXPECT_EQ(lines[2], "$PlugIfaceInstanceConvAdd(): unkn. type...");
  // The instances point at these descriptors: they go while the descriptors live.
  PlugIfaceInstancesFree(conv_);
}

// Counts geomParamsInit calls; geomReset writes 1.0 into the first geometry value to show it got
// the convertor's array.
int gGeomResets = 0;
void geomReset(void* g) {
  ++gGeomResets;
  static_cast<double*>(g)[0] = 1.0;
}
void* methodNop(gwWindow* w, PlugIfaceFilter*, gui*) { return w; }

TEST_F(Plugin, FilterInitAttachesTheGeometryPlugIn) {
  // Fills the two service slots that PlugIfaceFilterInit calls for this test.
  zolktest::SlotEdit<GraphServices, __graphServices, __graphServicesSet> services;
  services([](GraphServices& s) {
    s.proc.geomParamsInit = geomReset;
    s.proc.convMethodNop = methodNop;
  });
  // Install overwrites the builtin's functions, so a copy is kept and put back after the checks.
  const PlugIfaceDesc builtin = PlugIfaceDescGeometry;
  PlugIfaceBuiltinInstall(&PlugIfaceDescGeometry, initOk, exitOp, globalOk);
  // Points the filter at the cell's own geometry values, so the reset's write shows in
  // conv_->geometry[0].
  conv_->filter.geometry = conv_->geometry;
  gGeomResets = 0;
  PlugIfaceFilterInit(conv_);
  PlugIfaceFilter& f = conv_->filter;
  EXPECT_STREQ(f.name, "Filter");
  EXPECT_EQ(f.flags, 3u);
  EXPECT_EQ(f.link, 1u);
  EXPECT_EQ(f.lock, 0u);
  EXPECT_EQ(f.owner, conv_);
  EXPECT_EQ(f.ownerAgain, conv_);
  EXPECT_EQ(f.method, methodNop);
  EXPECT_EQ(gGeomResets, 1);
  EXPECT_EQ(conv_->geometry[0], 1.0);
  ASSERT_NE(f.geometryInstance, nullptr);
  EXPECT_EQ(f.geometryInstance->enabled, 1u);
  EXPECT_EQ(f.current, f.geometryInstance);
  EXPECT_EQ(f.geometryInstance->desc, &PlugIfaceDescGeometry);
  PlugIfaceInstancesFree(conv_);
  PlugIfaceDescGeometry = builtin;
  EXPECT_EQ(log_.text(), "");
}

TEST_F(Plugin, UninstalledBuiltinFailsAndSaysSo) {
  // With the builtin not installed, its global init has no service, so no instance and no geometry
  // instance are made.
  PlugIfaceFilterInit(conv_);
  EXPECT_EQ(conv_->filter.instances.first, nullptr);
  EXPECT_EQ(conv_->filter.geometryInstance, nullptr);
  const std::string text = log_.text();
  EXPECT_NE(text.find("***plug-in global init(): service not available"), std::string::npos);
  EXPECT_NE(text.find("$PlugIfaceInit: Geometry transformations: err global"), std::string::npos);
  // Not a convertor: nothing is touched.
  Cell plain;
  // A slice cell has no Filter: FilterOf gives null and the add refuses with -4.
  plain.type = kCellSlice;
  EXPECT_EQ(PlugIfaceFilterOf(&plain), nullptr);
  PlugIfaceDesc d = desc(0x80);
  EXPECT_EQ(PlugIfaceInstanceConvAdd(&plain, &d, 0), -4);
}

}  // namespace
