#pragma once
// The parts of a document that code reaching no further than them gets
// without the document's whole header, which most of the program's files
// would otherwise read: a layer, the current layer's index, the mask list,
// the owner window, the services, the gradient, and the slot the document
// keeps for the saves.
#include <cstdint>
#include <memory>

namespace pg {

class TPaper;
class CLayerData;
class CMaskMngr;
class IDocWindow;
class CDocGradient;
struct DocServices;

// The layer at the index; nullptr when there is none there.
[[nodiscard]] CLayerData* paperLayer(const TPaper& doc, int32_t index);
[[nodiscard]] int32_t paperCurrentLayerIndex(const TPaper& doc);
[[nodiscard]] CMaskMngr* paperMasks(const TPaper& doc);
// The index, or the current mask's for a negative one (TPaper::maskIndexOr).
[[nodiscard]] int32_t paperMaskIndexOr(const TPaper& doc, int32_t index);
[[nodiscard]] IDocWindow* paperOwnerWindow(const TPaper& doc);
[[nodiscard]] const DocServices& paperServices(const TPaper& doc);
[[nodiscard]] CDocGradient& paperGradient(TPaper& doc);
// The slot of the saves' block cache (io/saved_block_cache.h).
std::shared_ptr<void>& paperSavedBlocks(TPaper& doc);
const std::shared_ptr<void>& paperSavedBlocks(const TPaper& doc);

}  // namespace pg
