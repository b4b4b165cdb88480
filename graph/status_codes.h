// The status line's codes, as every layer that writes a status hands them over
// (GraphShellServices::statusSet, GUIBoardStatusSet, GUIBoardStatusPrintf).
#pragma once

// Codes from 0 up to kStatusCodes have a text of their own (the failures from 1 to
// kStatusCantWrite shown in the error colour); below 0 the line shows the caller's text:
// -1 changes nothing, -2 shows it plainly and below that in the error colour.
constexpr int kStatusCodes = 9;
constexpr int kStatusReady = 0;
constexpr int kStatusCantWrite = 7;  // the last failure
constexpr int kStatusCancelled = 8;
constexpr int kStatusUnchanged = -1;
constexpr int kStatusPlainText = -2;
constexpr int kStatusError = -3;  // the text alone, in the error colour

// How the line is brought up to date: marked for the next paint, or painted now.
constexpr int kStatusModeMark = 5;
constexpr int kStatusModeNow = 6;

// The buffer of a formatted status: a longer text is cut to one character less.
constexpr int kStatusPrintfLimit = 130;
