// Saving: the output parameters of an I/O cell, the connection of the writing cell to a cell
// of the stream's chain, the output cell's own operations, and the "Save As" road that writes
// through a temporary file, keeps the old file as a backup when asked, renames the new one
// into place and writes the side files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "app/hooks.h"
#include "io/cell/cellio.h"


// A scale no larger than this is taken as none (1).
constexpr double kScaleEps = 2.220446049250313e-16;

constexpr const char* kMsgCantConnectSource = "***Can`t connect to source...";
constexpr const char* kMsgOutputDone = "Output: \"%s\"";
// What a save left out of the source's cards as not valid for the pixels it wrote.
constexpr const char* kMsgOutputLeftOut = "Left out of the file, not valid for its pixels: %s";
// A save whose 64-bit integers went through doubles (a processed picture, another type) beyond
// 2^53, where doubles hold only some of them.
constexpr const char* kMsgOutputRounded = "Output: integers beyond 2^53 were rounded (written through doubles)";
constexpr const char* kMsgOutputCancelled = "Output: user has cancelled";
// A save that failed, with the system's reason.
constexpr const char* kMsgSaveFailed = "***can`t save: \"%s\" (%s)...";
// A save whose data were written but not all of its side files; after each name, what became
// of the old one that described the old data.
constexpr const char* kMsgSideUnwritten = "***saved: \"%s\", but not its side file %s...";
// A save that wrote its data without the backup that "Backup data" asks for, and why (a name
// too long for one, a link that took the name since the save looked at it).
constexpr const char* kMsgOutputNoBackup = "***saved: \"%s\", but no backup of the old file was made (%s)...";
// A save whose file kept the temporary file's private mode: the system refused to set its own.
constexpr const char* kMsgOutputNoMode = "***saved: \"%s\", but its mode can`t be set (%s)...";
// A save that stopped before its data took the old file's place: a side file could not be
// written (the old data and side files are as they were).
constexpr const char* kMsgSaveSideFailed = "***can`t save: \"%s\": its side file %s can`t be written (%s)...";
// A save that writes no side file of a kind whose old one described the old data.
constexpr const char* kMsgOutputSideMoved = "Output: \"%s\"; a side file of the old data %s";
constexpr const char* kSaveDialogTitle = "Save As";
// The name buffer of the save dialog (260 characters and the end), and the name its lack is
// reported under.
constexpr size_t kSaveNameBytes = 261;
constexpr const char* kSaveNameTag = "output";
// Why a save with the backup enabled left the old file as it was (the log gives the system's reason).
constexpr const char* kMsgSaveNoBackup = "the old file`s backup can`t be made";
// Why a save of the slice stage wrote nothing.
constexpr const char* kMsgSaveNoCurve = "no line or box over the picture to take a slice or statistic of";

IOOutParams* __output_ParamCreate(Cell* cell);
// The cell's record, made on first use.
IOOutParams* __output_Param(CellIO* cell);
// The format's parameter block brought up to date from params; the cell's own record when
// it has one, else that block.
IOOutParams* __output_FormatParams(CellIO* cell, IOFormatIface* format, const IOOutParams* params);
// The format's block, made on first use (from source, or with the proposed type).
IOOutParamBlock* __output_ParamGlobalGet(IOFormatIface* format, CellIO* cell, const IOOutParams* source);
// Connects the writing cell to the stream's cell of the kind; rec is the record whose
// settings apply. 1 connected, 0 not (logged and shown).
int __output_Connect(CellIO* cell, Stream* stream, int32_t kind, IOCellRecord* rec);

// The output cell's slots.
int __cell_output_Process(Cell* cell, CellTarget* target, void* request);
uint32_t __cell_output_AcceptTypes(Cell* cell, uint32_t type);
void __cell_output_Free(Cell* cell);

// The "Save As" command: kind 0 keeps the source chosen last; 2, 5, 7, 8 choose one.
void __cmd_SaveAs(int32_t kind);
int32_t __output_SetSource(Stream* stream, int32_t kind, int refresh);
int32_t __output_Prepare(Stream* stream);
// Writes the stream's data into path with the format of save-dialog entry `index`; where the
// save dialog resolved the path for its question, the save writes there (resolved).
int __output_SetTarget(Stream* stream, const char* path, uint32_t index,
                       std::shared_ptr<const plat::WriteTarget> resolved = nullptr);
int __output_SaveRun(CellIO* cell);
void __output_FormatSelect(Stream* stream, uint32_t index);

// The save dialog's entry used last (1-based; -1 before the first save).
int32_t __output_LastFilter();
void __output_SetLastFilter(int32_t index);
