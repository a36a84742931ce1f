/*
 * Turns a refusal into the text the user reads: each kind picks its message resource, and the code
 * and byte position where the record began are passed to the texts that show them.
 */
#include "record/legacy_refusal.h"

#include "platform/message_service.h"
#include "record/legacy_event_packet.h"

namespace pg {

namespace {

// The texts of the refusals (data/strings.*.txt).
constexpr uint32_t kResLegacyUnreadable = 69610;
constexpr uint32_t kResLegacyTooLarge = 69611;       // (megabytes)
constexpr uint32_t kResLegacyNotCanvasFirst = 69612; // (code)
constexpr uint32_t kResLegacyUnknownCode = 69613;    // (code, byte)
constexpr uint32_t kResLegacyCutShort = 69614;       // (code, byte)
constexpr uint32_t kResLegacyNoEndCode = 69615;

}  // namespace

std::string legacyRefusalText(const SLegacyRefusal& refusal) {
  // Both are widened to int64_t so that they fit the argument lists passed to formatRes.
  const auto code = int64_t{refusal.code};
  const auto at = int64_t(refusal.at);
  switch (refusal.kind) {
    case LegacyRefusal::None: return {};
    case LegacyRefusal::Unreadable: return formatRes(kResLegacyUnreadable);
    // The limit is given in megabytes: kLegacyStreamMax is 256 << 20, so shifting right by 20
    // yields 256.
    case LegacyRefusal::TooLarge: return formatRes(kResLegacyTooLarge, {int64_t(kLegacyStreamMax >> 20)});
    case LegacyRefusal::NotCanvasFirst: return formatRes(kResLegacyNotCanvasFirst, {code});
    case LegacyRefusal::UnknownCode: return formatRes(kResLegacyUnknownCode, {code, at});
    case LegacyRefusal::CutShort: return formatRes(kResLegacyCutShort, {code, at});
    case LegacyRefusal::NoEndCode: return formatRes(kResLegacyNoEndCode);
  }
  // Reached only for a kind outside the listed enumerators.
  return {};
}

}  // namespace pg
