#pragma once
// A few strokes recorded on a document and saved as an event file and as a
// native file with its recording, with the BMP of the strokes painted
// directly: what a batch replay of either must give again.
#include <bit>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "core/bmp_file.h"
#include "core/little_endian.h"
#include "document/doc_compose.h"
#include "filters/blur_filters.h"
#include "filters/filter_table.h"
#include "io/native_file_writer.h"
#include "io/native_header.h"
#include "io/thumbnail_document.h"
#include "record/event_file.h"
#include "replay/replay_fixture.h"
#include "test_support/temp_folder.h"

namespace pg::test {

namespace fs = std::filesystem;

inline std::string slurp(const fs::path& name) {
  std::ifstream in(name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A folder for the sources and its "out" folder for what a batch run writes.
struct BatchFolder {
  BatchFolder() { fs::create_directory(dir.path() / "out"); }
  std::string out(const std::string& name) const { return (dir.path() / "out" / name).string(); }
  // The render mode into the "out" folder.
  StartupState render() const {
    StartupState s;
    s.batchMode = true;
    s.batchOutputFolder = (dir.path() / "out").string();
    return s;
  }

  pg::testing::TempFolder dir;
};

// A few strokes recorded on a document, saved as an event file and as a
// native file with its recording; and the BMP of the strokes painted directly.
struct Recorded : BatchFolder {
  Recorded() {
    for (int i = 0; i < 3; ++i) f.paint(ReplayFixture::line(4.0f + 10 * i, 5, 50, 40 - 9 * i, 16));
    TPaper& doc = *f.x.doc;
    CDocCompose(doc).composeRect(SRectXYWH{0, 0, doc.composite().Width, doc.composite().Height}, false);
    // The strokes left marks: the picture is not one colour.
    bool marked = false;
    for (int32_t y = 0; y < doc.composite().Height && !marked; ++y)
      for (int32_t x = 0; x < doc.composite().Width && !marked; ++x)
        marked = doc.composite().getPixel(x, y) != doc.composite().getPixel(0, 0);
    EXPECT_TRUE(marked);
    EXPECT_TRUE(saveBmp24(doc.composite(), dir.file("expected.bmp"), doc.resolution()));
    EXPECT_TRUE(writeNativeFile(dir.file("work.kci"), doc, kNativeLayers | kNativeEvents));
    CPaperEventDocument events(doc);
    EXPECT_TRUE(saveEventFile(dir.file("strokes.ke4"), events, false).saved());
  }

  ReplayFixture f;
};

// A stroke, a Gaussian blur and a stroke on a layer three stretches of
// tile rows and a part tall, saved as "filtered.ke4": the blur is a packet
// that cannot be cut, stopped between its bands. upToFilter holds the work
// before the blur (its first stroke alone).
struct RecordedFilter : BatchFolder {
  RecordedFilter() {
    for (ReplayFixture* f : {&work, &upToFilter}) f->paint(ReplayFixture::line(8, 1000, 56, 1050, 30));
    std::vector<uint8_t> amount(SFltAmount::kSize, 0);
    writeLE32(amount.data(), std::bit_cast<uint32_t>(4.0f));
    EXPECT_EQ(runFilter(*work.x.doc, *work.x.flow, work.x.doc->currentLayerIndex(),
                        *filterByCommand("filterGaussianBlur"), amount.data(), uint32_t(amount.size()), nullptr, true),
              FilterResult::Done);
    work.paint(ReplayFixture::line(4, 2000, 60, 1020, 40));
    for (ReplayFixture* f : {&work, &upToFilter}) {
      TPaper& doc = *f->x.doc;
      CDocCompose(doc).composeRect(SRectXYWH{0, 0, doc.composite().Width, doc.composite().Height}, false);
    }
    CPaperEventDocument events(*work.x.doc);
    EXPECT_TRUE(saveEventFile(dir.file("filtered.ke4"), events, false).saved());
  }
  std::string path() const { return dir.file("filtered.ke4"); }

  ReplayFixture work{64, 3200};
  ReplayFixture upToFilter{64, 3200};
};

}  // namespace pg::test
