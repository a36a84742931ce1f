/*
 * Turns the shared filter parameter records into their wire bytes and back, and sets their
 * starting values. Each record has one field list that drives a CByteCursor, so the same list both
 * reads and writes and the two can never disagree on layout. The init functions set defaults.
 * fltRecordFromBytes and fltRecordBytes convert between a flat vector (32 parameter bytes, then
 * the extra block) and SFltRecord, whose Extra then points into that vector.
 */
#include "filters/filter_params.h"

#include <cmath>
#include <cstring>

#include "core/byte_cursor.h"

namespace pg {

namespace {

// Each record is written into, or read from, a buffer of its own size: what
// its field list takes.
void fltRecordFields(CByteCursor& c, SFltRecord& r) {
  c.field(r.Total).field(r.Count).field(r.Size).bytes(r.Unset.data(), r.Unset.size());
  c.bytes(r.Params.data(), r.Params.size()).zeros(4);  // where the extra data's address was
}

// 25 weights of 4 bytes, then divisor and offset: 100 + 8 = 108, kSize.
void custom5x5Fields(CByteCursor& c, SCustom5x5Block& b) {
  for (int32_t& w : b.Weights) c.field(w);
  c.field(b.Divisor).field(b.Offset);
}

// Ten 4-byte fields fill the 40 compared bytes, and the 16 reserved bytes follow to make 56.
void light4Fields(CByteCursor& c, SLight4& l) {
  c.field(l.Kind).field(l.Intensity).field(l.Colour).field(l.Range).field(l.X).field(l.Y).field(l.Height);
  c.field(l.Direction).field(l.Pitch).field(l.Spread).bytes(l.Reserved.data(), l.Reserved.size());
}

}  // namespace

// Three u16 (6), the 8 unset bytes, the 32 parameter bytes and 4 zero bytes make 6 + 8 + 32 + 4 =
// 50, kWireSize.
void SFltRecord::write(uint8_t* out) const { (void)writeRecord(out, SFltRecord::kWireSize, *this, fltRecordFields); }

bool initFltRecord(SFltRecord& r, uint16_t count, uint16_t size) {
  // The product is taken in 32 bits so that overflow can be seen. Count 2 and size 40000 give
  // 80000, so Total keeps 80000 - 65536 = 14464 and the call answers false.
  const uint32_t total = uint32_t{count} * size;
  r.Count = count;
  r.Size = size;
  r.Total = static_cast<uint16_t>(total);
  r.Params.fill(0);
  r.Extra = nullptr;
  // Every field has been stored by this point, even on false.
  return total <= 0xFFFFu;
}

SCustom5x5Block SCustom5x5Block::read(const uint8_t* p) {
  return recordFromBytes<SCustom5x5Block>(p, SCustom5x5Block::kSize, custom5x5Fields);
}

void SCustom5x5Block::write(uint8_t* out) const { (void)writeRecord(out, SCustom5x5Block::kSize, *this, custom5x5Fields); }

void initCustom5x5Block(SCustom5x5Block& b) { b = SCustom5x5Block{}; }

SLight4 SLight4::read(const uint8_t* p) {
  return recordFromBytes<SLight4>(p, SLight4::kSize, light4Fields);
}

void SLight4::write(uint8_t* out) const { (void)writeRecord(out, SLight4::kSize, *this, light4Fields); }

void initLightingBlock(SLight4& b) { b = SLight4{}; }

namespace {

// Equal, or not comparable at all (a NaN on either side).
[[nodiscard]] bool sameOrUnordered(float a, float b) { return a == b || std::isunordered(a, b); }

}  // namespace

// Reserved is not compared, so two lights that differ only there count as the same.
bool sameLightingParams(const SLight4& a, const SLight4& b) {
  return a.Kind == b.Kind && a.Intensity == b.Intensity && a.Colour == b.Colour && a.Range == b.Range &&
         sameOrUnordered(a.X, b.X) && sameOrUnordered(a.Y, b.Y) && a.Height == b.Height &&
         sameOrUnordered(a.Direction, b.Direction) && sameOrUnordered(a.Pitch, b.Pitch) && a.Spread == b.Spread;
}

namespace {

// The 14 bytes: the word the packet carries in the stops' place, the repeat,
// then the two switches.
void gradientMapFields(CByteCursor& c, SFltGradientMap& r, uint32_t& gradientWord) {
  // gradientWord is a reference: a read fills it from the first 4 bytes, and a write takes it from
  // the caller.
  c.field(gradientWord).field(r.Repeat.OwnSettings).field(r.Repeat.Shape).field(r.Repeat.Mirror);
  c.field(r.Repeat.Wrap).field(r.Repeat.Count).field(r.Reverse).field(r.KeepAlpha);
}

}  // namespace

SFltGradientMap SFltGradientMap::read(const uint8_t* p) {
  uint32_t gradientWord = 0;
  SFltGradientMap r = recordFromBytes<SFltGradientMap>(
      p, kSize, [&](CByteCursor& c, SFltGradientMap& x) { gradientMapFields(c, x, gradientWord); });
  // The stops never travel in these bytes, so a pointer can't come back from a read.
  r.Gradient = nullptr;
  return r;
}

void SFltGradientMap::write(uint8_t* out, uint32_t gradientWord) const {
  (void)writeRecord(out, kSize, *this, [&](CByteCursor& c, SFltGradientMap& x) {
    gradientMapFields(c, x, gradientWord);
  });  // the span is the record's own size: the fields always fit
}

void SGradientMapParams::fields(CByteCursor& c, SGradientMapParams& r) {
  // 4 + 1 + 1 = 6 bytes, kSize. The other 26 parameter bytes are neither read nor written.
  c.field(r.stopsWord).field(r.reverse).field(r.keepAlpha);
}

SGradientMapParams SGradientMapParams::read(const std::array<uint8_t, 32>& params) {
  return recordFromBytes<SGradientMapParams>(params.data(), kSize, fields);
}

void SGradientMapParams::write(std::array<uint8_t, 32>& params) const {
  (void)writeRecord(params.data(), kSize, *this, fields);  // the parameter bytes hold the fields
}

void initGradientMapRecord(SFltGradientMap& r) {
  r.Gradient = nullptr;
  r.Repeat.init();
  r.Reverse = 0;
  r.KeepAlpha = 1;
}

void initFltTexture(SFltTexture& t) {
  t.DocValue = 0;
  t.Image = nullptr;
  t.FileName.clear();
}

namespace {

// The floor's 63 bytes; the u16 nominal sizes sit at odd offsets, which the
// cursor handles like any other field.
void fltFloorFields(CByteCursor& c, SFltFloor& f) {
  // Ten 4-byte fields take bytes 0 to 39 and the seven flag bytes take 40 to 46. The four u16
  // sizes start at odd offset 47 and end at 55, and the 8 reserved bytes bring the total to 63.
  c.field(f.XPosition).field(f.EyeDistance).field(f.ZPosition).field(f.Heading).field(f.Pitch).field(f.Unused20);
  c.field(f.ProjectionDistance).field(f.CeilingHeight).field(f.FogOpacity).field(f.FogColour);
  c.field(f.KeepLayer).field(f.FogKind).field(f.PlanesShown).field(f.TextureFromFile).field(f.FogToInfinity);
  c.field(f.Sampler).field(f.FogDistance);
  c.field(f.CeilingTexWidth).field(f.CeilingTexHeight).field(f.FloorTexWidth).field(f.FloorTexHeight);
  c.bytes(f.Reserved.data(), f.Reserved.size());
}

}  // namespace

SFltFloor SFltFloor::read(const uint8_t* p) {
  return recordFromBytes<SFltFloor>(p, SFltFloor::kSize, fltFloorFields);
}

void SFltFloor::write(uint8_t* out) const { (void)writeRecord(out, SFltFloor::kSize, *this, fltFloorFields); }

void initFltFloor(SFltFloor& f) {
  f = SFltFloor{};
  // Set after the all-zero reset, so these two are the only non-zero defaults.
  f.FogToInfinity = 1;
  f.FogDistance = 30;
}

void initFltFloorW(SFltFloorW& f) {
  initFltFloor(f.Floor);
  for (SFltTexture& t : f.Textures) initFltTexture(t);
}

// Both bytes must carry the bit. PlanesShown 3 with TextureFromFile 2 makes texture 1 false and
// texture 2 true.
bool floorHasTexture1(const SFltFloor& f) { return (f.PlanesShown & f.TextureFromFile & 1u) != 0; }
bool floorHasTexture2(const SFltFloor& f) { return (f.PlanesShown & f.TextureFromFile & 2u) != 0; }

void clearBytes20(void* record) { std::memset(record, 0, 20); }

bool fltRecordFromBytes(const std::vector<uint8_t>& bytes, SFltRecord& out) {
  constexpr size_t kParams = sizeof(SFltRecord::Params);
  // At least one extra byte is needed. 32 bytes answer false, while 140 bytes give an extra block
  // of 108.
  if (bytes.size() <= kParams || bytes.size() - kParams > 0xFFFF) return false;
  // initFltRecord zeroes Params, so the copy into Params has to come after it.
  if (!initFltRecord(out, 1, uint16_t(bytes.size() - kParams))) return false;
  std::copy(bytes.begin(), bytes.begin() + kParams, out.Params.begin());
  // Extra borrows the vector's storage. It is valid only while the vector lives unchanged in size.
  out.Extra = bytes.data() + kParams;
  return true;
}

std::vector<uint8_t> fltRecordBytes(const SFltRecord& r) {
  std::vector<uint8_t> bytes(r.Params.begin(), r.Params.end());
  // With a null Extra the result is the 32 parameter bytes alone.
  if (r.Extra != nullptr) bytes.insert(bytes.end(), r.Extra, r.Extra + r.Total);
  return bytes;
}

}  // namespace pg
