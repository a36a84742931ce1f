/*
 * Reads and writes pen nib sets: a file header with the item count and the selected nib, then one
 * fixed 120-byte record chunk per nib, and for an image nib a scrambled picture chunk right after
 * it. Each record and header layout is a single field function that serves both reading and
 * writing, so the two directions cannot drift apart. The shared preset set code walks the chunks
 * and hands each to PenShapeChunkParser, which fills one nib and offers it to the list. Loading
 * replaces or appends to the list and then restores the selection; saving records the selection
 * and clears the modified flag only on success.
 */
#include "io/pen_shape_file.h"

#include <algorithm>
#include <memory>

#include "core/byte_cursor.h"
#include "core/planes.h"
#include "io/preset_pen_shapes.h"
#include "io/thumbnail_chunk.h"

namespace pg {

namespace {

constexpr uint32_t kTagPenShapeFile = kTagPenShapeHeader;  // "PSST"
// The set's header: the count and the current nib.
void penShapeSetHeaderFields(CByteCursor& c, SPresetSetHeader& h) {
  // The shared preset head comes first; after it, 3 padding bytes, the count, the current index
  // and 16 padding bytes, in that order both ways.
  presetSetHeadFields(c, h);
  c.zeros(3).field(h.count).field(h.current).zeros(16);
}
constexpr SPresetSetFormat kPenShapeSetFormat{kTagPenShapeFile, kPenShapeFileVersion, penShapeSetHeaderFields,
                                              kTagPenShape, kResPenShapeSetWord};
// The nib image's scramble: groups of 7, every 4th byte keyed.
constexpr uint8_t kNibGroup = 7;
constexpr uint8_t kNibStep = 3;

// Saturates rather than wraps, so -5 is stored as 0 and 70000 as 65535.
uint16_t field16(int32_t v) { return uint16_t(std::clamp<int32_t>(v, 0, 0xFFFF)); }

// A nib is made on the first chunk after the last offer; offerItem moves it into the list, leaving
// item_ empty for the next. budget_ lives as long as the parser, so the picture limit spans the
// whole set.
class PenShapeChunkParser final : public PresetChunkParser {
 public:
  explicit PenShapeChunkParser(CPenShapeMngr& list) : list_(list) {}

  [[nodiscard]] FileResult parseChunk(CStream& stream, const SChunkHead& head, int64_t) override {
    if (!item_) item_ = std::make_unique<CPenShapeObj>();
    return readPenShapeChunk(stream, head, *item_, budget_);
  }
  [[nodiscard]] bool offerItem() override { return list_.add(std::move(item_)) >= 0; }

 private:
  CPenShapeMngr& list_;
  std::unique_ptr<CPenShapeObj> item_;
  SPresetPictureBudget budget_;
};

// The 120-byte nib record after the chunk head "PSHP"; a nib picture follows
// for an image nib.
struct SPenShapeWire {
  uint16_t kind = 0;
  uint16_t nameLength = 0;
  uint16_t version = kPenShapeRecordVersion;
  uint16_t gradeType = 0, gradeValue1 = 0, gradeValue2 = 0;
  uint16_t size = 0, minSize = 0, aspect = 0, angle = 0;
  uint32_t edgeHard = 0;
  uint16_t scale = 0, scaleMin = 0, scaleMax = 0;  // image nibs only
};

// The field widths and zero runs add up to 120 bytes; moving or resizing any field shifts every
// later one in existing files.
void penShapeRecordFields(CByteCursor& c, SPenShapeWire& r) {
  c.field(r.kind).field(r.nameLength).field(r.version).zeros(10).field(r.gradeType).zeros(2);
  c.field(r.gradeValue1).field(r.gradeValue2).zeros(16);
  c.field(r.size).field(r.minSize).field(r.aspect).field(r.angle).zeros(16).field(r.edgeHard).zeros(20);
  c.field(r.scale).zeros(2).field(r.scaleMin).field(r.scaleMax).zeros(24);
}

}  // namespace

FileResult readPenShapeChunk(CStream& stream, const SChunkHead& head, CPenShapeObj& shape, SPresetPictureBudget& budget) {
  // A chunk shorter than the record, for example a size of 100 against 120, leaves a negative
  // remainder and is refused before anything is read.
  const int64_t remaining = int64_t{head.size} - kPenShapeRecordBytes;
  if (remaining < 0) return kRcChunkPastEnd;
  // Taken before the record is read, so it marks the end of the record plus name, which is where
  // an image nib's picture chunk begins.
  const int64_t chunkEnd = stream.position() + int64_t{head.size};
  uint8_t rec[kPenShapeRecordBytes];
  SPenShapeWire w;
  if (!stream.readExact(rec, kPenShapeRecordBytes) || !readRecord(rec, kPenShapeRecordBytes, w, penShapeRecordFields))
    return kRcShortRead;
  const uint32_t nameLength = w.nameLength;
  // The name has to fit in the bytes after the record, or the seek below would land past this
  // chunk.
  if (int64_t{nameLength} > remaining) return kRcChunkPastEnd;
  // The name is read past: a nib keeps none.
  if (chunkEnd > stream.size() || stream.seek(chunkEnd, SeekOrigin::Begin) != chunkEnd) return kRcShortRead;
  // The version is checked only after the seek, so the stream is past the whole chunk even when it
  // is refused.
  if (w.version > kPenShapeRecordVersion) return kRcVersion;

  SPenShapeRecord r;
  r.grade.type = uint8_t(w.gradeType);  // one byte is stored, in a 16-bit field
  r.grade.value1 = w.gradeValue1;
  r.grade.value2 = w.gradeValue2;
  r.shape.size = w.size;
  r.shape.minSize = w.minSize;
  r.shape.aspect = w.aspect;
  r.shape.angle = w.angle;
  (void)r.edge.setHard(w.edgeHard != 0);  // answers the previous state, unused
  const int32_t scale = w.scale;

  switch (w.kind) {
    case CPenShapeObj::kParametric:
      shape.setParametric(&r.grade, &r.shape, &r.edge);
      return kRcOk;
    case CPenShapeObj::kImageNib: {
      // The picture is checked against the set-wide budget before it is decoded.
      FileResult code = checkPresetPicture(stream, 1, budget);
      if (code != kRcOk) return code;
      SThumbnailDesc desc;
      TChannel picture;
      int64_t length = 0;
      code = readChannelThumbnail(stream, desc, picture, length);
      if (code != kRcOk) return code;
      // The parameters are applied before the image so that an image nib carries its grade, shape
      // and edge; a picture the nib refuses fails the item.
      shape.setParametric(&r.grade, &r.shape, &r.edge);
      if (!shape.setImage(picture, false)) return kRcItemRefused;
      shape.setScale(scale);
      return kRcOk;
    }
    default:
      return kRcPictureKind;
  }
}

FileResult writePenShapeChunk(CStream& stream, const CPenShapeObj& shape) {
  // Kinds past kImageNib have no record layout and are refused.
  if (shape.kind() > CPenShapeObj::kImageNib) return kRcBadGradient;
  const bool image = shape.isImageNib();
  const SPenShapeRecord& r = shape.params();
  SPenShapeWire w;
  // The kind written follows isImageNib(), so any accepted kind becomes one of the two.
  w.kind = image ? CPenShapeObj::kImageNib : CPenShapeObj::kParametric;
  w.gradeType = uint16_t(r.grade.type & 0xFF);
  w.gradeValue1 = field16(r.grade.value1);
  w.gradeValue2 = field16(r.grade.value2);
  w.size = field16(r.shape.size);
  w.minSize = field16(r.shape.minSize);
  w.aspect = field16(r.shape.aspect);
  w.angle = field16(r.shape.angle);
  // Nib files hold the switch as 0 or 1; the renderer's full-size hard edge
  // is what any hard nib read back gets.
  w.edgeHard = r.edge.isHard() ? 1u : 0u;
  if (image) {
    w.scale = field16(shape.scale());
    w.scaleMin = field16(shape.scaleMin());
    w.scaleMax = field16(shape.scaleMax());
  }
  // The head's size counts only the record, so the name length stays 0 and the reader's chunk end
  // is the record's end, with the picture chunk written straight after.
  uint8_t rec[kChunkHeadBytes + kPenShapeRecordBytes];
  storeChunkHead(rec, {kTagPenShape, uint32_t(kPenShapeRecordBytes)});
  if (!writeRecord(rec + kChunkHeadBytes, kPenShapeRecordBytes, w, penShapeRecordFields)) return kRcShortWrite;
  if (!stream.writeExact(rec, sizeof rec)) return kRcShortWrite;
  if (!image) return kRcOk;
  const TChannel& picture = *shape.image();
  const SThumbnailDesc desc = scrambledPictureDesc(kPictureNib, kNibGroup, kNibStep, picture.Width, picture.Height);
  return writeThumbnailChunk(stream, desc, picture.Bits);
}

FileResult loadPenShapeFile(const std::string& path, CPenShapeMngr& list, bool append) {
  return readPresetFile(path, [&](CStream& in) { return readPenShapeSet(in, list, append, path); });
}

// Appending keeps the list, its selection and file name, and marks it modified; replacing marks it
// unmodified.
FileResult readPenShapeSet(CStream& in, CPenShapeMngr& list, bool append, const std::string& path) {
  SPresetSetHeader header;
  PenShapeChunkParser parser(list);
  const auto begin = [&] {
    if (!append) list.clear();
  };
  const auto end = [&](int32_t) {
    if (!append) {
      // The stored index is clamped to the last item: current 5 with 3 nibs loaded selects 2.
      list.select(std::min<int32_t>(header.current, list.count() - 1));
      list.setFileName(path);
    }
    list.setModified(append);
  };
  return readPresetSet(in, kPenShapeSetFormat, parser, header, begin, end);
}

FileResult savePenShapeFile(const std::string& path, CPenShapeMngr& list) {
  const auto fillHeader = [&](SPresetSetHeader& header) {
    // A list with no selection (-1) stores 0.
    header.current = uint16_t(std::max(list.currentIndex(), 0));
  };
  const auto writeItem = [&](CStream& out, int32_t i) { return writePenShapeChunk(out, *list.getItem(i)); };
  const FileResult code = writePresetSet(path, kPenShapeSetFormat, list.count(), fillHeader, writeItem);
  if (code != kRcOk) return code;
  // The file name and modified flag change only once the whole set is written.
  list.setFileName(path);
  list.setModified(false);
  return kRcOk;
}

}  // namespace pg
