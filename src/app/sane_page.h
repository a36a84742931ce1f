#pragma once
// One page read from a SANE device: its frames started one after the other
// and read to their ends, converted into a 32-bit image with alpha 255.
// The device is behind a small interface so that a test can stand in for a
// backend, the ones that misbehave included.
//
// The read is bounded whatever the backend does: a grey or colour frame is
// the whole page, and each of the red, green and blue frames comes once, so
// a page is at most three frames, whether or not the backend ever says its
// last frame came; a frame brings at most the lines it announced (a frame of
// unknown length at most the page's first frame's lines). A page larger than
// the largest picture a document takes is refused, one of unknown length once
// it goes on past that. Between reads the progress is told, and the
// user may cancel there.
#include <sane/sane.h>

#include <cstdint>
#include <memory>
#include <string>

#include "app/scanner.h"

namespace pg {

class TMTC;

class ISaneFrames {
 public:
  virtual ~ISaneFrames() = default;
  // sane_start, sane_get_parameters and sane_read on the open device.
  virtual SANE_Status start() = 0;
  virtual SANE_Status parameters(SANE_Parameters& p) = 0;
  virtual SANE_Status read(SANE_Byte* data, SANE_Int maxLength, SANE_Int& length) = 0;
};

// The message of a failed scanner call: the text `id` names, filled with
// SANE's word for the status.
std::string saneFailure(uint32_t id, SANE_Status status);

// The message of a page larger than a document may be (10,000 pixels a side).
std::string scanTooLarge();

// The page, or nullptr with a message (an empty one when the user
// cancelled through `progress`).
[[nodiscard]] std::unique_ptr<TMTC> readSanePage(ISaneFrames& device, const ScanProgressFn& progress,
                                                 std::string& message);

}  // namespace pg
