#pragma once
// Pictures and layers on the clipboard, over the program's clipboard seam
// (platform/clipboard.h), so that the same code runs on Qt's clipboard and on
// the in-process one of the tests.
//
// A picture travels as "image/png", which every other program reads and
// writes (a paste takes BMP, JPEG and the toolkit's picture as well); a copy made here adds the copied layer's attribute record
// ("pgLayerAttr", the native file's "KLYR" record with flag 0x40) and the
// copied area ("pgClipBox", x, y, width, height as four little-endian 32-bit
// integers) in private formats. A picture of 15 MB or more of pixels is
// written to the clipboard file instead (a BMP file beside the preferences)
// and the PNG is only made when another program asks for it; "pgClipFile"
// marks such a copy, and pasting it here reads the file back.
//
// Everything read from the clipboard is untrusted: records are bounded by
// their data, pictures decoded by the checked decoders.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/block_image.h"
#include "core/planes.h"
#include "core/rect.h"
#include "document/layer_attr_record.h"

namespace pg {

class CLayerData;

inline constexpr const char* kClipPng = "image/png";
// Pictures other programs offer: a BMP file, a JPEG file, and the toolkit's
// own picture (handed over by the window-system clipboard as a 32-bit BMP).
inline constexpr const char* kClipBmp = "image/bmp";
inline constexpr const char* kClipJpeg = "image/jpeg";
inline constexpr const char* kClipToolkitImage = "application/x-qt-image";
inline constexpr int64_t kClipFileThreshold = 0xF00000;  // bytes of DIB pixels and header
// The most bytes of another program's picture taken: a 32-bit BMP of the
// largest picture (10,000 x 10,000) with room for its headers. A file that
// large is refused before any of it is kept.
inline constexpr uint64_t kClipFetchLimit = uint64_t{512} << 20;

// The private formats' MIME types.
std::string clipLayerAttrFormat();
std::string clipBoxFormat();
std::string clipFileFormat();

// The clipboard file ("pgClip.bmp" in the preferences folder); an empty path
// switches it off, and every picture then goes to the clipboard itself.
void setClipboardFile(const std::string& path);
const std::string& clipboardFile();

// The 18 words after the record's head, as read back (the name comes apart).
using SClipLayerAttr = SLayerAttrRecord;

// Puts the rectangle of the plane (clipped to it; empty fails) as a picture:
// opaque (alpha dropped) or with its alpha. A picture that goes to the
// clipboard file is written where the installed runner (below) puts the
// work, with its progress window; stopped, when given, says whether the user
// stopped it there (the file is then removed and the clipboard emptied).
[[nodiscard]] bool putClipboardImage24(const TMTC& plane, const SRectXYWH& rect, bool* stopped = nullptr);
[[nodiscard]] bool putClipboardImage32(const TMTC& plane, const SRectXYWH& rect, bool* stopped = nullptr);

[[nodiscard]] bool putClipLayerAttr(const CLayerData& layer);
[[nodiscard]] bool clipHasLayerAttr();
// The record from bytes: the tag "KLYR", a size of at least 72 that fits the
// data, and a name ending within the data.
[[nodiscard]] bool parseClipLayerAttr(const uint8_t* data, size_t size, SClipLayerAttr& attr, std::string& name);
[[nodiscard]] bool getClipLayerAttr(SClipLayerAttr& attr, std::string& name);

[[nodiscard]] bool putClipBox(const SRectXYWH& box);
[[nodiscard]] bool getClipBox(SRectXYWH& box);

// A picture can be pasted: a picture of one of the kinds above on the
// clipboard, or our clipboard file.
[[nodiscard]] bool canPasteImage();
// The progress window's texts: a clipboard picture decoded for a paste, the
// clipboard file written for a copy, and our copy's PNG made for another
// program that asked for it.
inline constexpr uint32_t kResClipDecoding = 69131;
inline constexpr uint32_t kResClipWriting = 69132;
inline constexpr uint32_t kResClipRendering = 69133;

// The question a decode asks as it goes: rows made so far of the rows it
// makes in all (0 while it reads what comes before its rows); false: stop.
using ClipRowQuestion = std::function<bool(int64_t done, int64_t total)>;

// Where a clipboard picture is decoded, the clipboard file written, and the
// PNG of a copy made for another program. Another program's picture is
// fetched in the same work where the clipboard can fetch it on another
// thread (IClipboard::fetcherFor, X11); otherwise its data is taken from the
// clipboard on the interface thread, whose clipboard it is. The work may
// take seconds (a large transfer, a picture far past the limit), so the
// program's runner runs it beside the interface with a progress window (its
// text given) and Cancel. Without a runner installed it runs on the calling
// thread and is never stopped.
class IClipboardDecodeRunner {
 public:
  virtual ~IClipboardDecodeRunner() = default;
  // Runs work to its end, handing it the question it asks as it goes; false
  // when the user asked it to stop (work then ended at its next question).
  [[nodiscard]] virtual bool run(const std::function<void(const ClipRowQuestion&)>& work,
                                 uint32_t textId = kResClipDecoding) = 0;
};
// Installs the runner (not owned) and answers the previous one.
IClipboardDecodeRunner* setClipboardDecodeRunner(IClipboardDecodeRunner* runner);

// A new 32-bit plane of the clipboard picture, or none. A picture larger than
// 10,000 pixels a side is cut to its top left 10,000 x 10,000. refusal, when
// given, receives why a picture that is there could not be read (empty when
// there is none, or when the user stopped the decode: stopped, when given,
// says so); notice, when given, what the user is to be told of a picture that
// was read: that it was cut, and from what size (empty when it is whole).
[[nodiscard]] std::unique_ptr<TMTC> getClipboardImage(std::string* refusal = nullptr, bool* stopped = nullptr,
                                                      std::string* notice = nullptr);

// getClipboardImage in tiles (as a layer holds them), with the same
// answers: our own clipboard file is read into them a band at a time, and a
// picture decoded whole moves into them band by band, so that a paste never
// holds the picture twice.
[[nodiscard]] std::unique_ptr<CBlockVMTC> getClipboardTiles(std::string* refusal = nullptr, bool* stopped = nullptr,
                                                            std::string* notice = nullptr);

}  // namespace pg
