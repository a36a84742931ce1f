/*
 * Builds the catalogue of command packets from a hand-written list of row specs plus one row per
 * filter code. Each spec becomes an SPacketRow whose size rule comes from its body form. The rows,
 * and a (type, subcode) index into them, are built once by the first call that needs them and are
 * then shared as a read-only static. packetRows exposes the rows in build order, with kRows first
 * and the filters after, and packetRow finds one row by its header. formSize states each form's
 * wire size by hand, while bodyFormBytes measures what the form's field list actually writes, so
 * the two can be set side by side.
 */
#include "record/packet_table.h"

#include <array>
#include <vector>

#include "core/transform_codes.h"
#include "record/filter_codes.h"

namespace pg {

namespace {

using F = BodyForm;
using R = RecorderCall;
using O = PacketOp;
// Short names for the three state sets that the rows' state column takes.
constexpr StateSet kVer = StateSet::Version, kDoc = StateSet::Document, kFull = StateSet::Full;

// Writes a value-initialised body through its own field list into scratch memory and returns the
// cursor's position afterwards. When the cursor no longer reports ok after the write, the result
// is 0.
template <class Body>
uint32_t measure() {
  // 128 bytes is above the largest size formSize gives, which is the 72 of Region72.
  std::array<uint8_t, 128> scratch{};
  Body body{};
  CByteCursor c = CByteCursor::writing(scratch.data(), scratch.size());
  Body::fields(c, body);
  return c.ok() ? uint32_t(c.position()) : 0;
}

// The wire size of each fixed body, as the stream has it; the field lists
// must take exactly these bytes (a test holds them to it).
constexpr uint16_t formSize(BodyForm form) {
  // For forms with a length field, this is the fixed part only, which sizeRuleOf uses as the
  // rule's base: a Named body of 4 bytes with a field of 10 gives 14.
  switch (form) {
    case F::None: return 0;
    case F::Colour: case F::Target: case F::Named: case F::Polygon: case F::LegacyStream: return 4;
    case F::Attribute: return 6;
    case F::MaskPolygon: return 8;
    case F::Resize: case F::Scale: return 10;
    case F::Values: case F::Offset: case F::Filter2: return 12;
    case F::NewLayer: return 14;
    case F::OldImageCreate: return 16;
    case F::OldCrop: case F::Effect: return 18;
    case F::Crop: case F::GroupOffset: case F::GroupMove: case F::Filter4: return 20;
    case F::Edit: case F::MaskShape: case F::ImageHead: return 22;
    case F::Link: return 24;
    case F::ImageCreate: case F::Filter6: return 28;
    case F::NamedLayer: return 42;
    // These three take the catalogue's constants, so the rule that packet_catalogue.cpp sets for
    // every type-38 subcode has the same base and field offset as these rows.
    case F::EventRecord: return uint16_t(kEventRecordBytes);
    case F::Region54: return uint16_t(kRegion54Header);
    case F::Region72: return uint16_t(kRegion72Header);
    // A filter body is the u16 layer and the u16 argument, 4 bytes, plus 4 bytes per u32
    // parameter: Filter2 is 12, Filter4 20 and Filter6 28 above.
    case F::Filter0: return 4;
  }
  // Reached only for a value outside the named forms, which then counts as no body.
  return 0;
}

// A rule with no length field: the offset stays 0 and only the base counts.
SPacketSizeRule fixedRule(BodyForm form) { return {BodyRule::Fixed, 0, formSize(form)}; }
// The base is the form's fixed part, and at is the byte offset within the body where the length
// field starts.
SPacketSizeRule variableRule(BodyForm form, BodyRule rule, uint8_t at) { return {rule, at, formSize(form)}; }

// One row of the table as written below: a list of subcodes that share
// everything but their event (and the variant their operation reads).
struct SRowSpec {
  uint8_t type;
  uint8_t subcode;
  // The event the packet stands for; it is 0 where the packet names none, as with the crop.
  uint8_t event;
  BodyForm form;
  StateSet state;
  bool structural;
  RecorderCall call;
  PacketOp op;
  // Defaults to 0, so rows whose operation needs no variant leave it out; the others pass a
  // transform code or a 0/1 choice.
  int8_t variant = 0;
};

// Packets whose bodies end in a length field, and where it lies.
SPacketSizeRule sizeRuleOf(BodyForm form) {
  // For example, a Link row gets base 24 plus the u32 at +12, so a field of 1000 gives 1024 bytes.
  // A Polygon row gets 4 plus 8 per unit of the u16 at +2, so a field of 3 gives 28.
  switch (form) {
    case F::NamedLayer: return variableRule(form, BodyRule::PlusU16, 40);
    case F::Named: return variableRule(form, BodyRule::PlusU16, 2);
    case F::Link: return variableRule(form, BodyRule::PlusU32, 12);
    case F::Polygon: return variableRule(form, BodyRule::PlusU16Times8, 2);
    case F::MaskPolygon: return variableRule(form, BodyRule::PlusU16Times8, 6);
    case F::ImageHead: return variableRule(form, BodyRule::PlusU32, 12);
    case F::Region54: return variableRule(form, BodyRule::PlusU32, uint8_t(kRegion54PackedEven));
    // The region offsets, 42 and 60, fit the rule's uint8_t offset field.
    case F::Region72: return variableRule(form, BodyRule::PlusU32, uint8_t(kRegion72PackedEven));
    case F::EventRecord: return variableRule(form, BodyRule::PlusU16, 4);
    case F::LegacyStream: return variableRule(form, BodyRule::PlusU32, 0);
    // Every other form, None included, has a body whose length its form alone fixes.
    default: break;
  }
  return fixedRule(form);
}

// clang-format off
constexpr SRowSpec kRows[] = {
    // whole-document events (type 2)
    {2, 0, 4, F::OldImageCreate, kDoc, false, R::None, O::ImageCreate},
    {2, 8, 4, F::ImageCreate, kVer, false, R::ImageCreate, O::ImageCreate},
    {2, 1, 8, F::Colour, kDoc, false, R::PaperColor, O::PaperColor},
    {2, 2, 6, F::Resize, kDoc, false, R::CanvasResize, O::CanvasResize},
    {2, 3, 9, F::Scale, kDoc, false, R::ImageScale, O::LayersZoom},
    {2, 9, 9, F::Scale, kDoc, false, R::ImageScale, O::ImageScale},
    {2, 4, 10, F::None, kDoc, false, R::DocumentEvent, O::Rotate90},
    {2, 5, 12, F::None, kDoc, false, R::DocumentEvent, O::Rotate270},
    {2, 6, 7, F::OldCrop, kDoc, false, R::None, O::CropOld},
    {2, 7, 28, F::None, kDoc, false, R::None, O::MergeVisibleOld},
    {2, 10, 28, F::Values, kDoc, false, R::MergeVisible, O::MergeVisible},
    // the crop names no event of its own
    {2, 11, 0, F::Crop, kDoc, false, R::Crop, O::Crop},
    // the visible layers, then every layer: mirror, flip, half turn, invert
    {2, 16, 18, F::None, kDoc, false, R::DocumentEvent, O::TransformVisible, kTransformMirrorAll},
    {2, 17, 19, F::None, kDoc, false, R::DocumentEvent, O::TransformVisible, kTransformFlipAll},
    {2, 18, 17, F::None, kDoc, false, R::DocumentEvent, O::TransformVisible, kTransformRotate180All},
    {2, 19, 16, F::None, kDoc, false, R::DocumentEvent, O::TransformVisible, kTransformInvertAll},
    {2, 32, 13, F::None, kDoc, false, R::DocumentEvent, O::TransformAll, kTransformMirrorAll},
    {2, 33, 14, F::None, kDoc, false, R::DocumentEvent, O::TransformAll, kTransformFlipAll},
    {2, 34, 11, F::None, kDoc, false, R::DocumentEvent, O::TransformAll, kTransformRotate180All},
    {2, 35, 15, F::None, kDoc, false, R::DocumentEvent, O::TransformAll, kTransformInvertAll},
    {2, 24, 130, F::Target, kDoc, true, R::DocumentValue, O::ShowAllLayers},
    {2, 25, 131, F::Target, kDoc, true, R::DocumentValue, O::ShowOnlyLayer},
    {2, 26, 132, F::Target, kDoc, true, R::DocumentValue, O::FlipVisibility},
    // a version 1.1 recording, replayed whole: it sets the image up
    {2, 12, 5, F::LegacyStream, kVer, false, R::LegacyStream, O::LegacyStream},
    {2, 254, 1, F::None, kDoc, false, R::Reset, O::Reset},
    // the seal is the store's own (event_store.h)
    {2, 255, 2, F::None, kDoc, false, R::None, O::Seal},

    // layer commands (type 4)
    {4, 0, 20, F::NewLayer, kDoc, true, R::LayerNewEx, O::NewLayerEx},
    {4, 11, 20, F::NamedLayer, kDoc, true, R::LayerNew, O::NewLayer},
    {4, 1, 24, F::Target, kDoc, true, R::LayerCommand, O::DeleteLayer},
    {4, 2, 64, F::Target, kDoc, false, R::LayerCommand, O::ClearLayer},
    {4, 3, 22, F::Target, kDoc, true, R::LayerCommand, O::DuplicateLayer},
    {4, 4, 32, F::Target, kDoc, true, R::LayerCommand, O::MoveLayer},
    {4, 5, 26, F::Target, kDoc, true, R::LayerCommand, O::MergeDown},
    {4, 8, 31, F::Target, kDoc, false, R::LayerCommand, O::CropLayer},
    {4, 9, 63, F::Target, kDoc, false, R::LayerCommand, O::CutSelection},
    {4, 24, 104, F::Target, kDoc, false, R::LayerCommand, O::FillAlpha},
    {4, 25, 105, F::Target, kDoc, false, R::LayerCommand, O::InvertAlpha},
    // in place: mirror, flip, half turn, invert; then the quarter turns
    {4, 32, 50, F::Target, kDoc, false, R::LayerCommand, O::LayerInPlace, kTransformMirror},
    {4, 33, 53, F::Target, kDoc, false, R::LayerCommand, O::LayerInPlace, kTransformFlip},
    {4, 34, 46, F::Target, kDoc, false, R::LayerCommand, O::LayerInPlace, kTransformRotate180},
    {4, 35, 75, F::Target, kDoc, false, R::LayerCommand, O::LayerInPlace, kTransformInvert},
    {4, 36, 44, F::Target, kDoc, false, R::LayerCommand, O::RotateLayer90, 1},
    {4, 37, 48, F::Target, kDoc, false, R::LayerCommand, O::RotateLayer90, 0},
    {4, 10, 26, F::Values, kDoc, true, R::LayerCommandEx, O::MergeLinked},
    {4, 38, 42, F::Values, kDoc, false, R::LayerCommandEx, O::RotateLayer},
    {4, 39, 40, F::Values, kDoc, false, R::LayerCommandEx, O::ScaleLayer},
    {4, 48, 49, F::Values, kDoc, false, R::LayerCommandEx, O::LayerFilterCommand, kTransformMirror},
    {4, 49, 52, F::Values, kDoc, false, R::LayerCommandEx, O::LayerFilterCommand, kTransformFlip},
    {4, 50, 45, F::Values, kDoc, false, R::LayerCommandEx, O::LayerFilterCommand, kTransformRotate180},
    {4, 51, 76, F::Values, kDoc, false, R::LayerCommandEx, O::LayerFilterCommand, kTransformInvert},
    {4, kLayerAttrBlendMode, 35, F::Attribute, kDoc, false, R::LayerAttribute, O::LayerAttribute},
    {4, kLayerAttrOpacity, 36, F::Attribute, kDoc, false, R::LayerAttribute, O::LayerAttribute},
    {4, kLayerAttrVisible, 33, F::Attribute, kDoc, true, R::LayerAttribute, O::LayerAttribute},
    {4, kLayerAttrProtectAlpha, 37, F::Attribute, kDoc, false, R::LayerAttribute, O::LayerAttribute},
    {4, kLayerAttrEffect, 35, F::Effect, kDoc, false, R::LayerEffect, O::LayerEffect},
    // moved (6, 12) or moved and rebuilt to cover the document (7, 13)
    {4, 6, 30, F::Offset, kDoc, false, R::LayerOffset, O::OffsetLayer},
    {4, 7, 30, F::Offset, kDoc, false, R::LayerOffsetApply, O::OffsetLayer},
    {4, 12, 30, F::GroupOffset, kDoc, false, R::LayerMaskOffset, O::OffsetLayerGroup},
    {4, 13, 30, F::GroupOffset, kDoc, false, R::LayerMaskOffsetApply, O::OffsetLayerGroup},
    {4, 19, 34, F::Named, kDoc, false, R::LayerName, O::LayerName},

    // link groups (type 5)
    {5, 0, 38, F::Link, kFull, false, R::LayerLink, O::LinkLayer, 1},
    {5, 1, 39, F::Link, kFull, false, R::LayerLink, O::LinkLayer, 0},
    {5, 8, 24, F::Values, kFull, false, R::ListOp, O::DeleteGroup},
    {5, 11, 32, F::Values, kFull, false, R::ListOp, O::MoveGroup},
    {5, 12, 27, F::Values, kFull, false, R::ListOp, O::MergeLinkGroup},
    {5, 13, 25, F::Values, kFull, false, R::ListOp, O::RemoveLinkGroup},
    {5, 16, 33, F::Values, kFull, false, R::ListOp, O::GroupVisible},
    {5, 9, 30, F::GroupMove, kFull, false, R::ListOpEx, O::OffsetLinkGroup},
    {5, 10, 30, F::GroupMove, kFull, false, R::ListOpEx, O::OffsetLinkGroupMask},

    // area edits of a layer (type 6)
    {6, 0, 60, F::Edit, kFull, false, R::LayerEdit, O::FillColor},
    {6, 1, 66, F::Edit, kFull, false, R::LayerEdit, O::FigureRect},
    {6, 2, 61, F::Edit, kFull, false, R::LayerEdit, O::FillGradient},
    {6, 3, 67, F::Edit, kFull, false, R::LayerEdit, O::FigureEllipse, 0},
    {6, 6, 67, F::Edit, kFull, false, R::LayerEdit, O::FigureEllipse, 1},
    {6, 5, 60, F::Edit, kFull, false, R::LayerEdit, O::DeleteSelection},
    {6, 4, 68, F::Polygon, kFull, false, R::PolygonFill, O::FigurePolygon},

    // masks and the selection (type 10)
    {10, 0, 108, F::Target, kDoc, true, R::MaskCommand, O::NewMask},
    {10, 1, 120, F::Target, kDoc, false, R::MaskCommand, O::SelectNone},
    {10, 2, 111, F::Target, kDoc, true, R::MaskCommand, O::DeleteMask},
    {10, 3, 129, F::Target, kDoc, false, R::MaskCommand, O::InvertMask},
    {10, 4, 110, F::Target, kDoc, true, R::MaskCommand, O::DuplicateMask},
    {10, 5, 117, F::Target, kDoc, true, R::MaskCommand, O::ActivateMask},
    {10, 6, 114, F::Target, kDoc, false, R::MaskCommand, O::CropMask},
    {10, 11, 23, F::Target, kDoc, true, R::MaskCommand, O::LayerFromSelection},
    {10, 20, 119, F::Target, kDoc, false, R::MaskCommand, O::SelectAll},
    {10, 21, 106, F::Target, kDoc, false, R::MaskCommand, O::AlphaFromMask},
    {10, 7, 115, F::Values, kDoc, true, R::MaskCommandEx, O::MoveMask},
    {10, 8, 113, F::Values, kDoc, false, R::MaskCommandEx, O::OffsetMask},
    {10, 9, 112, F::Values, kDoc, true, R::MaskCommandEx, O::MergeMask},
    {10, 10, 127, F::Values, kDoc, false, R::MaskCommandEx, O::InflateMask},
    {10, 13, 133, F::Values, kDoc, false, R::MaskCommandEx, O::ShowAnts},
    {10, 14, 118, F::Values, kDoc, false, R::MaskCommandEx, O::EnableSelection},
    {10, 22, 109, F::Values, kDoc, true, R::MaskCommandEx, O::MaskFromLayer},
    {10, 24, 23, F::Values, kDoc, true, R::MaskCommandEx, O::LayerFromSelectionEx},
    {10, 25, 127, F::Values, kDoc, false, R::MaskCommandEx, O::SelectExpand},
    {10, 26, 128, F::Values, kDoc, false, R::MaskCommandEx, O::SelectContract},
    {10, 16, 123, F::MaskShape, kDoc, false, R::MaskShape, O::MaskRect},
    // 17 drew the older ellipse before version 306; 19 always the current one
    {10, 17, 124, F::MaskShape, kDoc, false, R::MaskShape, O::MaskEllipse, 0},
    {10, 19, 124, F::MaskShape, kDoc, false, R::MaskShape, O::MaskEllipse, 1},
    {10, 18, 125, F::MaskPolygon, kDoc, false, R::MaskPolygon, O::MaskPolygon},
    {10, 12, 116, F::Named, kDoc, false, R::MaskName, O::MaskName},

    // layer images (type 12)
    {12, 0, 21, F::ImageHead, kDoc, true, R::LayerImage, O::PasteIntoLayer},
    {12, 1, 21, F::ImageHead, kDoc, true, R::LayerImage, O::PasteLayer},
    {12, 2, 5, F::ImageHead, kDoc, true, R::LayerImage, O::ImageFromBitmap},

    // region fills (type 13)
    {13, 0, 62, F::Region54, kFull, true, R::Fill, O::RegionFill},
    {13, 1, 121, F::Region54, kFull, true, R::Fill, O::RegionFill},
    {13, 4, 65, F::Region54, kFull, true, R::Fill, O::RegionFill},
    {13, 16, 69, F::Region54, kFull, true, R::Fill, O::RegionFill},
    {13, 17, 126, F::Region54, kFull, true, R::Fill, O::RegionFill},
    {13, 32, 122, F::Region54, kFull, true, R::Fill, O::RegionFill},
    {13, 2, 62, F::Region72, kFull, true, R::FillEx, O::RegionFill},
    {13, 3, 121, F::Region72, kFull, true, R::FillEx, O::RegionFill},
    {13, 5, 65, F::Region72, kFull, true, R::FillEx, O::RegionFill},

};
// clang-format on

struct STable {
  // Every row in build order: the kRows entries, then one row per filter code.
  std::vector<SPacketRow> rows;
  // For each type and subcode, this holds the position of its row in rows, or -1 when there is
  // none; int16_t holds positions up to 32767.
  std::array<std::array<int16_t, 256>, kPktTypeLimit> index{};
};

// Copies the spec's columns and derives the size rule from the body form, so no row states its
// length by hand.
SPacketRow rowOf(const SRowSpec& s) {
  SPacketRow r;
  r.type = s.type;
  r.subcode = s.subcode;
  r.event = s.event;
  r.form = s.form;
  r.size = sizeRuleOf(s.form);
  r.state = s.state;
  r.structural = s.structural;
  r.call = s.call;
  r.op = s.op;
  r.variant = s.variant;
  return r;
}

// The body form of each filter form.
BodyForm bodyFormOf(FilterForm form) {
  // Each parameter count has its own filter body form; a record is the 50-byte event record
  // followed by its data.
  switch (form) {
    case FilterForm::Words0: return F::Filter0;
    case FilterForm::Words2: return F::Filter2;
    case FilterForm::Words4: return F::Filter4;
    case FilterForm::Words6: return F::Filter6;
    // Falls out of the switch, so that a Record, and any value outside the enum, gets EventRecord.
    case FilterForm::Record: break;
  }
  return F::EventRecord;
}

// The row of a filter code: a filter with words, or a record (the floor's
// with the images of its textures before it).
SPacketRow filterRowOf(const SFilterCode& c) {
  const bool record = c.form == FilterForm::Record;
  // Filters with words go through R::Filter. Records go through R::FilterWithImages for the floor
  // code kFltRecFloor and through R::FilterRecord for every other code.
  const RecorderCall call = !record ? R::Filter : c.code == kFltRecFloor ? R::FilterWithImages : R::FilterRecord;
  // The packet type comes from the filter form and the subcode is the filter's code. Every filter
  // row takes kFull, is not structural and keeps variant 0.
  return rowOf(SRowSpec{filterPacketType(c.form), c.code, c.event, bodyFormOf(c.form), kFull, false, call,
                        record ? O::FilterRecord : O::Filter});
}

STable buildTable() {
  STable t;
  // The index is filled with -1 before any row is placed, so headers that no row names read as
  // absent.
  for (auto& perType : t.index) perType.fill(-1);
  for (const SRowSpec& s : kRows) t.rows.push_back(rowOf(s));
  // Filter rows come after kRows, in the order filterCodes lists them.
  for (const SFilterCode& c : filterCodes()) t.rows.push_back(filterRowOf(c));
  // If two rows share a type and subcode, the later one's position wins here, just as its size
  // rule wins in the catalogue's table, while the earlier row stays in rows. Each row's type must
  // be below kPktTypeLimit to index this array.
  for (size_t i = 0; i < t.rows.size(); ++i) t.index[t.rows[i].type][t.rows[i].subcode] = int16_t(i);
  return t;
}

const STable& table() {
  // Built on the first call only, and C++ makes the initialisation of this static thread-safe;
  // every later call shares the same table.
  static const STable t = buildTable();
  return t;
}

}  // namespace

// The span views the static table's vector, so it stays valid for the rest of the program.
std::span<const SPacketRow> packetRows() { return table().rows; }

const SPacketRow* packetRow(uint8_t type, uint8_t subcode) {
  if (type >= kPktTypeLimit) return nullptr;
  // For example, packetRow(2, 11) finds the crop row, while a header with no row reads -1 and
  // gives nullptr.
  const int16_t i = table().index[type][subcode];
  return i < 0 ? nullptr : &table().rows[size_t(i)];
}

// Where formSize is written by hand, this measures what each form's field list writes for a
// value-initialised body. A form whose two sizes differ has a field list that does not match its
// stated size.
uint32_t bodyFormBytes(BodyForm form) {
  switch (form) {
    case F::None: return measure<SNoBody>();
    case F::Colour: return measure<SColourBody>();
    case F::Resize: return measure<SResizeBody>();
    case F::Scale: return measure<SScaleBody>();
    case F::ImageCreate: return measure<SImageCreateBody>();
    case F::OldImageCreate: return measure<SOldImageCreateBody>();
    case F::Crop: return measure<SCropBody>();
    case F::OldCrop: return measure<SOldCropBody>();
    case F::Target: return measure<STargetBody>();
    case F::Values: return measure<SValuesBody>();
    case F::NewLayer: return measure<SNewLayerBody>();
    case F::NamedLayer: return measure<SNamedLayerBody>();
    case F::Offset: return measure<SOffsetBody>();
    case F::GroupOffset: return measure<SGroupOffsetBody>();
    case F::Attribute: return measure<SAttributeBody>();
    case F::Effect: return measure<SEffectBody>();
    case F::Named: return measure<SNamedBody>();
    case F::Link: return measure<SLinkBody>();
    case F::GroupMove: return measure<SGroupMoveBody>();
    case F::Edit: return measure<SEditBody>();
    case F::Polygon: return measure<SPolygonBody>();
    case F::MaskShape: return measure<SMaskShapeBody>();
    case F::MaskPolygon: return measure<SMaskPolygonBody>();
    case F::ImageHead: return measure<SImageHead>();
    case F::Region54: return measure<SRegion54Body>();
    case F::Region72: return measure<SRegion72Body>();
    case F::Filter0: return measure<SFilterBody<0>>();
    case F::Filter2: return measure<SFilterBody<2>>();
    case F::Filter4: return measure<SFilterBody<4>>();
    case F::Filter6: return measure<SFilterBody<6>>();
    case F::EventRecord: return measure<SEventRecordBody>();
    case F::LegacyStream: return measure<SLegacyStreamBody>();
  }
  // Reached only for a value outside the named forms.
  return 0;
}

}  // namespace pg
