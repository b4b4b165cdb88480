// Opening files: a client for the path, the format found by probing the registered formats,
// the reader's data sets attached as streams with input I/O cells, validated, with the
// default chain of cells behind each.
#pragma once

#include <cstdint>

#include "graph/board.h"
#include "io/request.h"

struct IOFormatIface;

constexpr const char* kMsgOpenRule = "----------------------------------------------";
constexpr const char* kMsgOpening = "Opening file: \"%s\"";
constexpr const char* kMsgInput = "Input: \"%s\".";
constexpr const char* kMsgAskBinary = "Cannot detect the type of file... Open as binary?";
constexpr const char* kMsgNotOpening = "***file %s not opening (select \"Binary\" format)...";
constexpr const char* kMsgCantOpenFile = "Can`t open (%s)";
constexpr const char* kMsgCantOpenWhy = "\"%s\": %s";
constexpr const char* kMsgCantOpenReserve =
    "\"%s\": too many open files: the last %d descriptors are kept for the dialogs";
constexpr const char* kOpenDialogTitle = "Open data";
constexpr const char* kMsgNotEnoughMemory = "\"%s\": not enough memory: its picture takes %llu MiB, %s leaves %llu MiB";

// The "Open data" command of the main board.
void __cmd_OpenData();
Stream* __cell_input_OpenOne(Board* board, Bank* bank, const char* path, uint32_t flags, uint32_t entry);
// Opens the names queued on the board; refused: names of the same command that failed before the
// list, counted with its failures on the status line.
Bank* __cell_input_OpenList(Board* board, Bank* bank, int refused = 0);
int __cell_input_OpenUrl(Board* board, Bank** slot, const char* path, uint32_t flags, uint32_t entry);
int __cell_input_OpenFile(Clt* clt, uint32_t flags, const char* path, uint32_t entry);
int __cell_input_TryFormat(const IOFormatIface* format, IORequest* req);
// The attach of the graph: a stream with an input I/O cell for the request's data set.
int __cell_input_AttachGraph(void* context, IORequest* req);
