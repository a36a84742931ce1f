/*
 * Opens the font a log-font description asks for, through fontconfig and FreeType, turns its
 * glyphs into outlines, converts the description to and from its fixed byte record, and lists font
 * families by character set. CFontFace::open tries a list of candidate font files in order:
 * fontconfig's match for the face, then the configured default, then every installed outline font.
 * The first file that loads as a scalable face at a usable size wins, and its metrics are taken
 * from its own tables. glyphOutline then loads each glyph from that face, adds any bold or slant
 * the file lacks, and lays it on its side for a vertical ('@') face. Both libraries are set up
 * lazily and held in function-level statics.
 */
#include "platform/fonts.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cstring>
#include <set>
#include <tuple>
#include <utility>

#include "platform/text_codec.h"

namespace pg {

namespace {

// ---- process-wide libraries -------------------------------------------------------
// Both are set up on first use and kept for the life of the process; the one
// user-interface thread is the only caller.

FT_Library freeType() {
  // Runs once; a failed initialisation leaves nullptr for every later call, and open then refuses
  // every font.
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    return FT_Init_FreeType(&l) == 0 ? l : nullptr;
  }();
  return lib;
}

[[nodiscard]] bool fontConfigReady() {
  // The result of the first FcInit is cached, so a failure is never retried.
  static const bool ready = FcInit() == FcTrue;
  return ready;
}

}  // namespace

namespace {

// ---- character sets and languages -------------------------------------------------

struct SCharSetLang {
  uint8_t CharSet;
  const char* Lang;  // the fontconfig language a face must cover
};

// The character sets a face can be listed under, each with the language
// whose coverage stands for it.
constexpr SCharSetLang kCharSetLangs[] = {
    {kAnsiCharSet, "en"},        {kShiftJisCharSet, "ja"},    {kHangulCharSet, "ko"},
    {kJohabCharSet, "ko"},       {kGb2312CharSet, "zh-cn"},   {kChineseBig5CharSet, "zh-tw"},
    {kGreekCharSet, "el"},       {kTurkishCharSet, "tr"},     {kVietnameseCharSet, "vi"},
    {kHebrewCharSet, "he"},      {kArabicCharSet, "ar"},      {kBalticCharSet, "lt"},
    {kRussianCharSet, "ru"},     {kThaiCharSet, "th"},        {kEastEuropeCharSet, "pl"},
};

// A linear search; a character set not in the table gives nullptr, and matchFont then asks for no
// language.
[[nodiscard]] const char* langOfCharSet(uint8_t charSet) {
  for (const SCharSetLang& c : kCharSetLangs)
    if (c.CharSet == charSet) return c.Lang;
  return nullptr;
}

[[nodiscard]] bool langSetCovers(const FcLangSet* langs, const char* lang) {
  // A missing language set counts as not covering, and only an exact FcLangEqual counts, so the
  // same language with another territory does not.
  return langs != nullptr && FcLangSetHasLang(langs, reinterpret_cast<const FcChar8*>(lang)) == FcLangEqual;
}

// Strips only the one leading '@' that marks a vertical face, so that the family is looked up by
// its plain name.
std::string_view withoutAt(std::string_view face) {
  return !face.empty() && face.front() == '@' ? face.substr(1) : face;
}

// Folds ASCII only; the bytes of a multibyte UTF-8 name must match exactly.
char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

[[nodiscard]] bool sameFaceName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return asciiLower(x) == asciiLower(y); });
}

// ---- little-endian fields -----------------------------------------------------------

void putI32(uint8_t* p, int32_t v) {
  // Least significant byte first, two's complement: putI32(p, -2) writes FE FF FF FF.
  const uint32_t u = uint32_t(v);
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(u >> (8 * i));
}

int32_t getI32(const uint8_t* p) {
  uint32_t u = 0;
  for (int i = 0; i < 4; ++i) u |= uint32_t(p[i]) << (8 * i);
  return int32_t(u);
}

// round(a * b / c) for a, b >= 0, c > 0, half away from zero.
int64_t mulDivRound(int64_t a, int64_t b, int64_t c) { return (2 * a * b + c) / (2 * c); }

// ---- candidates ------------------------------------------------------------------------

struct SCandidate {
  std::string Path;
  int Index = 0;
  std::string Family;
};

using PatternPtr = std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)>;
using FontSetPtr = std::unique_ptr<FcFontSet, decltype(&FcFontSetDestroy)>;
using ObjectSetPtr = std::unique_ptr<FcObjectSet, decltype(&FcObjectSetDestroy)>;

// An absent value, or one that is not a string, gives an empty string; n selects the nth value of
// a multi-valued object.
std::string patternString(const FcPattern* p, const char* object, int n = 0) {
  FcChar8* s = nullptr;
  if (FcPatternGetString(p, object, n, &s) != FcResultMatch || s == nullptr) return {};
  return reinterpret_cast<const char*>(s);
}

int patternInt(const FcPattern* p, const char* object, int fallback) {
  int v = 0;
  return FcPatternGetInteger(p, object, 0, &v) == FcResultMatch ? v : fallback;
}

// A weight of 600 or more asks for bold: 700 does, 400 does not.
[[nodiscard]] bool wantsBold(const SLogFont& font) { return font.Weight >= 600; }

SCandidate candidateOf(const FcPattern* found) {
  SCandidate c;
  c.Path = patternString(found, FC_FILE);
  c.Index = patternInt(found, FC_INDEX, 0);
  c.Family = patternString(found, FC_FAMILY);
  return c;
}

// fontconfig's best match for a family (empty: the configured default) in
// the description's style and character set.
[[nodiscard]] bool matchFont(std::string_view family, const SLogFont& font, SCandidate& out) {
  PatternPtr pat(FcPatternCreate(), &FcPatternDestroy);
  if (!pat) return false;
  if (!family.empty()) {
    const std::string f(family);
    FcPatternAddString(pat.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(f.c_str()));
  }
  // Only two weights are ever asked of fontconfig; a weight in between is rounded to one of them
  // by the 600 threshold.
  FcPatternAddInteger(pat.get(), FC_WEIGHT, wantsBold(font) ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pat.get(), FC_SLANT, font.Italic != 0 ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pat.get(), FC_SCALABLE, FcTrue);
  FcPatternAddBool(pat.get(), FC_OUTLINE, FcTrue);
  if (const char* lang = langOfCharSet(font.CharSet))
    FcPatternAddString(pat.get(), FC_LANG, reinterpret_cast<const FcChar8*>(lang));
  // The configuration's substitutions run before the defaults are filled in, the order
  // fontconfig's matching expects.
  if (FcConfigSubstitute(nullptr, pat.get(), FcMatchPattern) != FcTrue) return false;
  FcDefaultSubstitute(pat.get());
  FcResult result = FcResultNoMatch;
  PatternPtr found(FcFontMatch(nullptr, pat.get(), &result), &FcPatternDestroy);
  if (!found || result != FcResultMatch) return false;
  out = candidateOf(found.get());
  // A match that names no file counts as no match.
  return !out.Path.empty();
}

// Every installed outline font, ordered by file, for the last resort.
std::vector<SCandidate> allOutlineFonts() {
  std::vector<SCandidate> list;
  PatternPtr pat(FcPatternCreate(), &FcPatternDestroy);
  ObjectSetPtr os(FcObjectSetBuild(FC_FILE, FC_INDEX, FC_FAMILY, nullptr), &FcObjectSetDestroy);
  if (!pat || !os) return list;
  FcPatternAddBool(pat.get(), FC_OUTLINE, FcTrue);
  FontSetPtr set(FcFontList(nullptr, pat.get(), os.get()), &FcFontSetDestroy);
  if (!set) return list;
  for (int i = 0; i < set->nfont; ++i) list.push_back(candidateOf(set->fonts[i]));
  // Sorted by path and index, so the last-resort order does not depend on the order FcFontList
  // happens to return.
  std::sort(list.begin(), list.end(),
            [](const SCandidate& a, const SCandidate& b) { return std::tie(a.Path, a.Index) < std::tie(b.Path, b.Index); });
  return list;
}

// ---- metrics ----------------------------------------------------------------------------

// The ascent and descent (design units) that decide a line's height: the
// OS/2 table's Windows values where the font has them, else the face's.
void designExtent(FT_Face face, int64_t& ascent, int64_t& descent, int64_t& gap) {
  // FreeType gives the descender as a negative number, so it is negated to a distance below the
  // baseline.
  ascent = face->ascender;
  descent = -int64_t(face->descender);
  gap = std::max<int64_t>(0, int64_t(face->height) - (ascent + descent));
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
  // FreeType marks an absent OS/2 table with version 0xFFFF; the Windows values are used only when
  // their sum is positive.
  if (os2 != nullptr && os2->version != 0xFFFF && int64_t(os2->usWinAscent) + os2->usWinDescent > 0) {
    ascent = os2->usWinAscent;
    descent = os2->usWinDescent;
    gap = 0;
    if (hhea != nullptr) {
      const int64_t hheaExtent = int64_t(hhea->Ascender) - hhea->Descender;
      // The gap is hhea's line gap less whatever the Windows extent already adds over hhea's. For
      // example, Windows 1000+300 against hhea 900+300 with a line gap of 200 gives 200 - (1300 -
      // 1200) = 100.
      gap = std::max<int64_t>(0, int64_t(hhea->Line_Gap) - ((ascent + descent) - hheaExtent));
    }
  }
  ascent = std::max<int64_t>(ascent, 0);
  descent = std::max<int64_t>(descent, 0);
}

// The em height in pixels a description asks of a face; 0 when it is no
// usable size.
int64_t emPixels(FT_Face face, const SLogFont& font) {
  int64_t em = 0;
  if (font.Height < 0) {
    // A negative height names the em size directly, so -16 asks for a 16-pixel em.
    em = -int64_t(font.Height);
  } else if (font.Height > 0) {
    int64_t ascent, descent, gap;
    designExtent(face, ascent, descent, gap);
    // A positive height names the whole cell. For example, height 20 with 2048 units per em and an
    // ascent plus descent of 2500 gives 20*2048/2500 = 16 (truncated).
    if (ascent + descent <= 0 || int64_t(font.Height) > kMaxGlyphPixelSize) return 0;
    // The largest em whose cell does not pass the height asked for.
    em = int64_t(font.Height) * face->units_per_EM / (ascent + descent);
  }
  // Any em outside 1..kMaxGlyphPixelSize, including one truncated to 0, is reported as unusable.
  return em >= 1 && em <= kMaxGlyphPixelSize ? em : 0;
}

STextMetrics metricsOf(FT_Face face, int64_t em) {
  int64_t ascent, descent, gap;
  designExtent(face, ascent, descent, gap);
  const int64_t upem = face->units_per_EM;
  STextMetrics m;
  // Rounded to the nearest pixel. For example, an ascent of 1900 units at em 16 and 2048 units per
  // em gives (60800+2048)/4096 = 15.
  m.Ascent = int32_t(mulDivRound(ascent, em, upem));
  m.Descent = int32_t(mulDivRound(descent, em, upem));
  m.Height = m.Ascent + m.Descent;
  m.EmHeight = int32_t(em);
  // The internal leading is what the cell holds beyond the em; it is negative when the cell is
  // smaller than the em.
  m.InternalLeading = m.Height - m.EmHeight;
  m.ExternalLeading = int32_t(mulDivRound(gap, em, upem));
  m.UnitsPerEm = int32_t(upem);
  return m;
}

// ---- outline decomposition ------------------------------------------------------------

struct SDecompose {
  SGlyphOutline* Out;
  // Each op is followed by its points in Points: one for MoveTo and LineTo, two for QuadTo, three
  // for CubicTo, in FreeType's 26.6 units.
  void add(EOutlineOp op, std::initializer_list<const FT_Vector*> pts) {
    Out->Ops.push_back(op);
    for (const FT_Vector* v : pts) Out->Points.push_back({int32_t(v->x), int32_t(v->y)});
  }
};

// Each callback answers 0 so that FT_Outline_Decompose goes on to the next segment.
int moveTo(const FT_Vector* to, void* user) {
  static_cast<SDecompose*>(user)->add(EOutlineOp::MoveTo, {to});
  return 0;
}
int lineTo(const FT_Vector* to, void* user) {
  static_cast<SDecompose*>(user)->add(EOutlineOp::LineTo, {to});
  return 0;
}
int quadTo(const FT_Vector* c, const FT_Vector* to, void* user) {
  static_cast<SDecompose*>(user)->add(EOutlineOp::QuadTo, {c, to});
  return 0;
}
int cubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
  static_cast<SDecompose*>(user)->add(EOutlineOp::CubicTo, {c1, c2, to});
  return 0;
}

// 26.6 to whole pixels, rounded.
int32_t roundPixels(int64_t v) { return int32_t((v + 32) >> 6); }

}  // namespace

// ---- character sets ------------------------------------------------------------------

bool charSetHasVerticalFaces(uint8_t charSet) {
  // These are exactly the character sets under which enumFontFamilies also lists an '@' vertical
  // name.
  return charSet == kShiftJisCharSet || charSet == kHangulCharSet || charSet == kJohabCharSet ||
         charSet == kGb2312CharSet || charSet == kChineseBig5CharSet;
}

bool isUprightInVertical(char32_t c) {
  // The ranges are inclusive; a character inside one is stood upright in a vertical column by
  // glyphOutline, while any other character keeps its horizontal outline.
  static constexpr std::pair<char32_t, char32_t> kWide[] = {
      {0x1100, 0x115F},   {0x2E80, 0x303E},   {0x3041, 0x33FF}, {0x3400, 0x4DBF}, {0x4E00, 0x9FFF},
      {0xA000, 0xA4CF},   {0xAC00, 0xD7A3},   {0xF900, 0xFAFF}, {0xFE30, 0xFE4F}, {0xFF00, 0xFF60},
      {0xFFE0, 0xFFE6},   {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD},
  };
  for (const auto& [lo, hi] : kWide)
    if (c >= lo && c <= hi) return true;
  return false;
}

// ---- the description ------------------------------------------------------------------

void packLogFont(const SLogFont& font, uint8_t* out) {
  // Zero-filled first, so the unused name bytes are zero and a name shorter than the field ends in
  // a zero.
  std::memset(out, 0, kLogFontBytes);
  // The layout: five 32-bit fields at offsets 0 to 19, eight single bytes at 20 to 27, and the
  // face name from 28.
  putI32(out + 0, font.Height);
  putI32(out + 4, font.Width);
  putI32(out + 8, font.Escapement);
  putI32(out + 12, font.Orientation);
  putI32(out + 16, font.Weight);
  const uint8_t bytes[8] = {font.Italic,   font.Underline,     font.StrikeOut, font.CharSet,
                            font.OutPrecision, font.ClipPrecision, font.Quality,   font.PitchAndFamily};
  std::memcpy(out + 20, bytes, 8);
  const std::string name = utf8ToCp932(font.FaceName);
  // The name is converted to CP932, cut at its first NUL and limited to 31 bytes, so a zero always
  // follows it within the 32 bytes unpackLogFont reads.
  const std::string_view kept = cp932Prefix(std::string_view(name).substr(0, name.find('\0')), 31);
  std::memcpy(out + 28, kept.data(), kept.size());
}

bool unpackLogFont(const uint8_t* bytes, size_t size, SLogFont& out) {
  // Null or short input is refused, and out is left untouched.
  if (bytes == nullptr || size < kLogFontBytes) return false;
  SLogFont f;
  f.Height = getI32(bytes + 0);
  f.Width = getI32(bytes + 4);
  f.Escapement = getI32(bytes + 8);
  f.Orientation = getI32(bytes + 12);
  f.Weight = getI32(bytes + 16);
  f.Italic = bytes[20];
  f.Underline = bytes[21];
  f.StrikeOut = bytes[22];
  f.CharSet = bytes[23];
  f.OutPrecision = bytes[24];
  f.ClipPrecision = bytes[25];
  f.Quality = bytes[26];
  f.PitchAndFamily = bytes[27];
  const char* name = reinterpret_cast<const char*>(bytes + 28);
  // strnlen is bounded at 32, so a name field that has no terminator is still read.
  f.FaceName = cp932ToUtf8(std::string_view(name, strnlen(name, 32)));
  out = std::move(f);
  return true;
}

SLogFont logFontOf(const SFontSpec& spec) {
  SLogFont f;
  // Size times PixelsPerInch over 72, rounded half away from zero: Size 9 at 96 ppi gives
  // (864+36)/72 = 12.
  const int64_t prod = int64_t(spec.Size) * spec.PixelsPerInch;
  const int64_t px = prod >= 0 ? (prod + 36) / 72 : -((-prod + 36) / 72);
  // Negated so that the height names the em (as emPixels reads a negative height), and clamped to
  // the int32 range.
  f.Height = int32_t(std::clamp<int64_t>(-px, INT32_MIN, INT32_MAX));
  f.Weight = spec.Bold ? kWeightBold : kWeightNormal;
  f.Italic = spec.Italic ? 1 : 0;
  f.Underline = spec.Underline ? 1 : 0;
  f.StrikeOut = spec.StrikeOut ? 1 : 0;
  f.CharSet = spec.CharSet;
  f.FaceName = spec.FaceName;
  return f;
}

// ---- opened fonts ---------------------------------------------------------------------

struct CFontFace::SImpl {
  // Owned: released by the destructor with FT_Done_Face.
  FT_Face Face = nullptr;
  bool Embolden = false;
  bool Oblique = false;
  bool SymbolMap = false;  // the font maps its characters at U+F000 + code
  ~SImpl() {
    if (Face != nullptr) FT_Done_Face(Face);
  }
};

CFontFace::CFontFace(std::unique_ptr<SImpl> impl) : impl_(std::move(impl)) {}
CFontFace::~CFontFace() = default;

std::unique_ptr<CFontFace> CFontFace::open(const SLogFont& font) {
  // No size, or one beyond the limit, is refused for every font alike.
  if (font.Height == 0 || font.Height < -kMaxGlyphPixelSize || font.Height > kMaxGlyphPixelSize) return nullptr;
  FT_Library lib = freeType();
  if (lib == nullptr || !fontConfigReady()) return nullptr;
  const std::string_view family = withoutAt(font.FaceName);

  // Candidates in order: the match for the face, the configured default for
  // the style and character set, then every outline font.
  std::vector<SCandidate> candidates;
  SCandidate c;
  // The same c is reused; the second match overwrites it only after the first one was copied into
  // the list.
  if (matchFont(family, font, c)) candidates.push_back(c);
  if (matchFont({}, font, c)) candidates.push_back(c);
  bool listed = false;

  // When the candidates run out for the first time, every outline font is appended once; when they
  // run out again, the open fails.
  for (size_t i = 0;; ++i) {
    if (i == candidates.size()) {
      if (listed) return nullptr;
      listed = true;
      std::vector<SCandidate> all = allOutlineFonts();
      candidates.insert(candidates.end(), all.begin(), all.end());
      if (i == candidates.size()) return nullptr;
    }
    const SCandidate& cand = candidates[i];
    auto impl = std::make_unique<SImpl>();
    if (FT_New_Face(lib, cand.Path.c_str(), cand.Index, &impl->Face) != 0) {
      // Reset so that the destructor of this discarded impl does not free a face that never
      // opened.
      impl->Face = nullptr;
      continue;
    }
    FT_Face face = impl->Face;
    // Each continue drops impl, and with it the face just opened.
    if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0) continue;
    // Unicode is preferred; a font with only a Microsoft symbol map uses that map and retries
    // codes at U+F000 + code. Without either map, FreeType's default map stays.
    if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0) {
      if (FT_Select_Charmap(face, FT_ENCODING_MS_SYMBOL) == 0) impl->SymbolMap = true;
    }
    const int64_t em = emPixels(face, font);
    if (em == 0 || FT_Set_Pixel_Sizes(face, 0, FT_UInt(em)) != 0) continue;
    // The face file tells whether it is bold or upright: fontconfig answers
    // a bold or an italic asked of a face without one with that face,
    // described as bold or oblique, and leaves the emboldening and the slant
    // to whoever draws it.
    impl->Embolden = wantsBold(font) && (face->style_flags & FT_STYLE_FLAG_BOLD) == 0;
    impl->Oblique = font.Italic != 0 && (face->style_flags & FT_STYLE_FLAG_ITALIC) == 0;
    std::unique_ptr<CFontFace> result(new CFontFace(std::move(impl)));
    // Falls back to the face file's own family name when fontconfig gave none.
    result->family_ = cand.Family.empty() ? std::string(face->family_name ? face->family_name : "") : cand.Family;
    result->path_ = cand.Path;
    result->vertical_ = !font.FaceName.empty() && font.FaceName.front() == '@';
    result->metrics_ = metricsOf(face, em);
    return result;
  }
}

namespace {

FT_UInt glyphIndex(FT_Face face, bool symbolMap, char32_t code) {
  FT_UInt index = FT_Get_Char_Index(face, FT_ULong(code));
  // For example, 'A' (0x41) missing from a symbol font is looked up again at 0xF041.
  if (index == 0 && symbolMap && code < 0x100) index = FT_Get_Char_Index(face, FT_ULong(0xF000 | code));
  return index;
}

}  // namespace

bool CFontFace::hasGlyph(char32_t code) const { return glyphIndex(impl_->Face, impl_->SymbolMap, code) != 0; }

bool CFontFace::glyphOutline(char32_t code, SGlyphOutline& out) const {
  out = SGlyphOutline{};
  FT_Face face = impl_->Face;
  const FT_UInt index = glyphIndex(face, impl_->SymbolMap, code);
  // Index 0 is the font's missing-glyph shape, so an unmapped character still yields an outline.
  // The outline is unhinted, with coordinates in 26.6 at the size set in open.
  if (FT_Load_Glyph(face, index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) return false;
  FT_GlyphSlot slot = face->glyph;
  if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return false;
  // Oblique is applied before emboldening; each one fills in only what the face file lacks, as
  // decided in open.
  if (impl_->Oblique) FT_GlyphSlot_Oblique(slot);
  if (impl_->Embolden) FT_GlyphSlot_Embolden(slot);

  FT_Outline_Funcs funcs{};
  funcs.move_to = moveTo;
  funcs.line_to = lineTo;
  funcs.conic_to = quadTo;
  funcs.cubic_to = cubicTo;
  SDecompose d{&out};
  // A glyph with no contours, such as a space, skips decomposition and keeps just its advance.
  if (slot->outline.n_contours > 0 && FT_Outline_Decompose(&slot->outline, &funcs, &d) != 0) {
    out = SGlyphOutline{};
    return false;
  }

  const FT_Glyph_Metrics& gm = slot->metrics;
  if (vertical_ && isUprightInVertical(code)) {
    // Laid on the side for the column: a quarter turn to the left, so that
    // the renderer's quarter turn to the right stands it upright, centred on
    // the column's centre line and hanging from the pen.
    const int64_t centre = int64_t(metrics_.Ascent - metrics_.Descent) * 32;
    const int64_t dx = int64_t(gm.vertBearingY) + gm.horiBearingY;
    const int64_t dy = centre + gm.vertBearingX - gm.horiBearingX;
    for (SOutlinePoint& p : out.Points) {
      const int64_t x = p.X, y = p.Y;
      // (x, y) becomes (dx - y, dy + x): a quarter turn to the left followed by a shift by dx and
      // dy.
      p.X = int32_t(dx - y);
      p.Y = int32_t(dy + x);
    }
    // The glyph advances down the column, so the vertical advance is the one given.
    out.AdvanceX = roundPixels(gm.vertAdvance);
  } else {
    out.AdvanceX = roundPixels(gm.horiAdvance);
  }
  out.AdvanceY = 0;
  return true;
}

// ---- listing ----------------------------------------------------------------------------

std::vector<SFontFamily> enumFontFamilies(uint8_t charSet, std::string_view faceName) {
  std::vector<SFontFamily> list;
  if (!fontConfigReady()) return list;
  PatternPtr pat(FcPatternCreate(), &FcPatternDestroy);
  ObjectSetPtr os(FcObjectSetBuild(FC_FAMILY, FC_FAMILYLANG, FC_LANG, nullptr), &FcObjectSetDestroy);
  if (!pat || !os) return list;
  FcPatternAddBool(pat.get(), FC_OUTLINE, FcTrue);
  FcPatternAddBool(pat.get(), FC_SCALABLE, FcTrue);
  FontSetPtr set(FcFontList(nullptr, pat.get(), os.get()), &FcFontSetDestroy);
  if (!set) return list;

  // The set removes duplicate name and character-set pairs, since a family spans many files, and
  // orders the result by name then character set.
  std::set<std::pair<std::string, uint8_t>> pairs;
  for (int i = 0; i < set->nfont; ++i) {
    const FcPattern* font = set->fonts[i];
    // The Japanese name where the font has one, else its first.
    std::string name = patternString(font, FC_FAMILY);
    // The nth FC_FAMILYLANG value describes the nth FC_FAMILY value; the first empty language ends
    // the search.
    for (int n = 0;; ++n) {
      const std::string lang = patternString(font, FC_FAMILYLANG, n);
      if (lang.empty()) break;
      if (lang == "ja") {
        std::string localized = patternString(font, FC_FAMILY, n);
        if (!localized.empty()) name = std::move(localized);
        break;
      }
    }
    if (name.empty()) continue;
    FcLangSet* langs = nullptr;
    if (FcPatternGetLangSet(font, FC_LANG, 0, &langs) != FcResultMatch) langs = nullptr;
    bool any = false;
    for (const SCharSetLang& c : kCharSetLangs) {
      if (!langSetCovers(langs, c.Lang)) continue;
      any = true;
      pairs.emplace(name, c.CharSet);
      if (charSetHasVerticalFaces(c.CharSet)) pairs.emplace("@" + name, c.CharSet);
    }
    // A font that covers none of the listed languages is listed under the symbol character set.
    if (!any) pairs.emplace(name, kSymbolCharSet);
  }

  for (const auto& [name, cs] : pairs) {
    // kDefaultCharSet asks for every character set.
    if (charSet != kDefaultCharSet && cs != charSet) continue;
    // Compared with the ASCII case folded, the '@' included, so "@name" matches only the vertical
    // entry.
    if (!faceName.empty() && !sameFaceName(name, faceName)) continue;
    list.push_back({name, cs});
  }
  return list;
}

}  // namespace pg
