// Messages to the log and to the first part of the main board's status line.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "graph/board.h"
#include "graph/graph_env.h"
#include "graph/services.h"
#include "graph/status_codes.h"
#include "util/log.h"

namespace {

constexpr int kStatusPart = 0;  // the main board's line

struct ResultText {
  int32_t result;
  const char* format;  // "%s" stands for the item's name
};
constexpr ResultText kResultTexts[] = {
    {-18, "\"%s\" - user cancelled..."},
    {-11, "\"%s\" - user abort..."},
    {-8, "%s: can't alloc memory"},
    {-7, "(%s) - unsupported format..."},
    {-4, "Error: \"%s\""},
    {-2, "\"%s\" - there is no data access"},
    {-1, "\"%s\" wrong [not valid]..."},
    {0, "\"%s\" - is empty [not processed]..."},
    {1, "\"%s\" - data is empty [not processed]..."},
    {3, "Warning: \"%s\" data are not completely processed..."},
    {4, "\"%s\" - data is empty [not processed]..."},
};
constexpr const char* kResultOther = "\"%s\" - processing error...";

void toStatus(int code, const char* text) { __graphServices().shell.statusSet(kStatusPart, code, kStatusModeNow, text); }

}  // namespace

void StatusLogPrintf(const char* format, ...) {
  char line[1024];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(line, sizeof line, format ? format : "", ap);
  va_end(ap);
  __clibLog("%s", line);
  // On the status line as a formatted status goes there: an empty text changes nothing, and a
  // long one is cut to what the line's buffer holds.
  if (!line[0]) return;
  char shown[kStatusPrintfLimit];
  const size_t n = std::min(std::strlen(line), sizeof shown - 1);
  std::memcpy(shown, line, n);
  shown[n] = '\0';
  toStatus(kStatusPlainText, shown);
}

void StatusLogKeep(const char* text) {
  if (!text) text = "";
  __clibLog("%s", text);
  toStatus(kStatusPlainText, text);
  // Only a text the running windows showed is held against the next "Ready".
  if (__graphGuiRunning()) __graphServices().shell.statusHold(kStatusPart);
}

void StatusLogError(const char* text) {
  if (!text) text = "";
  __clibLog("%s", text);
  toStatus(kStatusError, text);
}

void ProcessResultReport(int32_t result, const char* name) {
  if (result == 2 || result > 4) return;
  if (!name) name = "";
  const char* format = kResultOther;
  for (const ResultText& t : kResultTexts)
    if (t.result == result) format = t.format;
  char line[1024];
  std::snprintf(line, sizeof line, format, name);
  __clibLog("%s", line);
  toStatus(result == -18 ? kStatusCancelled : kStatusError, line);
}
