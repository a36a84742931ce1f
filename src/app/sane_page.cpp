#include "app/sane_page.h"

#include <algorithm>
#include <new>
#include <vector>

#include "app/dialog_texts.h"
#include "core/planes.h"
#include "io/file_result_text.h"
#include "platform/message_service.h"
#include "platform/string_table.h"

namespace pg {

namespace {

// The largest picture a document takes, in lines.
constexpr int32_t kMaxLines = 10000;
// A frame whose bytes are all in is read on this many times more, so that the
// backend finishes its side of the frame before the scan is cancelled (a
// backend cancelled mid-frame may stop its reader without cleaning up); one
// that sends far more than it declared is cut off there.
constexpr int kDrainReads = 64;

EScanFormat formatOf(SANE_Frame f) {
  switch (f) {
    case SANE_FRAME_RGB: return EScanFormat::Rgb;
    case SANE_FRAME_RED: return EScanFormat::Red;
    case SANE_FRAME_GREEN: return EScanFormat::Green;
    case SANE_FRAME_BLUE: return EScanFormat::Blue;
    default: return EScanFormat::Gray;
  }
}

bool isChannel(EScanFormat f) { return f == EScanFormat::Red || f == EScanFormat::Green || f == EScanFormat::Blue; }

enum class FrameRead : uint8_t { Whole, Cancelled, Failed };

// The page's count of bytes read and the count it will have (0 unknown).
struct SPageProgress {
  const ScanProgressFn& tell;
  int64_t done = 0;
  int64_t total = 0;
  bool go() const { return !tell || tell(done, total); }
};

// Reads a frame up to its end or to maxLines lines, whichever comes first;
// `more` tells that the backend still had bytes once maxLines had come.
FrameRead readFrame(ISaneFrames& device, const SScanFrame& f, int32_t maxLines, std::vector<uint8_t>& bytes,
                    SPageProgress& progress, std::string& message, bool& more) {
  more = false;
  const size_t limit = static_cast<size_t>(f.bytesPerLine) * static_cast<size_t>(maxLines);
  try {
    bytes.reserve(f.lines > 0 ? limit : static_cast<size_t>(f.bytesPerLine) * 64);
    std::vector<SANE_Byte> chunk(65536);
    const SANE_Int chunkSize = static_cast<SANE_Int>(chunk.size());
    for (;;) {
      SANE_Int got = 0;
      const SANE_Status s = device.read(chunk.data(), chunkSize, got);
      if (s == SANE_STATUS_EOF) return FrameRead::Whole;
      if (s != SANE_STATUS_GOOD) {
        message = saneFailure(kResScanReadFailed, s);
        return FrameRead::Failed;
      }
      const size_t came = static_cast<size_t>(std::clamp(got, 0, chunkSize));
      const size_t take = std::min(came, limit - bytes.size());
      more = came > take;
      bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(take));
      progress.done += static_cast<int64_t>(take);
      if (!progress.go()) return FrameRead::Cancelled;
      if (bytes.size() >= limit) {
        for (int extra = 0; extra < kDrainReads; ++extra) {
          if (device.read(chunk.data(), chunkSize, got) != SANE_STATUS_GOOD) break;
          more = more || got > 0;
        }
        return FrameRead::Whole;
      }
    }
  } catch (const std::bad_alloc&) {
    message = saneFailure(kResScanReadFailed, SANE_STATUS_NO_MEM);
    return FrameRead::Failed;
  }
}

}  // namespace

std::string saneFailure(uint32_t id, SANE_Status status) {
  return formatRes(id, {std::string(sane_strstatus(status))});
}

std::string scanTooLarge() { return formatRes(kResScanReadFailed, {fileResultReason(kRcTooLarge)}); }

std::unique_ptr<TMTC> readSanePage(ISaneFrames& device, const ScanProgressFn& progress, std::string& message) {
  std::unique_ptr<TMTC> image;
  SPageProgress told{progress};
  unsigned channelsIn = 0;  // a bit for each of red, green and blue
  // A page is one grey or colour frame, or three frames of one colour each.
  for (int frameCount = 0; frameCount < 3; ++frameCount) {
    SANE_Status s = device.start();
    SANE_Parameters p{};
    if (s == SANE_STATUS_GOOD) s = device.parameters(p);
    if (s != SANE_STATUS_GOOD) {
      message = saneFailure(kResScanReadFailed, s);
      return nullptr;
    }
    const SScanFrame frame{formatOf(p.format), p.last_frame != 0, p.bytes_per_line, p.pixels_per_line, p.lines,
                           p.depth};
    // A page larger than a document may be is not read at all: the user
    // is told why, and may scan a smaller area or at a lower resolution.
    if (frame.pixelsPerLine > kMaxLines || frame.lines > kMaxLines) {
      message = scanTooLarge();
      return nullptr;
    }
    const bool channel = isChannel(frame.format);
    const unsigned bit =
        channel ? 1u << (static_cast<unsigned>(frame.format) - static_cast<unsigned>(EScanFormat::Red)) : 0u;
    // A frame the page cannot take: one that cannot be converted, one of
    // another width, the whole picture after a colour's frame, a colour twice.
    if (scanLineBytes(frame) == 0 || (image && (image->Width != frame.pixelsPerLine || !channel)) ||
        (channelsIn & bit) != 0) {
      message = saneFailure(kResScanReadFailed, SANE_STATUS_INVAL);
      return nullptr;
    }
    channelsIn |= bit;
    // A frame of unknown length brings at most the lines the page has.
    const int32_t maxLines = frame.lines > 0 ? frame.lines : image ? image->Height : kMaxLines;
    if (frameCount == 0 && frame.lines > 0)
      told.total = int64_t{frame.bytesPerLine} * frame.lines * (channel ? 3 : 1);
    std::vector<uint8_t> bytes;
    bool more = false;
    switch (readFrame(device, frame, maxLines, bytes, told, message, more)) {
      case FrameRead::Whole: break;
      case FrameRead::Cancelled: message.clear(); return nullptr;
      case FrameRead::Failed: return nullptr;
    }
    // A page of unknown length that goes on past the largest picture (a
    // hand scanner drawn far, a backend that never ends) is refused as one
    // known to be too large: a part of it would pass for the page.
    if (more && frame.lines < 0 && !image) {
      message = scanTooLarge();
      return nullptr;
    }
    const int32_t rows = static_cast<int32_t>(bytes.size() / static_cast<size_t>(frame.bytesPerLine));
    if (rows < 1) {
      message = saneFailure(kResScanReadFailed, SANE_STATUS_EOF);
      return nullptr;
    }
    if (!image) {
      image = std::make_unique<TMTC>(frame.pixelsPerLine, rows);
      if (!isPlaneReady(image.get())) {
        message = saneFailure(kResScanReadFailed, SANE_STATUS_NO_MEM);
        return nullptr;
      }
    }
    convertScanLines(frame, bytes.data(), 0, std::min(rows, image->Height), *image);
    // The page ends where the backend says, and at the latest once the whole
    // picture, or all three colours, came.
    if (frame.lastFrame || !channel || channelsIn == 7u) return image;
  }
  return image;
}

}  // namespace pg
