/*
 * Turns a gradient's stops into a 256-entry colour table and applies it as a grey-level lookup,
 * builds the kernel's record from the command's bytes and a copy of the active gradient's stops,
 * and keeps a one-shot slot that carries the dialog's chosen gradient to the next application.
 */
#include "filters/gradient_map_filter.h"

#include "document/doc_services.h"
#include "document/paper_gradient.h"

#include "brush/gradient.h"
#include "core/colour.h"
#include "filters/filter_params.h"
#include "filters/kernel_context.h"
#include "filters/kernel_loops.h"
#include "filters/record_bytes.h"

namespace pg {

void buildGradientMapTable(const CColorSlotGroup& stops, bool reverse, std::array<uint32_t, 256>& table) {
  CGradation g(&stops);
  g.setPoints(SFixPoint{0, 0}, SFixPoint{510 << 16, 0});
  // Entry i samples the gradient at 2i + 1: entry 0 reads at 1, entry 255 at 511.
  for (int32_t i = 0; i < 256; ++i) {
    // The gradient answers red low; the table is in pixel order.
    const uint32_t c = colorToPixel(g.evaluate(2 * i + 1, 0));
    table[static_cast<size_t>(reverse ? 255 - i : i)] = c;
  }
}

bool gradientMap4Kernel(const SFlt4Context* ctx, const void* param, int32_t size) {
  // size is checked against the record's wire size, not the in-memory struct's.
  if (!isValidContext(ctx) || param == nullptr || size != static_cast<int32_t>(SFltGradientMap::kSize))
    return false;
  const auto& rec = *static_cast<const SFltGradientMap*>(param);
  if (rec.Gradient == nullptr) return false;
  std::array<uint32_t, 256> table;
  buildGradientMapTable(*rec.Gradient, rec.Reverse != 0, table);
  return applyGreyMapAlphaLut(ctx, table.data(), rec.KeepAlpha != 0);
}

const CColorSlotGroup* activeGradientStops(const DocServices& services) {
  const CGradObj* active = services.gradientLink().activeGradient();
  return active != nullptr ? &active->Stops : nullptr;
}

bool gradientMapRecord(const std::vector<uint8_t>& bytes, uint8_t keepAlpha, CColorSlotGroup& stops,
                       SFltGradientMap& out, const CColorSlotGroup* from) {
  if (from == nullptr || bytes.size() != kGradientMapCommandBytes) return false;
  // out.Gradient points into this copy, so the caller's stops must outlive the record.
  stops = *from;
  (void)stops.normalize();  // stops whose weights add to 0 stay as given
  initGradientMapRecord(out);
  out.Gradient = &stops;
  out.Reverse = readSizedRecord<SGradientMapCommand>(bytes.data()).reverse != 0 ? 1 : 0;
  out.KeepAlpha = keepAlpha != 0 ? 1 : 0;
  return true;
}

namespace {
std::optional<CColorSlotGroup>& chosenGradient() {
  // One process-wide slot: a later keepChosenGradient replaces an untaken choice.
  static std::optional<CColorSlotGroup> chosen;
  return chosen;
}
}  // namespace

void keepChosenGradient(const CColorSlotGroup& stops) { chosenGradient() = stops; }

std::optional<CColorSlotGroup> takeChosenGradient() {
  std::optional<CColorSlotGroup> taken;
  // The swap leaves the slot empty, so a second take answers no gradient.
  taken.swap(chosenGradient());
  return taken;
}

}  // namespace pg
