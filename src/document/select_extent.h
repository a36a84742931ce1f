#pragma once
// CSelectExtent: Select > Expand and Select > Contract, the selection grown
// or shrunk by N pixels with the octagonal element (selection_morph.h),
// through the edit protocol. A light object made on the document where it
// is used: CSelectExtent(doc).applySelectExpand(...). The dialogs that ask
// N come with the menus.
#include <cstdint>
#include <memory>

namespace pg {

class CMaskData;
class TPaper;

class CSelectExtent {
 public:
  explicit CSelectExtent(TPaper& doc) : doc_(doc) {}

  // The selection (the mask, current when negative) grown or shrunk by n
  // pixels (1 .. kMaxSelectExtent).
  [[nodiscard]] bool applySelectExpand(int32_t maskIndex, bool record, int32_t option, int32_t n);
  [[nodiscard]] bool applySelectContract(int32_t maskIndex, bool record, int32_t option, int32_t n);
  // The new mask of the operation, built beside the old one; null when the
  // mask is empty or memory is short.
  [[nodiscard]] std::unique_ptr<CMaskData> selectExtentMask(const CMaskData& mask, int32_t n, bool grow) const;

 private:
  [[nodiscard]] bool applySelectExtent(int32_t maskIndex, bool record, int32_t option, int32_t n, bool grow);

  TPaper& doc_;
};

}  // namespace pg
