/*
 * Describes the program's open and save dialogs by kind, using two tables: a fixed list of filter
 * entries, and one row per dialog kind that names which entries it shows, its mode, preview flag
 * and extensions. Every public function looks up the kind's row first, and any kind outside 0..18
 * gives an empty or default answer. Filters are built as "description|patterns" strings.
 * parseFileFilter splits such a string back into entries, and extMatchesKind relies on that round
 * trip.
 */
#include "io/file_dialog_kinds.h"
#include "platform/string_table.h"

#include <array>
#include <cctype>

namespace pg {
namespace {

// Filter entries, each "description|patterns".
enum Entry : uint8_t {
  // The enumerators must stay in the same order as the rows of kEntries, because buildFileFilter
  // uses an enumerator directly as its index there.
  kNative, kLegacyDoc, kBmp, kJpeg, kPng, kAllPictures, kAllFiles, kEv4, kEv3, kEv22, kEv11, kAllEvents,
  kPenMethods, kPenShapes, kPalette, kAco, kPcs, kAllPalettes, kGradients, kTones, kEv4Save, kCursor,
};

// Each entry: the string id of its description (0 where the description is
// the plain text beside it), and its patterns.
struct SEntry {
  // A nonzero id means the description comes from resString, and the description text beside it is
  // not used.
  uint32_t descriptionId;
  std::string_view description;
  std::string_view patterns;
};

constexpr std::array<SEntry, 22> kEntries = {{
    {0, "Pigmora (*.kci)", "*.kci"},
    {0, "Pigmora1.1 (*.lgb)", "*.LGB"},
    {0, "BMP (*.bmp)", "*.BMP"},
    {0, "JPEG (*.jpg;*.jpeg;*.jpe;*.jif;*.jfif;*.jfi)", "*.JPG;*.JPEG;*.JPE;*.JIF;*.JFIF;*.JFI"},
    {0, "PNG (*.png)", "*.PNG"},
    {66570, "", "*.kci;*.lgb;*.bmp;*.jpg;*.jpeg;*.jpe;*.jif;*.jfif;*.jfi;*.png"},
    {66571, "", "*.*"},
    {66572, "", "*.ke4;*.kv4"},
    {66573, "", "*.ke3;*.kv3"},
    {66574, "", "*.kes"},
    {66575, "", "*.lge"},
    {66576, "", "*.lge;*.kes;*.ke3;*.kv3;*.ke4;*.kv4"},
    {66577, "", "*.pmt"},
    {66578, "", "*.psh"},
    {66579, "", "*.kpl"},
    {66580, "", "*.aco"},
    {66581, "", "*.pcs;*.txt"},
    {66582, "", "*.kpl;*.aco;*.pcs;*.txt"},
    {66583, "", "*.kgs"},
    {66584, "", "*.kts"},
    {66585, "", "*.ke4"},
    {66586, "", "*.CUR"},
}};

// Whether an open dialog offers to start what it opens paused.
enum class Paused : uint8_t { No, Offered };

struct SKindRow {
  FileDialogMode mode;
  bool preview;
  std::string_view defaultExt;
  std::vector<Entry> entries;
  // This list may be shorter than entries. Kind 0 shows seven entries but lists five extensions,
  // so choosing "all pictures" (index 6) falls back to the default ".kci".
  std::vector<std::string_view> extByIndex;  // save dialogs: the extension of each entry
  Paused paused = Paused::No;
};

const std::array<SKindRow, kDialogKinds>& kindTable() {
  using M = FileDialogMode;
  // The array index is the dialog kind. The table is built once, on the first call.
  static const std::array<SKindRow, kDialogKinds> table = {{
      {M::Open, true, ".kci", {kNative, kLegacyDoc, kBmp, kJpeg, kPng, kAllPictures, kAllFiles},
       {".kci", ".lgb", ".bmp", ".jpg", ".png"}},
      {M::Open, true, ".bmp", {kBmp, kJpeg, kPng}, {".bmp", ".jpg", ".png"}},
      // The recordings, and last the native file, whose recording Event >
      // Open replays too.
      {M::Open, true, ".ke4", {kEv4, kEv3, kEv22, kEv11, kAllEvents, kNative}, {}, Paused::Offered},
      {M::Open, false, ".pmt", {kPenMethods}, {}},
      {M::Open, false, ".psh", {kPenShapes}, {}},
      {M::Open, false, ".kpl", {kPalette, kAco, kPcs, kAllPalettes}, {}},
      {M::Open, false, ".kgs", {kGradients}, {}},
      {M::Open, false, ".kts", {kTones}, {}},
      {M::Save, true, ".kci", {kNative, kBmp, kJpeg, kPng}, {".kci", ".bmp", ".jpg", ".png"}},
      {M::Save, true, ".bmp", {kBmp, kJpeg, kPng}, {".bmp", ".jpg", ".png"}},
      {M::Save, true, ".ke4", {kEv4Save}, {}},
      {M::Save, false, ".pmt", {kPenMethods}, {}},
      {M::Save, false, ".psh", {kPenShapes}, {}},
      {M::Save, false, ".kpl", {kPalette, kAco, kPcs}, {".kpl", ".aco", ".pcs"}},
      {M::Save, false, ".kgs", {kGradients}, {}},
      {M::Save, false, ".kts", {kTones}, {}},
      {M::Open, false, ".kpl", {kPalette}, {}},
      {M::Save, true, ".bmp", {kBmp, kPng}, {".bmp", ".png"}},
      {M::Open, false, ".cur", {kCursor}, {}},
  }};
  return table;
}

// An out-of-range kind gives null, and every caller turns that into an empty or default result.
[[nodiscard]] const SKindRow* row(int32_t kind) {
  return kind >= 0 && kind < kDialogKinds ? &kindTable()[static_cast<size_t>(kind)] : nullptr;
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Empty parts are kept, so "a||b" gives "a", "", "b" and an empty string gives one empty part. The
// loop runs to i == size so that the last part is pushed.
std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (size_t i = 0; i <= s.size(); ++i)
    if (i == s.size() || s[i] == sep) {
      parts.push_back(s.substr(start, i - start));
      start = i + 1;
    }
  return parts;
}

}  // namespace

SFileDialogKind fileDialogKind(int32_t kind) {
  const SKindRow* r = row(kind);
  // An unknown kind gets the default: an open dialog with no preview and no paused box.
  return r ? SFileDialogKind{r->mode, r->preview, r->paused == Paused::Offered} : SFileDialogKind{};
}

// An entry as a filter shows it: "description|patterns". A description from
// the string tables loses any bar, which would split the filter.
static std::string shownEntry(const SEntry& entry) {
  std::string description = entry.descriptionId != 0 ? resString(entry.descriptionId) : std::string(entry.description);
  // Bars are removed only from the description. The patterns come from kEntries and are joined as
  // they are.
  std::erase(description, '|');
  return description + "|" + std::string(entry.patterns);
}

std::string buildFileFilter(int32_t kind) {
  const SKindRow* r = row(kind);
  std::string filter;
  if (r == nullptr) return filter;
  for (Entry e : r->entries) {
    // A bar goes between entries only, so the filter neither starts nor ends with one.
    if (!filter.empty()) filter += '|';
    filter += shownEntry(kEntries[e]);
  }
  return filter;
}

std::string defaultExtForKind(int32_t kind) {
  const SKindRow* r = row(kind);
  return r ? std::string(r->defaultExt) : std::string();
}

std::string extForFilterIndex(int32_t kind, int32_t index) {
  const SKindRow* r = row(kind);
  if (r == nullptr) return {};
  // The index counts from 1. Zero, a negative index, or one past extByIndex gets the default
  // extension.
  if (index >= 1 && static_cast<size_t>(index) <= r->extByIndex.size())
    return std::string(r->extByIndex[static_cast<size_t>(index - 1)]);
  return std::string(r->defaultExt);
}

bool extMatchesKind(std::string_view ext, int32_t kind) {
  const std::string e = lower(ext);
  if (e.empty()) return false;
  // Kind 18 (the cursor open dialog) also takes ".ani", which its filter does not list.
  if (kind == 18 && e == ".ani") return true;
  // The check builds the filter and then parses it back. Both sides are lowercased, so ".JPG"
  // becomes ".jpg" and matches "*.JPG" once that is lowercased to "*.jpg".
  for (const SFileFilterEntry& entry : parseFileFilter(buildFileFilter(kind)))
    for (const std::string& p : entry.patterns)
      if (lower(p) == "*" + e) return true;
  return false;
}

std::vector<SFileFilterEntry> parseFileFilter(std::string_view filter) {
  std::vector<SFileFilterEntry> entries;
  if (filter.empty()) return entries;
  const std::vector<std::string_view> parts = split(filter, '|');
  // Parts are taken in pairs. A trailing description with no patterns after it is dropped, and
  // empty patterns between semicolons are skipped.
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    SFileFilterEntry e;
    e.description = std::string(parts[i]);
    for (std::string_view p : split(parts[i + 1], ';'))
      if (!p.empty()) e.patterns.emplace_back(p);
    entries.push_back(std::move(e));
  }
  return entries;
}

std::string replaceExtension(std::string_view name, std::string_view ext) {
  const size_t slash = name.find_last_of('/');
  const size_t dot = name.find_last_of('.');
  // A dot counts as an extension only after the last slash. "dir.v/name" with ".png" becomes
  // "dir.v/name.png", not "dir.png".
  const bool hasExt = dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash);
  std::string out(hasExt ? name.substr(0, dot) : name);
  out += ext;
  return out;
}

std::string normaliseInitialDir(std::string_view folder) {
  std::string out(folder);
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

}  // namespace pg
