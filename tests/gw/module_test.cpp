/*
 * Tests the module loader and the folder scan against three builds of a fixture library: full,
 * without gwModuleGetInfo, and without gwModuleHandler. A Configured holder keeps the full build
 * open, sets its answers through modfixture_set, and on release checks that no load kept the
 * library resident. Loads are refused before the module answers and after it does, with the record
 * zeroed each time. The flag and table checks are also driven directly. Scans run over temporary
 * trees that break one permission, type or depth rule per entry.
 */
#include "gw/module.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "modfixture.h"
#include "support_log.h"
#include "support_tmpdir.h"
#include "util/path.h"

namespace fs = std::filesystem;

namespace {

// The paths of the three builds come in as compile definitions.
const char* const kFull = ZOLK_MODFIXTURE_FULL;
const char* const kNoInfo = ZOLK_MODFIXTURE_NOINFO;
const char* const kNoHandler = ZOLK_MODFIXTURE_NOHANDLER;

bool loaded(const std::string& path) {
  // RTLD_NOLOAD returns a handle only if the library is already resident. The reference it takes
  // is dropped at once, so asking does not change the count.
  void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (h) dlclose(h);
  return h != nullptr;
}

bool zeroed(const gwModuleInfo& r) {
  // A value-initialised static has every byte zero, so the memcmp proves the loader cleared the
  // whole record, not just some fields.
  static const gwModuleInfo kZero{};
  return std::memcmp(&r, &kZero, sizeof r) == 0;
}

// Holds the full fixture open with a configuration; the library must be gone once released,
// which shows that no load kept a reference.
class Configured {
 public:
  explicit Configured(const ModFixtureConfig& config) {
    // The handle held for the whole case keeps the fixture's gConfig alive between modfixture_set
    // and the load under test, which opens the same resident copy by path.
    handle_ = dlopen(kFull, RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(handle_, nullptr) << dlerror();
    // A failed open is recorded by the EXPECT, and the case then runs with the library's default
    // answers.
    if (!handle_) return;
    auto set = reinterpret_cast<ModFixtureSetFn>(dlsym(handle_, kModFixtureSetName));
    EXPECT_NE(set, nullptr);
    if (set) set(&config);
  }
  ~Configured() {
    if (handle_) dlclose(handle_);
    // Once the holder's own reference is gone, a library still resident means the load under test
    // kept a handle.
    EXPECT_FALSE(loaded(kFull)) << "a load kept the library";
  }

 private:
  void* handle_ = nullptr;
};

ModFixtureConfig defaultConfig() {
  // Static, because gConfig stores these table pointers beyond this function's return.
  static gwModuleDef table0[] = {{1, nullptr, 0, nullptr}, {0, nullptr, 0, nullptr}};
  static gwModuleDef table1[] = {{2, nullptr, 1, nullptr}, {0, nullptr, 0, nullptr}};
  // The same answers as the fixture's own default, but with one-entry tables (ids 1 and 2) that
  // have no chains or values.
  return {1, {1, 1, kModFixtureId, kModFixtureFlags, 2, kModFixtureName}, {1, 1}, {table0, table1}, 0};
}

// A definition whose kind 4 is out of range.
gwModuleDef gBadTable[] = {{1, nullptr, 4, nullptr}, {0, nullptr, 0, nullptr}};

TEST(Module, LoadForUseKeepsLibraryAndTables) {
  gwModuleInfo rec;
  // In use mode the record keeps the library handle and both of the module's table pointers.
  ASSERT_EQ(gwModuleLoad(&rec, kFull, kGwModuleUse), kGwModuleAccepted);
  EXPECT_EQ(rec.id, kModFixtureId);
  EXPECT_STREQ(rec.name, kModFixtureName);
  EXPECT_EQ(rec.flags, kModFixtureFlags);
  EXPECT_STREQ(rec.path, kFull);
  ASSERT_NE(rec.library, nullptr);
  EXPECT_TRUE(loaded(kFull));
  // The tables are the module's own: the chain behind the first head and the value record.
  ASSERT_NE(rec.defs0, nullptr);
  ASSERT_NE(rec.defs1, nullptr);
  EXPECT_EQ(rec.defs0[0].id, 1u);
  // This link reaches into the library's gChain, which works only while the library stays loaded.
  ASSERT_NE(rec.defs0[0].next, nullptr);
  EXPECT_EQ(rec.defs0[0].next->kind, 3u);
  EXPECT_EQ(rec.defs1[0].id, 9u);

  gwModuleRelease(&rec);
  // Release clears every byte of the record and closes the library.
  EXPECT_TRUE(zeroed(rec));
  EXPECT_FALSE(loaded(kFull));
}

TEST(Module, InspectFreesLibrary) {
  gwModuleInfo rec;
  ASSERT_EQ(gwModuleLoad(&rec, kFull, kGwModuleInspect), kGwModuleAccepted);
  // Inspect mode closes the library before returning and clears the table pointers, since they
  // would point into unmapped memory.
  EXPECT_FALSE(loaded(kFull));
  EXPECT_EQ(rec.library, nullptr);
  EXPECT_EQ(rec.defs0, nullptr);  // they lived in the freed library
  EXPECT_EQ(rec.defs1, nullptr);
  EXPECT_EQ(rec.id, kModFixtureId);
  EXPECT_STREQ(rec.name, kModFixtureName);
  EXPECT_STREQ(rec.path, kFull);
  gwModuleRelease(&rec);
  EXPECT_TRUE(zeroed(rec));
}

// Loads that never reach the module's answers.
TEST(Module, LoadRefusedBeforeTheModuleAnswers) {
  zolktest::TempDir dir;
  const std::string text = dir.file("text.w");
  FILE* f = std::fopen(text.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs("not a library\n", f);
  std::fclose(f);
  // The full build's file name without its folder, which the loader must refuse rather than search
  // for.
  const std::string bare = fs::path(kFull).filename().string();

  struct Case {
    const char* what;
    const char* path;
    int32_t mode;
    int32_t want;
  };
  // Modes 0 and 3 lie outside the accepted modes and give 0.
  const Case cases[] = {
      {"missing file", "/nonexistent/zolk/x.w", 1, kGwModuleNothing},
      {"not a library", text.c_str(), 2, kGwModuleNothing},
      {"no gwModuleGetInfo", kNoInfo, 2, kGwModuleInvalid},
      {"no gwModuleHandler", kNoHandler, 1, kGwModuleInvalid},
      {"bare name is never searched", bare.c_str(), 1, kGwModuleNoPath},
      {"empty path", "", 1, kGwModuleNoPath},
      {"no path", nullptr, 1, kGwModuleNoPath},
      {"mode 0", kFull, 0, 0},
      {"mode 3", kFull, 3, 0},
  };
  for (const Case& c : cases) {
    gwModuleInfo rec;
    // Filling with 0xA5 makes a refusal clear the record actively; a record left untouched fails
    // zeroed.
    std::memset(&rec, 0xA5, sizeof rec);
    EXPECT_EQ(gwModuleLoad(&rec, c.path, c.mode), c.want) << c.what;
    EXPECT_TRUE(zeroed(rec)) << c.what;
    // None of the three builds may stay resident after a refused load.
    EXPECT_FALSE(loaded(kFull)) << c.what;
    EXPECT_FALSE(loaded(kNoInfo)) << c.what;
    EXPECT_FALSE(loaded(kNoHandler)) << c.what;
  }
  // A null record is refused with kGwModuleNoRecord, and nothing is opened.
  EXPECT_EQ(gwModuleLoad(nullptr, kFull, 1), kGwModuleNoRecord);
  EXPECT_FALSE(loaded(kFull));
}

// The module's description and tables decide; every refused load frees the library and
// leaves the record zeroed.
TEST(Module, LoadChecksWhatTheModuleAnswers) {
  struct Case {
    const char* what;
    // Each case changes one or two fields of a fresh default configuration.
    void (*edit)(ModFixtureConfig*);
    int32_t mode;
    int32_t want;
  };
  const Case cases[] = {
      {"flags 0x80000001", [](ModFixtureConfig* c) { c->info.flags = 0x80000001; }, 2, kGwModuleFlagsNegative},
      {"version 2", [](ModFixtureConfig* c) { c->info.version = 2; }, 2, kGwModuleTooNew},
      {"version 0", [](ModFixtureConfig* c) { c->info.version = 0; }, 2, kGwModuleAccepted},
      {"type 1", [](ModFixtureConfig* c) { c->info.type = 1; }, 2, kGwModuleInvalid},
      {"version checked before type",
       [](ModFixtureConfig* c) {
         // Both a too-new version and a wrong type are set: the answer kGwModuleTooNew shows the
         // version is checked first.
         c->info.version = 2;
         c->info.type = 1;
       },
       2, kGwModuleTooNew},
      {"flags bit 28", [](ModFixtureConfig* c) { c->info.flags = 0x10010001; }, 1, kGwModuleInvalid},
      {"result 0 is final", [](ModFixtureConfig* c) { c->infoResult = 0; }, 1, 0},
      {"result -7 is final", [](ModFixtureConfig* c) { c->infoResult = -7; }, 1, -7},
      {"status -6 is final", [](ModFixtureConfig* c) { c->info.status = -6; }, 1, -6},
      {"status 3 goes on", [](ModFixtureConfig* c) { c->info.status = 3; }, 1, kGwModuleAccepted},
      {"throw in gwModuleGetInfo", [](ModFixtureConfig* c) { c->throwAt = 1; }, 2, kGwModuleException},
      {"throw in step 0", [](ModFixtureConfig* c) { c->throwAt = 2; }, 1, kGwModuleException},
      {"throw in step 1", [](ModFixtureConfig* c) { c->throwAt = 3; }, 2, kGwModuleException},
      {"bad first table", [](ModFixtureConfig* c) { c->table[0] = gBadTable; }, 2, kGwModuleInvalid},
      {"second table is not checked", [](ModFixtureConfig* c) { c->table[1] = gBadTable; }, 1, kGwModuleAccepted},
      {"step 0 has nothing: its table is not looked at",
       [](ModFixtureConfig* c) {
         c->table[0] = gBadTable;
         // A step result of 4 counts as a step with nothing to give, so the bad table is never
         // checked and defs0 stays null.
         c->stepResult[0] = 4;
       },
       1, kGwModuleAccepted},
      {"mode 1 without tables", [](ModFixtureConfig* c) { c->stepResult[0] = c->stepResult[1] = 4; }, 1,
       kGwModuleNothing},
      {"mode 2 without tables", [](ModFixtureConfig* c) { c->stepResult[0] = c->stepResult[1] = 4; }, 2,
       kGwModuleAccepted},
      {"null tables", [](ModFixtureConfig* c) { c->table[0] = c->table[1] = nullptr; }, 1, kGwModuleNothing},
      {"no name", [](ModFixtureConfig* c) { c->info.name = nullptr; }, 1, kGwModuleAccepted},
  };
  for (const Case& c : cases) {
    // A fresh default for each case keeps one case's edits out of the next.
    ModFixtureConfig config = defaultConfig();
    c.edit(&config);
    // Declared inside the loop, so its destructor checks after every case that the library was
    // freed, refused loads included.
    Configured held(config);
    gwModuleInfo rec;
    EXPECT_EQ(gwModuleLoad(&rec, kFull, c.mode), c.want) << c.what;
    if (c.want == kGwModuleAccepted) {
      EXPECT_STREQ(rec.path, kFull) << c.what;
      // Only use mode keeps the library handle.
      EXPECT_EQ(rec.library != nullptr, c.mode == kGwModuleUse) << c.what;
      if (c.mode == kGwModuleUse) {
        // The record holds the module's own table pointers, except that defs0 is null when step 0
        // answered 4.
        EXPECT_EQ(rec.defs0, config.stepResult[0] == 4 ? nullptr : config.table[0]) << c.what;
        EXPECT_EQ(rec.defs1, config.table[1]) << c.what;
      }
      // A null name stays null in the record.
      if (config.info.name)
        EXPECT_STREQ(rec.name, config.info.name) << c.what;
      else
        EXPECT_EQ(rec.name, nullptr) << c.what;
      // Releasing here, before held goes out of scope, closes the loader's handle; otherwise the
      // holder's destructor would find the library still resident.
      gwModuleRelease(&rec);
    } else {
      EXPECT_TRUE(zeroed(rec)) << c.what;
    }
  }
}

TEST(Module, ExceptionIsReported) {
  zolktest::LogCapture log;
  ModFixtureConfig config = defaultConfig();
  // The fixture throws in handler step 0; the loader must catch the throw, answer
  // kGwModuleException and log it.
  config.throwAt = 2;
  Configured held(config);
  gwModuleInfo rec;
  EXPECT_EQ(gwModuleLoad(&rec, kFull, kGwModuleUse), kGwModuleException);
  // The search is for a fragment of the logged line, so other text around it does not matter.
  EXPECT_NE(log.text().find("@ gwModuleLoad(): expection"), std::string::npos) << log.text();
}

TEST(Module, Flags) {
  struct Case {
    uint32_t flags;
    int32_t want;
  };
  // 1 accepts a word. Every word with the top bit set gives -3, even 0xFFFFFFFF, which also has
  // bit 28 set, so that test runs first. Each other refusal gives -4. The load test maps these to
  // kGwModuleFlagsNegative and kGwModuleInvalid.
  const Case cases[] = {
      {0x00010001, 1},  {0x00100010, 1},  {0x00010003, 1},  {0x00010014, 1},  {0x001F0004, 1},
      {0x80000001, -3}, {0x80010001, -3}, {0xFFFFFFFF, -3}, {0x10010001, -4}, {0x40010001, -4},
      {0x00210001, -4}, {0x00010021, -4}, {0x00000001, -4}, {0x00010000, -4}, {0x00000000, -4},
      {0x00010005, -4}, {0x00010012, -4}, {0x0001000C, -4}, {0x00010018, -4}, {0x0001001C, -4},
  };
  for (const Case& c : cases) EXPECT_EQ(__gwModuleFlagsCheck(c.flags), c.want) << std::hex << c.flags;
}

TEST(Module, DefinitionTables) {
  // -100 in the fourth slot passes, and exactly -5 in the fifth and sixth passes, so only those
  // two slots are bounded below.
  static const gwModuleDefValue atLimit{{0, 0, 0, -100.f, -5.f, -5.f}};
  static const gwModuleDefValue fifthLow{{0, 0, 0, 0, -5.0001f, 0}};
  static const gwModuleDefValue sixthLow{{0, 0, 0, 0, 0, -6.f}};
  // NaN fails the bound as well.
  static const gwModuleDefValue sixthNaN{{0, 0, 0, 0, 0, NAN}};

  // A chain of n linked entries (all valid), reached from a copy of its first entry.
  auto chain = [](std::vector<gwModuleDef>& store, int n) {
    // Each of the n entries has kind 3 and links to the next. The copy of store[0] returned below
    // still links into store, so store must outlive the cases.
    store.assign(n, gwModuleDef{});
    for (int i = 0; i < n; ++i)
      store[i] = {static_cast<uint32_t>(i + 1), i + 1 < n ? &store[i + 1] : nullptr, 3, nullptr};
    return store[0];
  };
  std::vector<gwModuleDef> s1024, s1025;
  // 1024 entries, the head included, is the most a chain may hold; 1025 is refused.
  const gwModuleDef chainOf1024 = chain(s1024, kGwModuleChainMax);
  const gwModuleDef chainOf1025 = chain(s1025, kGwModuleChainMax + 1);
  constexpr gwModuleDef kEnd{0, nullptr, 0, nullptr};

  // Two entries pointing at each other; the check must end this walk and refuse it.
  gwModuleDef loop[2] = {{1, &loop[1], 0, nullptr}, {2, &loop[0], 0, nullptr}};

  // A kind-4 entry reachable only through a head's next link, so the check must follow chains.
  gwModuleDef tail{5, nullptr, 4, nullptr};
  struct Case {
    const char* what;
    std::vector<gwModuleDef> table;
    int32_t want;
  };
  // An id of 0 ends a table whatever its other fields hold, which is why kind 7 in "empty" and the
  // kind-9 entry after the end pass.
  const Case cases[] = {
      {"empty", {{0, nullptr, 7, nullptr}}, 1},
      {"kinds 0 to 3", {{1, nullptr, 0, nullptr}, {2, nullptr, 3, nullptr}, {0, nullptr, 0, nullptr}}, 1},
      {"kind 4", {{1, nullptr, 0, nullptr}, {2, nullptr, 4, nullptr}, {0, nullptr, 0, nullptr}}, -4},
      {"kind 4 down a chain", {{1, &tail, 0, nullptr}, {0, nullptr, 0, nullptr}}, -4},
      {"after the end is not read", {{0, nullptr, 0, nullptr}, {1, nullptr, 9, nullptr}}, 1},
      {"values at -5.0", {{1, nullptr, 0, &atLimit}, {0, nullptr, 0, nullptr}}, 1},
      {"fifth below -5.0", {{1, nullptr, 0, &fifthLow}, {0, nullptr, 0, nullptr}}, -4},
      {"sixth below -5.0", {{1, nullptr, 0, &sixthLow}, {0, nullptr, 0, nullptr}}, -4},
      {"sixth NaN", {{1, nullptr, 0, &sixthNaN}, {0, nullptr, 0, nullptr}}, -4},
      {"chain of 1024, the head included", {chainOf1024, kEnd}, 1},
      {"chain of 1025", {chainOf1025, kEnd}, -4},
      {"second head with a chain of 1025", {chainOf1024, {2, &s1024[0], 0, nullptr}, kEnd}, -4},
      {"chain that loops", {loop[0], kEnd}, -4},
  };
  for (const Case& c : cases) EXPECT_EQ(__gwModuleDefsCheck(c.table.data()), c.want) << c.what;
  // A null table counts as empty and passes.
  EXPECT_EQ(__gwModuleDefsCheck(nullptr), 1);
}

TEST(Module, InfoDefault) {
  gwModuleDesc info;
  // Filling with 0xFF means each checked field must have been written by gwModuleInfoDefault.
  std::memset(&info, 0xFF, sizeof info);
  gwModuleInfoDefault(&info);
  EXPECT_EQ(info.status, 1);
  EXPECT_EQ(info.type, kGwModuleType);
  // Bit 28 is clear, the bit the load test refuses with kGwModuleInvalid.
  EXPECT_EQ(info.flags & 0x10000000u, 0u);
  EXPECT_EQ(info.name, nullptr);
  EXPECT_LE(info.version, kGwModuleVersion);
}

// --- The scan ---

void copyFile(const char* from, const std::string& to, mode_t mode) {
  fs::copy_file(from, to, fs::copy_options::overwrite_existing);
  // chmod sets the exact mode the case needs on the copied file.
  ASSERT_EQ(chmod(to.c_str(), mode), 0) << to;
}

void makeDir(const std::string& path, mode_t mode) {
  // mkdir's mode is cut by the umask and chmod's is not, so folders meant to be 0777 or 0775
  // really end up writable by others.
  ASSERT_EQ(mkdir(path.c_str(), 0700), 0) << path;
  ASSERT_EQ(chmod(path.c_str(), mode), 0) << path;
}

std::set<std::string> scannedPaths() {
  std::set<std::string> out;
  // Every scanned record must be inspect-only: no library, no tables, the fixture's name. Only
  // their paths are collected.
  for (ListNode* n = gwModuleList(); n; n = n->next) {
    auto* r = static_cast<gwModuleInfo*>(n->data);
    EXPECT_EQ(r->library, nullptr);
    EXPECT_EQ(r->defs0, nullptr);
    EXPECT_STREQ(r->name, kModFixtureName);
    out.insert(r->path);
  }
  return out;
}

TEST(ModuleScan, SafetyRules) {
  zolktest::LogCapture log;
  zolktest::TempDir dir;
  const std::string root = dir.path() + "/mods";
  makeDir(root, 0755);
  const std::string other = dir.path() + "/other";
  makeDir(other, 0755);
  copyFile(kFull, other + "/elsewhere.w", 0755);

  // name, what it is, mode, found by the scan
  struct Case {
    const char* name;
    enum { kModule, kNoInfo, kText, kLink, kDirLink, kFifo, kOtherOwner } kind;
    mode_t mode;
    bool found;
  };
  // Upper-case ".W" and read-only modes are found, even down a 0700 folder. Names that only
  // contain ".w", or are nothing but ".w", are not. Writable files or parent folders, links, a
  // fifo, an empty file, a library without gwModuleGetInfo and a foreign owner are all skipped.
  const Case cases[] = {
      {"a.w", Case::kModule, 0755, true},
      {"b.W", Case::kModule, 0700, true},
      {"sub/c.w", Case::kModule, 0755, true},
      {"sub/deeper/d.w", Case::kModule, 0500, true},
      {"e.ww", Case::kModule, 0755, false},
      {"f.w.so", Case::kModule, 0755, false},
      {".w", Case::kModule, 0755, false},
      {"group-writable.w", Case::kModule, 0775, false},
      {"world-writable.w", Case::kModule, 0757, false},
      {"open/g.w", Case::kModule, 0755, false},   // open/ is writable by others
      {"gopen/h.w", Case::kModule, 0755, false},  // gopen/ is writable by the group
      {"link.w", Case::kLink, 0, false},
      {"dirlink", Case::kDirLink, 0, false},
      {"fifo.w", Case::kFifo, 0644, false},
      {"text.w", Case::kText, 0644, false},
      {"noinfo.w", Case::kNoInfo, 0755, false},
      {"stranger.w", Case::kOtherOwner, 0755, false},
  };
  makeDir(root + "/sub", 0755);
  makeDir(root + "/sub/deeper", 0700);
  makeDir(root + "/open", 0777);
  makeDir(root + "/gopen", 0775);
  bool strangerMade = false;
  for (const Case& c : cases) {
    const std::string p = root + "/" + c.name;
    switch (c.kind) {
      case Case::kModule:
        copyFile(kFull, p, c.mode);
        break;
      case Case::kNoInfo:
        copyFile(kNoInfo, p, c.mode);
        break;
      case Case::kText: {
        FILE* f = std::fopen(p.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
        break;
      }
      case Case::kLink:
        ASSERT_EQ(symlink((root + "/a.w").c_str(), p.c_str()), 0);
        break;
      case Case::kDirLink:
        ASSERT_EQ(symlink(other.c_str(), p.c_str()), 0);
        break;
      case Case::kFifo:
        ASSERT_EQ(mkfifo(p.c_str(), c.mode), 0);
        break;
      case Case::kOtherOwner:
        copyFile(kFull, p, c.mode);
        // Only a privileged test run can give a file away.
        strangerMade = chown(p.c_str(), geteuid() == 65534 ? 65533 : 65534, -1) == 0;
        if (!strangerMade) unlink(p.c_str());
        break;
    }
  }

  // The return is the number of modules added, checked below against the cases marked found.
  const int found = gwModuleScan(root.c_str());  // no trailing '/': one is added
  const std::set<std::string> paths = scannedPaths();
  int want = 0;
  for (const Case& c : cases) {
    if (c.found) ++want;
    EXPECT_EQ(paths.count(root + "/" + c.name), c.found ? 1u : 0u) << c.name;
  }
  EXPECT_EQ(found, want);
  EXPECT_EQ(static_cast<int>(paths.size()), want);
  // The scan loads in inspect mode, so no found module stays resident.
  EXPECT_FALSE(loaded(root + "/a.w"));
  const std::string text = log.text();
  EXPECT_NE(text.find(root + "/world-writable.w - skipped"), std::string::npos) << text;
  EXPECT_NE(text.find(root + "/open/ - skipped"), std::string::npos) << text;
  // The skip line for the foreign-owned file is looked for only when chown actually gave it away.
  if (strangerMade) {
    EXPECT_NE(text.find(root + "/stranger.w - skipped"), std::string::npos) << text;
  }

  // The release empties the scan list, so the list starts empty for the next test.
  __gwModulesRelease();
  EXPECT_EQ(gwModuleList(), nullptr);
}

TEST(ModuleScan, RefusedFolders) {
  zolktest::TempDir dir;
  const std::string good = dir.path() + "/good";
  makeDir(good, 0755);
  copyFile(kFull, good + "/a.w", 0755);
  const std::string open = dir.path() + "/open";
  makeDir(open, 0777);
  copyFile(kFull, open + "/a.w", 0755);
  const std::string link = dir.path() + "/link";
  ASSERT_EQ(symlink(good.c_str(), link.c_str()), 0);
  // The good folder written relative to the current folder; the scan refuses relative paths even
  // when they reach an acceptable folder.
  const std::string relative = fs::relative(good, fs::current_path()).string();
  const std::string slashed = good + "/";

  struct Case {
    const char* what;
    const char* folder;
    int want;
  };
  const Case cases[] = {
      {"null", nullptr, -1},
      {"empty: never the current folder", "", -1},
      {"relative", relative.c_str(), -1},
      {"writable by others", open.c_str(), -1},
      {"symbolic link", link.c_str(), -1},
      {"missing", "/nonexistent/zolk/", -1},
      {"with trailing slash", slashed.c_str(), 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(gwModuleScan(c.folder), c.want) << c.what;
    // The list is non-empty exactly when the scan found something; each case releases it so the
    // next starts empty.
    EXPECT_EQ(gwModuleList() != nullptr, c.want > 0) << c.what;
    __gwModulesRelease();
  }
}

TEST(ModuleScan, Limits) {
  zolktest::TempDir dir;
  // A chain of folders: the root is visit 1, so the folder at depth k is visit k + 1.
  std::string p = dir.path() + "/tree";
  makeDir(p, 0755);
  std::string at511, at512;
  // The loop runs to depth kGwModuleVisitMax + 1. With the limit at 512, as the messages below
  // say, at511 sits at depth 511 (visit 512) and at512 at depth 512 (visit 513).
  for (int depth = 1; depth <= kGwModuleVisitMax + 1; ++depth) {
    p += "/d";
    makeDir(p, 0755);
    if (depth == kGwModuleVisitMax - 1) at511 = p + "/m.w";
    if (depth == kGwModuleVisitMax) at512 = p + "/m.w";
  }
  copyFile(kFull, at511, 0755);
  copyFile(kFull, at512, 0755);
  EXPECT_EQ(gwModuleScan((dir.path() + "/tree").c_str()), 1);
  const std::set<std::string> paths = scannedPaths();
  EXPECT_EQ(paths.count(at511), 1u) << "visit 512 is made";
  EXPECT_EQ(paths.count(at512), 0u) << "visit 513 is not";
  __gwModulesRelease();

  // Entries listed in one folder, "." and ".." included.
  struct Case {
    int files;
    int listed;
  };
  // Listing counts "." and "..": 0 files give 2 and 10 give 12. More files than kGwModuleEntryMax
  // are capped at it.
  const Case cases[] = {{0, 2}, {10, 12}, {kGwModuleEntryMax + 5, kGwModuleEntryMax}};
  for (const Case& c : cases) {
    zolktest::TempDir many;
    const int fd = open(many.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    for (int i = 0; i < c.files; ++i) {
      const int f = openat(fd, std::to_string(i).c_str(), O_WRONLY | O_CREAT, 0644);
      ASSERT_GE(f, 0);
      close(f);
    }
    close(fd);
    std::vector<char> path(kPathMax);
    // Written with a trailing '/', the form the scan passes on once it has added one.
    std::snprintf(path.data(), path.size(), "%s/", many.c_str());
    int visits = 0;
    EXPECT_EQ(gwModuleScanDir(path.data(), &visits), c.listed) << c.files;
    // One call on a folder holding no subfolders counts exactly one visit.
    EXPECT_EQ(visits, 1);
    visits = kGwModuleVisitMax;
    // A counter already at the limit refuses the folder with -1.
    EXPECT_EQ(gwModuleScanDir(path.data(), &visits), -1) << "beyond the visit limit";
  }
}

TEST(ModuleScan, ReleaseAtExit) {
  // The toolkit's own record, loaded for use, is also cleared by __gwModulesRelease below.
  gwModuleInfo* rec = gwModuleToolkitRecord();
  ASSERT_EQ(gwModuleLoad(rec, kFull, kGwModuleUse), kGwModuleAccepted);
  zolktest::TempDir dir;
  copyFile(kFull, dir.file("a.w"), 0755);
  copyFile(kFull, dir.file("b.w"), 0755);
  ASSERT_EQ(gwModuleScan(dir.c_str()), 2);
  // A second scan appends to the list rather than replacing it: two files scanned twice give 4
  // records.
  ASSERT_EQ(gwModuleScan(dir.c_str()), 2);  // a second scan appends again
  int n = 0;
  for (ListNode* node = gwModuleList(); node; node = node->next) ++n;
  EXPECT_EQ(n, 4);

  __gwModulesRelease();
  EXPECT_TRUE(zeroed(*rec));
  EXPECT_EQ(gwModuleList(), nullptr);
  EXPECT_FALSE(loaded(kFull));
  // A second release on an empty list and a zeroed record must do nothing.
  __gwModulesRelease();  // twice is harmless
}

}  // namespace
