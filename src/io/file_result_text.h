#pragma once
// What a file reader's result code means, in the words of the string table,
// for the messages that tell the user why a file did not open: the number
// alone ("err=9") says nothing to someone who did not write the reader.
#include <string>

#include "core/chunk_head.h"

namespace pg {

// The ids of the reasons (one text per group of codes with the same cause).
inline constexpr uint32_t kResReasonMissing = 69100;
inline constexpr uint32_t kResReasonCannotOpen = 69101;
inline constexpr uint32_t kResReasonCutShort = 69102;
inline constexpr uint32_t kResReasonWrongFormat = 69103;
inline constexpr uint32_t kResReasonNewerKind = 69104;
inline constexpr uint32_t kResReasonTooLarge = 69105;
inline constexpr uint32_t kResReasonNoMemory = 69106;
inline constexpr uint32_t kResReasonDamaged = 69107;
inline constexpr uint32_t kResReasonUnexpected = 69108;
// Reasons a picture reader names when it knows more than its code says.
inline constexpr uint32_t kResReasonStoredForm = 69120;    // a form this version cannot read (%s)
inline constexpr uint32_t kResReasonBadSize = 69121;       // width or height zero or negative
inline constexpr uint32_t kResReasonChecksum = 69122;      // a checksum does not match
inline constexpr uint32_t kResReasonNoMerged = 69123;      // a PSD without merged picture or readable layers
inline constexpr uint32_t kResReasonClipTooLarge = 69124;  // a clipboard picture past the clamp's reach
inline constexpr uint32_t kResClipNoData = 69130;          // a clipboard picture offered whose data did not come (%s)
inline constexpr uint32_t kResPsdNoSuchField = 69135;      // a PSD field holds a value the format does not define (%s)
inline constexpr uint32_t kResPsdTooComplex = 69136;       // PSD layers that ask for far more work than their bytes
inline constexpr uint32_t kResPsdLayersNotDrawn = 69137;   // PSD layers not drawn as the file describes them (%s)
inline constexpr uint32_t kResClipCut = 69138;             // a clipboard picture cut (its size and the size kept, %d each)
inline constexpr uint32_t kResClipFetchTooLarge = 69139;   // another program's picture past the bound (%d, its MB)

// The string id of the reason for a failed read's code.
uint32_t fileResultReasonId(FileResult code);

// The reason's text.
std::string fileResultReason(FileResult code);
// The reason's text: the one a picture reader named (reasonId, with its
// argument), else the code's own.
std::string fileResultReason(FileResult code, uint32_t reasonId, const std::string& reasonArg);

// The line that ends the message of a failed save with its cause, "\r原因: %s":
// the system's words for the error the file layer noted, else the words for
// the writer's code where it names a cause of its own (memory that ran out,
// an unexpected exception); empty when neither says one. Never throws: it
// is what a save short of memory still says.
std::string saveCauseLine(FileResult code) noexcept;

}  // namespace pg
