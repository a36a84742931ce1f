/*
 * Keeps the swatch list's colours and grid settings and moves them to and from palette files.
 * insertItem, addColor and deleteItem set the modified flag. clear and addDefaultColors send a
 * change notification. appendQuiet does neither, so the loader can fill the list in bulk.
 * loadSwatchFile reads a file, clears the list unless appending, takes the file's cell size and
 * grid, appends colours up to the palette limit and records the path. saveSwatchFile copies the
 * colours out and hands them to the writer chosen by the extension.
 */
#include "io/swatch_list.h"

#include <algorithm>
#include <new>

#include "core/chunk_head.h"
#include "platform/message_service.h"
#include "platform/string_table.h"

namespace pg {

int32_t TSwatchMngr::insertItem(int32_t index, const TSwatchItem& item) {
  if (full()) return -1;
  std::unique_ptr<TSwatchItem> copy;
  try {
    copy = std::make_unique<TSwatchItem>(item);
    // Any index outside 0..count lands at the end: with 5 items, -1 and 9 both become 5, and that
    // adjusted index is what the caller gets back.
    if (index < 0 || index > count()) index = count();
    Items.insert(Items.begin() + index, std::move(copy));
  } catch (const std::bad_alloc&) {
    return -1;
  }
  // Reached only once the item is in the list, so a refused or failed insert leaves the flag as it
  // was.
  setModified(true);
  return index;
}

int32_t TSwatchMngr::addColor(int32_t index, uint32_t colour) {
  return insertItem(index, TSwatchItem{colour, std::string(kUndefinedSwatchName)});
}

bool TSwatchMngr::deleteItem(int32_t index) {
  if (!isValidIndex(index)) return false;
  Items.erase(Items.begin() + index);
  setModified(true);
  return true;
}

void TSwatchMngr::clear() {
  Items.clear();
  // Notifies but leaves the modified flag alone; loadSwatchFile sets the flag itself after
  // refilling.
  notifyChange();
}

bool TSwatchMngr::appendQuiet(uint32_t colour) {
  if (full()) return false;
  try {
    Items.push_back(std::make_unique<TSwatchItem>(TSwatchItem{colour, std::string(kUndefinedSwatchName)}));
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

void TSwatchMngr::addDefaultColors() {
  // Each channel reaches 255 at its top level: r = 7 gives 224 + 28 + 3 = 255 and b = 3 gives 255,
  // and 4 x 8 x 8 levels make 256 colours.
  for (uint32_t b = 0; b < 4; ++b)
    for (uint32_t g = 0; g < 8; ++g)
      for (uint32_t r = 0; r < 8; ++r)
        if (!appendQuiet(
                paletteColor(uint8_t(r * 32 + r * 4 + r / 2), uint8_t(g * 32 + g * 4 + g / 2), uint8_t(b * 85))))
          break;
  // One notification for the whole batch, since appendQuiet sends none.
  notifyChange();
}

void TSwatchMngr::setCellSize(uint32_t width, uint32_t height) {
  // Out-of-range sizes are pulled in, not refused: a width of 0 becomes 8 and 100 becomes 64.
  CellWidth = std::clamp(width, kMinCell, kMaxCell);
  CellHeight = std::clamp(height, kMinCell, kMaxCell);
}

void TSwatchMngr::setGrid(uint32_t columns, uint32_t rows) {
  Columns = std::clamp(columns, kMinGrid, kMaxGrid);
  Rows = std::clamp(rows, kMinGrid, kMaxGrid);
}

bool TSwatchMngr::loadFromFile(const std::string& path, bool append) {
  const FileResult code = loadSwatchFile(path, *this, append);
  if (code != kRcOk) showPresetLoadFailed(kResSwatchWord, code);
  return code == kRcOk;
}

bool TSwatchMngr::saveToFile(const std::string& path) { return presetSaved(saveSwatchFile(path, *this), path); }

bool TSwatchMngr::loadDefault(bool useDefaults, IPresetPrefs& prefs) {
  // The three lambdas load a candidate file without appending, fill the default colours, and clear
  // the list's file name; they capture this list by reference.
  return loadDefaultPresetFile(
      prefs, PresetSet::Palette, useDefaults, [&](const std::string& path) { return loadFromFile(path, false); },
      [&] { addDefaultColors(); }, [&] { setFileName(std::string()); });
}

FileResult loadSwatchFile(const std::string& path, TSwatchMngr& list, bool append) {
  if (!presetFileExists(path)) return kRcFileMissing;
  const PaletteKind kind = paletteKindFromExt(path);
  if (kind == PaletteKind::Unknown) {
    showWarning(resString(kResPaletteUnknownKind));
    return kRcPictureKind;
  }
  return guardedCode([&]() -> FileResult {
    SPaletteData data;
    if (readPaletteFile(path, kind, data) <= 0) return kRcNothing;
    // Cleared only after at least one colour was read, so a file with nothing in it leaves the
    // list unchanged.
    if (!append) list.clear();
    // A ".kpl" names its whole grid; text only what it sets to more than 0.
    const auto pick = [](uint32_t fromFile, uint32_t current) { return fromFile > 0 ? fromFile : current; };
    if (kind == PaletteKind::Kpl) {
      list.setCellSize(data.cellWidth, data.cellHeight);
      list.setGrid(data.columns, data.rows);
    } else {
      list.setCellSize(pick(data.cellWidth, list.cellWidth()), pick(data.cellHeight, list.cellHeight()));
      list.setGrid(pick(data.columns, list.columns()), pick(data.rows, list.rows()));
    }
    // Appended colours fill the list up to what a palette file can hold;
    // the rest are told as not read.
    const size_t room = size_t(std::max<int64_t>(kMaxPaletteColours - list.count(), 0));
    if (data.colours.size() > room) {
      showPresetMissing(int64_t(data.colours.size() - room), kResPaletteWord);
      data.colours.resize(room);
    }
    FileResult code = kRcOk;
    // A refused colour stops the loop but keeps the colours already appended; the path is still
    // recorded below.
    for (uint32_t c : data.colours) {
      if (!list.appendQuiet(c)) {
        code = kRcItemRefused;
        break;
      }
    }
    list.setFileName(path);
    // A replaced list matches the file, so it is unmodified; an appended one matches no file and
    // stays modified.
    list.setModified(append);
    return code;
  });
}

namespace {

FileResult saveSwatchFileNow(const std::string& path, TSwatchMngr& list) {
  const PaletteKind kind = paletteKindFromExt(path);
  if (kind == PaletteKind::Unknown) return kRcPictureKind;
  if (list.count() == 0) return kRcNothing;
  std::vector<uint32_t> colours;
  try {
    colours.reserve(size_t(list.count()));
  } catch (const std::bad_alloc&) {
    return kRcOutOfMemory;
  }
  // getItem cannot answer nullptr here because i stays below count().
  for (int32_t i = 0; i < list.count(); ++i) colours.push_back(list.getItem(i)->Color);
  const SPaletteGrid grid{list.cellWidth(), list.cellHeight(), list.columns(), list.rows()};
  const FileResult code = writePresetFile(path, [&](CStream& out) -> FileResult {
    bool ok = false;
    switch (kind) {
      case PaletteKind::Kpl:
        ok = writeKplPalette(out, colours, grid);
        break;
      case PaletteKind::Aco:
        ok = writeAcoPalette(out, colours);
        break;
      case PaletteKind::Pcs:
        ok = writeTextPalette(out, colours, grid, "\r");
        break;
      case PaletteKind::Txt:
        ok = writeTextPalette(out, colours, grid, "\r\n");
        break;
      case PaletteKind::Unknown:
        break;
    }
    return ok ? kRcOk : kRcPaletteWrite;
  });
  // Any other failing code becomes kRcPaletteWrite, and the file name and modified flag change
  // only on success.
  if (code != kRcOk) return code == kRcOutOfMemory ? code : kRcPaletteWrite;  // memory is the cause to name
  list.setFileName(path);
  list.setModified(false);
  return kRcOk;
}

}  // namespace

FileResult saveSwatchFile(const std::string& path, TSwatchMngr& list) {
  // The save's own boundary: memory that runs out where it is taken as an
  // exception fails the save with its code (the file then stays as it was).
  try {
    return saveSwatchFileNow(path, list);
  } catch (const std::bad_alloc&) {
    return kRcOutOfMemory;
  }
}

}  // namespace pg
