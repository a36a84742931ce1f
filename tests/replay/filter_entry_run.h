#pragma once
// Every filter of the filter table run the way a user or a replay-only
// recording runs it: through its command and dialog (the dialog handing
// over its opening values) where it has one, else through the run with the
// record flag and fixed words.
#include <gtest/gtest.h>

#include <vector>

#include "document/flow_image.h"
#include "document/paper.h"
#include "filters/filter_dialog_model.h"
#include "filters/filter_table.h"
#include "record/packet_catalogue.h"

namespace pg::test {

// A filter's parameters where its dialog does not make them: words a kernel
// of that parameter size takes (older recordings carry such words).
inline std::vector<uint8_t> fixedParams(const SFilterEntry& e) {
  std::vector<uint8_t> p(e.bytes == 50 ? 32 + 56 : e.bytes, 0);
  for (size_t i = 0; i < p.size(); i += 4) p[i] = uint8_t(3 + i);
  // The older levels take their bounds in order.
  if (e.command == nullptr && e.packetType == kPktFilter6 && e.op == 16) {
    const uint8_t levels[] = {10, 240, 100, 0, 255, 0};
    for (size_t i = 0; i < 6; ++i) p[4 * i] = levels[i];
  }
  return p;
}

// The parameter bytes the dialog of a command hands over at its opening
// values, or the fixed ones.
inline std::vector<uint8_t> paramsOf(const SFilterEntry& e) {
  if (e.command != nullptr) {
    if (const SFilterDialogDef* def = filterDialogFor(e.command)) {
      SFilterOpenInfo info;
      info.width = info.areaWidth = 64;
      info.height = info.areaHeight = 48;
      return CFilterDialogModel(*def, 0, 0x2468ACE1u, info).record();
    }
  }
  return fixedParams(e);
}

// Runs e on the current layer of doc, recorded.
inline FilterResult runFilterEntry(TPaper& doc, TFlowImage& flow, const SFilterEntry& e) {
  std::vector<uint8_t> params = paramsOf(e);
  if (e.command != nullptr) {
    const FilterDialog dialog = [&](const SFilterEntry&, CFlt4Core&, std::vector<uint8_t>& out) {
      out = params;
      return true;
    };
    return filterCommand(doc, flow, doc.currentLayerIndex(), e, false, dialog);
  }
  if (e.bytes == 50) {
    SFltRecord record;
    EXPECT_TRUE(fltRecordFromBytes(params, record));
    return runFilter(doc, flow, doc.currentLayerIndex(), e, nullptr, 0, &record, true);
  }
  return runFilter(doc, flow, doc.currentLayerIndex(), e, params.data(), uint32_t(params.size()), nullptr, true);
}

}  // namespace pg::test
