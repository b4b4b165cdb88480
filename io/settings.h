// The nine process-wide I/O settings: how files are opened and saved. They last for one
// run; application init puts the defaults in place.
#pragma once

#include <cstdint>

struct IOGlobalSettings {
  int32_t projectNew;       // 1 "Create new": each open makes a bank; 0 "Use current"
  int32_t unsignedMinimum;  // 1 "Use Minimum", 0 "Average"
  int32_t ieeeExclude;      // 1 "Exclude": 8-byte elements guess as 64-bit integers
  int32_t dosUnix;          // 0 "DOS", 1 "UNIX", 2 "As input"
  int32_t inputTypesExclude;// 1 "Exclude": default output type from the template
  int32_t serviceOldFormat; // 1 "Exclude": service file only after raw binary saves
  int32_t serviceDosExt;    // 1 "Enable": service-file extension cut to three characters
  int32_t backupData;       // 1 "Enable": an existing target is kept as ".bak"
  int32_t backupServices;   // 1 "Enable": side files are kept as ".bak"
};

extern IOGlobalSettings g_ioSettings;

// The button texts of the settings, by value.
inline constexpr const char* kIoLabelsProject[2] = {"Use current", "Create new"};
inline constexpr const char* kIoLabelsInclude[2] = {"Include", "Exclude"};
inline constexpr const char* kIoLabelsDosUnix[3] = {"DOS", "UNIX", "As input"};
inline constexpr const char* kIoLabelsUnsigned[2] = {"Average", "Use Minimum"};
inline constexpr const char* kIoLabelsEnable[2] = {"Disable", "Enable"};

// The label operation that relabels a setting's button.
enum class IOSettingLabel : uint8_t { Project, Include, DosUnix, Unsigned, Enable };

// One row of the "Global" page: caption and the label of each value.
struct IOSettingRow {
  const char* caption;
  int32_t IOGlobalSettings::*field;
  int32_t values;           // 2, or 3 for the DOS/UNIX push button
  const char* labels[3];    // label of value 0, 1 (and 2)
  const char* createLabel;  // the label the button is created with
  IOSettingLabel label;
};

constexpr const char* kIoSettingsInputHeader = "INPUT";
constexpr const char* kIoSettingsOutputHeader = "OUTPUT";
constexpr int kIoSettingsInputRows = 3;

// The rows in page order: three "[If opening]" rows, then six "[If saving]" rows.
const IOSettingRow* __io_SettingsRows(int* count);

// Puts every setting back to its default.
void __io_SettingsDefaults();

// Label of a setting's current value.
const char* __io_SettingLabel(const IOSettingRow* row);

// What a click does: a two-state button stores its new pressed state, the DOS/UNIX push
// button steps 0 -> 1 -> 2 -> 0.
void __io_SettingClick(const IOSettingRow* row, int pressedAfter);
