#include "io/settings.h"

namespace {
constexpr IOGlobalSettings kDefaults{0, 0, 1, 2, 0, 0, 1, 0, 0};

constexpr IOSettingRow kRows[] = {
    {"[If opening]: Status of the PROJECT:", &IOGlobalSettings::projectNew, 2, {"Use current", "Create new", nullptr},
     "Create new"},
    {"[If opening]: Unsigned detect method:", &IOGlobalSettings::unsignedMinimum, 2, {"Average", "Use Minimum", nullptr},
     "Use Minimum"},
    {"[If opening]: IEEE-754 detect {slow perf.}:", &IOGlobalSettings::ieeeExclude, 2, {"Include", "Exclude", nullptr},
     "Include"},
    {"[If saving]: [Default] DOS/UNIX format:", &IOGlobalSettings::dosUnix, 3, {"DOS", "UNIX", "As input"}, "UNIX"},
    {"[If saving]: [Default] INPUT types {state}:", &IOGlobalSettings::inputTypesExclude, 2,
     {"Include", "Exclude", nullptr}, "Include"},
    {"[If saving]: \"Service file\" {Old format}:", &IOGlobalSettings::serviceOldFormat, 2,
     {"Include", "Exclude", nullptr}, "Include"},
    {"[If saving]: \"Service file\" {DOS ext.}:", &IOGlobalSettings::serviceDosExt, 2, {"Disable", "Enable", nullptr},
     "Disable"},
    {"[If saving]: Backup data:", &IOGlobalSettings::backupData, 2, {"Disable", "Enable", nullptr}, "Disable"},
    {"[If saving]: Backup {services files}:", &IOGlobalSettings::backupServices, 2, {"Disable", "Enable", nullptr},
     "Disable"},
};
}  // namespace

IOGlobalSettings g_ioSettings = kDefaults;

const IOSettingRow* __io_SettingsRows(int* count) {
  if (count) *count = static_cast<int>(sizeof(kRows) / sizeof(kRows[0]));
  return kRows;
}

void __io_SettingsDefaults() { g_ioSettings = kDefaults; }

const char* __io_SettingLabel(const IOSettingRow* row) {
  const int32_t v = g_ioSettings.*(row->field);
  if (row->values == 3) return row->labels[(v >= 0 && v <= 2) ? v : 0];
  return row->labels[v ? 1 : 0];
}

void __io_SettingClick(const IOSettingRow* row, int pressedAfter) {
  int32_t& v = g_ioSettings.*(row->field);
  if (row->values == 3) {
    v = v + 1;
    if (v > 2) v = 0;
    return;
  }
  v = pressedAfter ? 1 : 0;
}
