/*
 * Holds the 134-row event table, where row i is event i and row 0 is empty, and answers lookups by
 * index with an identifier, a display name from the string table and an image number. Packet
 * headers are mapped to event indices by asking the packet table first, then falling back to the
 * stroke types and the filter-code table. Legacy 16-bit codes are mapped by a fixed switch. It
 * also fills the header of an event record and packs the 12-byte colour record through a byte
 * cursor.
 */
#include "record/event_vocabulary.h"

#include "core/byte_cursor.h"
#include "platform/string_table.h"
#include "record/filter_codes.h"
#include "record/packet_table.h"
#include "record/state_items.h"

namespace pg {

namespace {

// Row position is the event index, so rows must not be reordered or removed without changing every
// index that other tables store. Counting down from 1, row 70 is "layer.draw.stroke" and row 2 is
// "event.end"; the size kEventCount + 1 makes index 133 the last valid row.
const SEventEntry kEvents[kEventCount + 1] = {
    {"", 0, kEventDefaultImage},
    {"event.begin", 64911, 86},
    {"event.end", 64880, 86},
    {"event.undo", 65320, 86},
    {"image.create.new", 64924, 45},
    {"image.create.open", 64844, 45},
    {"image.property.size", 64926, 86},
    {"image.property.size.crop", 64898, 86},
    {"image.property.color", 64925, 86},
    {"image.transform.scale", 64927, 86},
    {"image.transform.rotate.90", 64896, 86},
    {"image.transform.rotate.180", 64909, 86},
    {"image.transform.rotate.270", 64897, 86},
    {"image.transform.flip.horizontal", 64907, 86},
    {"image.transform.flip.vertical", 64908, 86},
    {"image.adjustment.invert", 64910, 86},
    {"visiblelayer.adjustment.invert", 64903, 86},
    {"visiblelayer.transform.rotate.180", 64902, 86},
    {"visiblelayer.transform.flip.horizontal", 64900, 86},
    {"visiblelayer.transform.flip.vertical", 64901, 86},
    {"layer.create.new", 64881, 45},
    {"layer.create.paste", 64843, 45},
    {"layer.create.duplicate", 64884, 45},
    {"layer.create.split", 64833, 45},
    {"layer.delete", 64882, 46},
    {"layer.delete.link", 64879, 46},
    {"layer.merge.down", 64886, 86},
    {"layer.merge.link", 64878, 86},
    {"layer.merge.visible", 64899, 86},
    {"layer.property.activate", 64875, 86},
    {"layer.property.offset", 64887, 35},
    {"layer.property.crop", 64888, 86},
    {"layer.property.order", 64885, 86},
    {"layer.property.visibility", 64892, 86},
    {"layer.property.name", 64893, 86},
    {"layer.property.blend.mode", 64890, 86},
    {"layer.property.blend.opacity", 64891, 44},
    {"layer.property.protect.alpha", 64894, 79},
    {"layer.property.linklevel.down", 64876, 86},
    {"layer.property.linklevel.up", 64877, 86},
    {"layer.transform.scale.layer", 64871, 86},
    {"layer.transform.scale.filter", 64792, 86},
    {"layer.transform.rotate.layer", 64870, 86},
    {"layer.transform.rotate.filter", 64793, 86},
    {"layer.transform.rotate.90.layer", 64868, 86},
    {"layer.transform.rotate.180", 64874, 86},
    {"layer.transform.rotate.180.layer", 64867, 86},
    {"layer.transform.rotate.180.filter", 64798, 86},
    {"layer.transform.rotate.270.layer", 64869, 86},
    {"layer.transform.flip.horizontal", 64872, 86},
    {"layer.transform.flip.horizontal.layer", 64865, 86},
    {"layer.transform.flip.horizontal.filter", 64796, 86},
    {"layer.transform.flip.vertical", 64873, 86},
    {"layer.transform.flip.vertical.layer", 64866, 86},
    {"layer.transform.flip.vertical.filter", 64797, 86},
    {"layer.transform.polarcoordinates", 64790, 86},
    {"layer.transform.twist", 64805, 86},
    {"layer.transform.twirl", 64806, 86},
    {"layer.transform.wave", 64808, 86},
    {"layer.transform.floor", 64815, 86},
    {"layer.fill.color", 64848, 86},
    {"layer.fill.gradient", 64850, 29},
    {"layer.fill.seed", 64845, 28},
    {"layer.erase.cut", 64889, 86},
    {"layer.erase.clear", 64883, 86},
    {"layer.erase.seed", 64818, 3},
    {"layer.figure.rectangle", 64849, 24},
    {"layer.figure.ellipse", 64851, 25},
    {"layer.figure.polygon", 64852, 26},
    {"layer.figure.text", 64847, 37},
    {"layer.draw.stroke", 64768, 18},
    {"layer.draw.tiles", 64809, 86},
    {"layer.draw.clouds", 64810, 86},
    {"layer.draw.cloudsrocks", 64812, 86},
    {"layer.draw.plasma", 64813, 86},
    {"layer.adjustment.invert.layer", 64795, 86},
    {"layer.adjustment.invert.filter", 64795, 86},
    {"layer.adjustment.levels", 64828, 86},
    {"layer.adjustment.colorbalance.gamma", 64829, 86},
    {"layer.adjustment.colorbalance.color", 64804, 86},
    {"layer.adjustment.brightnesscontrast", 64830, 86},
    {"layer.adjustment.solarize", 64791, 86},
    {"layer.adjustment.posterize", 64801, 86},
    {"layer.adjustment.huesaturation", 64831, 86},
    {"layer.adjustment.gradientmap", 64789, 86},
    {"layer.adjustment.grayscale", 64800, 86},
    {"layer.adjustment.binarize", 64785, 86},
    {"layer.filter.blur", 64820, 86},
    {"layer.filter.blur.more", 64821, 86},
    {"layer.filter.blur.motionblur", 64822, 86},
    {"layer.filter.blur.radialblur", 64823, 86},
    {"layer.filter.blur.gaussianblur", 64824, 86},
    {"layer.filter.sharpen", 64825, 86},
    {"layer.filter.sharpen.more", 64826, 86},
    {"layer.filter.sharpen.custom", 64827, 86},
    {"layer.filter.custom", 64786, 86},
    {"layer.filter.findedges", 64788, 86},
    {"layer.filter.noise", 64802, 86},
    {"layer.filter.emboss", 64807, 86},
    {"layer.filter.diffuse", 64794, 86},
    {"layer.filter.mosaic", 64803, 86},
    {"layer.filter.median", 64799, 86},
    {"layer.filter.lighting", 64814, 86},
    {"layer.filter.colorhalftone", 64784, 86},
    {"layer.alpha.fill", 64895, 86},
    {"layer.alpha.invert", 64864, 86},
    {"layer.alpha.viaselection", 64841, 86},
    {"layer.alpha.viadensity", 64787, 86},
    {"mask.create.new", 64853, 45},
    {"mask.create.vialayer", 64842, 45},
    {"mask.create.duplicate", 64857, 45},
    {"mask.delete", 64854, 46},
    {"mask.merge", 64862, 86},
    {"mask.property.offset", 64860, 86},
    {"mask.property.crop", 64859, 86},
    {"mask.property.order", 64861, 86},
    {"mask.property.name", 64834, 86},
    {"mask.property.activate", 64858, 86},
    {"mask.property.enabled", 64836, 86},
    {"mask.fill.all", 64840, 86},
    {"mask.fill.none", 64855, 86},
    {"mask.fill.seed", 64846, 34},
    {"mask.fill.colorrange", 64817, 86},
    {"mask.figure.rectangle", 64837, 30},
    {"mask.figure.ellipse", 64838, 31},
    {"mask.figure.polygon", 64839, 32},
    {"mask.figure.text", 64816, 38},
    {"mask.filter.inflate", 64863, 86},
    {"mask.filter.deflate", 64832, 86},
    {"mask.adjustment.invert", 64856, 86},
    {"visibility.layer.all", 64904, 86},
    {"visibility.layer.only", 64905, 86},
    {"visibility.layer.flip", 64906, 86},
    {"visibility.selection.walkants", 64835, 86},
};

}  // namespace

// The range check keeps every caller inside the array. Zero, negative and too-large indices all
// return row 0, so the caller gets an empty identifier and kEventDefaultImage rather than a
// failure.
const SEventEntry& eventEntry(int index) {
  if (index < 1 || index > kEventCount) return kEvents[0];
  return kEvents[index];
}

// The view points into the static table, so it stays valid for the whole run.
std::string_view eventIdentifier(int index) { return eventEntry(index).name; }

// The range is checked here instead of through eventEntry, so resString is never asked for row 0's
// resource id. The string is fetched on every call.
std::string eventDisplayName(int index) {
  if (index < 1 || index > kEventCount) return {};
  return resString(kEvents[index].resId);
}

// Out-of-range indices fall through to row 0 and give kEventDefaultImage.
uint8_t eventIconOf(int index) { return eventEntry(index).image; }

// Codes with no row in the filter-code table give 0, the "no event" index. For example, kFltMedian
// gives 101.
uint8_t filterCodeIndex(uint8_t code) {
  const SFilterCode* c = filterCode(code);
  return c != nullptr ? c->event : 0;
}

// The packet table is consulted first, so the switch only sees headers that have no row there.
uint8_t eventNameIndex(uint8_t type, uint8_t subcode) {
  // A command packet names the event of its row of the packet table.
  if (const SPacketRow* row = packetRow(type, subcode)) return row->event;
  // Both stroke types name event 70 whatever their subcode is. For the five filter types the
  // subcode is read as a filter code; that code's form is not compared with the packet type here.
  switch (type) {
    case kPktStrokePoints:
    case kPktStrokeLast:
      return 70;
    case kPktFilter0:
    case kPktFilter2:
    case kPktFilter4:
    case kPktFilter6:
    case kPktFilterRecord:
      return filterCodeIndex(subcode);
    default:
      return 0;
  }
}

// Codes 0 to 4 all give 70, and 65535 gives 2. Several codes share an index: 274 and 277 both give
// 33, 295 and 296 both give 66, and 297 and 304 both give 68. For example, 256 gives 20,
// "layer.create.new".
uint8_t legacyCodeKind(uint16_t code) {
  if (code <= 4) return 70;
  switch (code) {
    case 256: return 20;
    case 257: return 24;
    case 258: return 28;
    case 259: return 22;
    case 260: return 32;
    case 261: return 26;
    case 272: return 3;
    case 273: return 29;
    case 274: return 33;
    case 275: return 36;
    case 276: return 35;
    case 277: return 33;
    case 288: return 53;
    case 289: return 50;
    case 290: return 46;
    case 291: return 75;
    case 292: return 64;
    case 293: return 60;
    case 294: return 30;
    case 295: return 66;
    case 296: return 66;
    case 297: return 68;
    case 304: return 68;
    case 305: return 70;
    case 512: return 4;
    case 513: return 8;
    case 514: return 6;
    case 515: return 9;
    case 516: return 10;
    case 517: return 12;
    case 520: return 4;
    case 528: return 19;
    case 529: return 18;
    case 530: return 17;
    case 531: return 16;
    case 65535: return 2;
    default: return 0;
  }
}

// The record is cleared before the check, so a false return leaves an all-zero record rather than
// a half-filled one.
bool initEventHeader(SEventRecord& record, uint16_t layerIndex, uint16_t value, uint16_t elementSize, uint16_t count) {
  record = SEventRecord{};
  // The product is taken in 32 bits so that two 16-bit factors cannot wrap. For example, 3000 × 24
  // = 72000 exceeds 0xFFFF and fails, while 2000 × 32 = 64000 fits.
  const uint32_t length = uint32_t(count) * elementSize;
  if (length > 0xFFFF) return false;
  record.layer = layerIndex;
  record.value = value;
  record.dataLength = uint16_t(length);
  record.count = count;
  record.elementSize = elementSize;
  return true;
}

namespace {

// The colour record's fields: the first value's bytes 1 to 3, a zero, the
// second value's low 16 bits, the kind, zeros.
struct SColorRecordFields {
  // The member order and the writes in fields() fix the byte layout: 3 colour bytes + 1 zero + 2 +
  // 1 + 5 zeros = 12 bytes.
  SColour24 colour;
  uint16_t second = 0;
  uint8_t kind = 0;
  // The same routine describes the layout in one place for the cursor. Every zero byte is written
  // explicitly, so the whole record is defined.
  static void fields(CByteCursor& c, SColorRecordFields& r) {
    SColour24::fields(c, r.colour);
    c.zeros(1).field(r.second).field(r.kind).zeros(5);
  }
};

}  // namespace

void makeColorRecord(SColorRecord& record, uint32_t first, uint32_t second, uint8_t kind) {
  // Shifting right by 8 drops the low byte, so bytes 1 to 3 of first go into the colour;
  // 0x11223344 becomes 0x00112233. The cast keeps only second's low 16 bits, so 0x00012345 becomes
  // 0x2345.
  const SColorRecordFields fields{SColour24::of(first >> 8), uint16_t(second), kind};
  (void)writeRecord(record.data(), record.size(), fields, SColorRecordFields::fields);  // 12 bytes hold them all
}

}  // namespace pg
