#pragma once

#include <array>
#include <string_view>

#include "files/failure_texts.h"
#include "files/run_error.h"

namespace quorvane::files {

// Every text a report can show and every step code of its location, each with
// what it means in a few words. The rows name the constants the run raises, so
// the table cannot drift from what the run says; the tables of docs/stops.md and the
// manual page's DIAGNOSTICS list exactly these rows, and a test holds both
// documents and both headers to it.

struct FailureTextRow {
  std::string_view text;
  std::string_view cause;
};

struct FailureStepRow {
  FailureStep step;
  std::string_view meaning;
};

// The one text built at the time of the stop (UnfinishedRewriteText), as the
// documentation writes it: with NAME and BACKUP for the two file names.
inline constexpr std::string_view kUnfinishedRewriteTemplate =
    "Unfinished rewrite of NAME: its original is in BACKUP";

// In the order of the table in docs/stops.md.
inline constexpr std::array kFailureTexts{
    FailureTextRow{failure_text::kIllegalFunctionCall, "a closing keyword with no block open"},
    FailureTextRow{failure_text::kFileNotFound, "a file vanished, or no file handle was free"},
    FailureTextRow{failure_text::kPathNotFound, "a directory on the way is missing"},
    FailureTextRow{failure_text::kAccessError, "access refused: read-only, a link, a refused transfer"},
    FailureTextRow{failure_text::kPermissionDenied, "read-only mount, a lock, another run at work"},
    FailureTextRow{failure_text::kTooManyFiles, "no file handle free to open for writing"},
    FailureTextRow{failure_text::kDiskFull, "the disk, a quota or a file-size limit filled up"},
    FailureTextRow{failure_text::kDeviceIoError, "the device reported an input or output error"},
    FailureTextRow{failure_text::kDeviceUnavailable, "the device is gone"},
    FailureTextRow{failure_text::kOutOfMemory, "no memory for a file's buffer"},
    FailureTextRow{failure_text::kOutOfStringSpace, "no memory for the lines of a file"},
    FailureTextRow{failure_text::kBadFileName, "a name the system cannot use, or one it folds into a name handled already"},
    FailureTextRow{failure_text::kInputPastEnd, "internal: a line read after the end"},
    FailureTextRow{failure_text::kFileChanged, "another program changed a file after its backup"},
    FailureTextRow{kUnfinishedRewriteTemplate, "an earlier run was cut short while rewriting"},
};

// In the order of the codes.
inline constexpr std::array kFailureSteps{
    FailureStepRow{FailureStep::DirectorySearch, "searching the directory"},
    FailureStepRow{FailureStep::BackupCopy, "making the backup copy"},
    FailureStepRow{FailureStep::OpenForReading, "opening a file for reading"},
    FailureStepRow{FailureStep::ReadBlock, "reading a file"},
    FailureStepRow{FailureStep::ReadPastEnd, "reading a line past the end"},
    FailureStepRow{FailureStep::StoreLine, "storing the lines read"},
    FailureStepRow{FailureStep::Reformat, "re-indenting"},
    FailureStepRow{FailureStep::OpenForWriting, "opening a file for writing"},
    FailureStepRow{FailureStep::WriteBlock, "writing a file"},
    FailureStepRow{FailureStep::CloseFile, "closing (and flushing) a file"},
    FailureStepRow{FailureStep::LockDirectory, "locking the directory"},
    FailureStepRow{FailureStep::FileChanged, "a file changed by another program"},
    FailureStepRow{FailureStep::UnfinishedRewrite, "an unfinished rewrite found"},
    FailureStepRow{FailureStep::MarkRewrite, "marking a rewrite"},
};

}  // namespace quorvane::files
