/*
 * Holds the live settings record, its defaults and the table the Global page is built from. The
 * page takes each row's text from __io_SettingLabel and hands clicks to __io_SettingClick, and
 * both reach g_ioSettings through the row's member pointer. Only g_ioSettings changes;
 * __io_SettingsDefaults copies kDefaults back over it.
 */
#include "io/settings.h"

namespace {
// In member order: dosUnix starts at 2, "As input"; ieeeExclude and serviceDosExt start at 1; the
// rest start at 0.
constexpr IOGlobalSettings kDefaults{0, 0, 1, 2, 0, 0, 1, 0, 0};

// file-local: this file's own table
constexpr IOSettingRow kRows[] = {
    {"[If opening]: Status of the PROJECT:", &IOGlobalSettings::projectNew, 2,
     {kIoLabelsProject[0], kIoLabelsProject[1], nullptr}, kIoLabelsProject[1], IOSettingLabel::Project},
    {"[If opening]: Unsigned detect method:", &IOGlobalSettings::unsignedMinimum, 2,
     {kIoLabelsUnsigned[0], kIoLabelsUnsigned[1], nullptr}, kIoLabelsUnsigned[1], IOSettingLabel::Unsigned},
    {"[If opening]: IEEE-754 detect {slow perf.}:", &IOGlobalSettings::ieeeExclude, 2,
     {kIoLabelsInclude[0], kIoLabelsInclude[1], nullptr}, kIoLabelsInclude[0], IOSettingLabel::Include},
    {"[If saving]: [Default] DOS/UNIX format:", &IOGlobalSettings::dosUnix, 3,
     {kIoLabelsDosUnix[0], kIoLabelsDosUnix[1], kIoLabelsDosUnix[2]}, kIoLabelsDosUnix[1], IOSettingLabel::DosUnix},
    {"[If saving]: [Default] INPUT types {state}:", &IOGlobalSettings::inputTypesExclude, 2,
     {kIoLabelsInclude[0], kIoLabelsInclude[1], nullptr}, kIoLabelsInclude[0], IOSettingLabel::Include},
    {"[If saving]: \"Service file\" {Old format}:", &IOGlobalSettings::serviceOldFormat, 2,
     {kIoLabelsInclude[0], kIoLabelsInclude[1], nullptr}, kIoLabelsInclude[0], IOSettingLabel::Include},
    {"[If saving]: \"Service file\" {DOS ext.}:", &IOGlobalSettings::serviceDosExt, 2,
     {kIoLabelsEnable[0], kIoLabelsEnable[1], nullptr}, kIoLabelsEnable[0], IOSettingLabel::Enable},
    {"[If saving]: Backup data:", &IOGlobalSettings::backupData, 2, {kIoLabelsEnable[0], kIoLabelsEnable[1], nullptr},
     kIoLabelsEnable[0], IOSettingLabel::Enable},
    {"[If saving]: Backup {services files}:", &IOGlobalSettings::backupServices, 2,
     {kIoLabelsEnable[0], kIoLabelsEnable[1], nullptr}, kIoLabelsEnable[0], IOSettingLabel::Enable},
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
  // A three-value row shows label 0 for any value outside 0..2, so 5 shows "DOS"; a two-state row
  // shows label 1 for any nonzero value.
  if (row->values == 3) return row->labels[(v >= 0 && v <= 2) ? v : 0];
  return row->labels[v ? 1 : 0];
}

void __io_SettingClick(const IOSettingRow* row, int pressedAfter) {
  int32_t& v = g_ioSettings.*(row->field);
  if (row->values == 3) {
    // pressedAfter is ignored here: the value steps and wraps after 2, so 2 becomes 0.
    v = v + 1;
    if (v > 2) v = 0;
    return;
  }
  // Stores the pressed state after the click instead of flipping the stored value.
  v = pressedAfter ? 1 : 0;
}
