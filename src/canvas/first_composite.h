#pragma once
// How a new document's composite starts: composed from its blank first
// layer, or held for the picture that replaces that layer at once (see
// TDrawWindow::newDocument).
#include <cstdint>

namespace pg {

enum class FirstComposite : uint8_t { Blank, FromPicture };

}  // namespace pg
