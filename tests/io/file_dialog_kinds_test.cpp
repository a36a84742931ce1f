// Dialog kinds: filters, default and per-entry extensions, accepted
// extensions.
#include <gtest/gtest.h>

#include "io/file_dialog_kinds.h"

namespace pg {
namespace {

TEST(FileDialogKinds, FiltersExtensionsAndPreviewsByKind) {
  // Each filter is a list of label|pattern pairs. Kind 0 has seven pairs: five formats, all images
  // and all files.
  EXPECT_EQ(buildFileFilter(0),
            "Pigmora (*.kci)|*.kci|Pigmora1.1 (*.lgb)|*.LGB|BMP (*.bmp)|*.BMP|"
            "JPEG (*.jpg;*.jpeg;*.jpe;*.jif;*.jfif;*.jfi)|*.JPG;*.JPEG;*.JPE;*.JIF;*.JFIF;*.JFI|PNG (*.png)|*.PNG|"
            "すべての画像|*.kci;*.lgb;*.bmp;*.jpg;*.jpeg;*.jpe;*.jif;*.jfif;*.jfi;*.png|すべてのファイル|*.*");
  EXPECT_EQ(buildFileFilter(10), "Pigmora4 イベント (*.ke4)|*.ke4");
  EXPECT_EQ(buildFileFilter(17), "BMP (*.bmp)|*.BMP|PNG (*.png)|*.PNG");
  // Kinds outside the table, such as 19 and -1, give an empty filter and so zero entries.
  EXPECT_EQ(buildFileFilter(19), "");
  EXPECT_EQ(buildFileFilter(-1), "");
  struct Case {
    int32_t kind;
    const char* ext;
    FileDialogMode mode;
    bool preview;
    size_t entries;
    bool pausedStart;  // only the recordings' open dialog offers it
  };
  const Case cases[] = {
      {0, ".kci", FileDialogMode::Open, true, 7, false},   {1, ".bmp", FileDialogMode::Open, true, 3, false},
      {2, ".ke4", FileDialogMode::Open, true, 6, true},    {5, ".kpl", FileDialogMode::Open, false, 4, false},
      {8, ".kci", FileDialogMode::Save, true, 4, false},   {10, ".ke4", FileDialogMode::Save, true, 1, false},
      {13, ".kpl", FileDialogMode::Save, false, 3, false}, {17, ".bmp", FileDialogMode::Save, true, 2, false},
      {18, ".cur", FileDialogMode::Open, false, 1, false}, {19, "", FileDialogMode::Open, false, 0, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(defaultExtForKind(c.kind), c.ext) << c.kind;
    EXPECT_EQ(fileDialogKind(c.kind).mode, c.mode) << c.kind;
    EXPECT_EQ(fileDialogKind(c.kind).preview, c.preview) << c.kind;
    EXPECT_EQ(fileDialogKind(c.kind).pausedStart, c.pausedStart) << c.kind;
    EXPECT_EQ(parseFileFilter(buildFileFilter(c.kind)).size(), c.entries) << c.kind;
  }
  // Filter indexes count from 1: for kind 17 ("BMP|PNG"), index 2 is .png. An index past the
  // entries, such as 9 for kind 8's four, falls back to the kind's default .kci.
  EXPECT_EQ(extForFilterIndex(8, 3), ".jpg");
  EXPECT_EQ(extForFilterIndex(8, 9), ".kci");
  EXPECT_EQ(extForFilterIndex(13, 2), ".aco");
  EXPECT_EQ(extForFilterIndex(17, 2), ".png");
  EXPECT_EQ(extForFilterIndex(10, 1), ".ke4");
  // Only the last path component's extension is replaced, so the dot in "a.b" is left alone. A
  // name with no extension gets one appended.
  EXPECT_EQ(replaceExtension("/a.b/pic.kci", ".jpg"), "/a.b/pic.jpg");
  EXPECT_EQ(replaceExtension("/a.b/pic", ".png"), "/a.b/pic.png");
  // A trailing slash is dropped, except when the path is the root itself.
  EXPECT_EQ(normaliseInitialDir("/home/x/"), "/home/x");
  EXPECT_EQ(normaliseInitialDir("/"), "/");
}

TEST(FileDialogKinds, AcceptedExtensions) {
  // Matching ignores case. .kv4 is accepted for kind 2 but not for kind 10, and an empty extension
  // matches nothing.
  EXPECT_TRUE(extMatchesKind(".JPEG", 1));
  EXPECT_TRUE(extMatchesKind(".kv4", 2));
  EXPECT_FALSE(extMatchesKind(".kv4", 10));
  EXPECT_TRUE(extMatchesKind(".ani", 18));
  EXPECT_FALSE(extMatchesKind(".ani", 3));
  EXPECT_FALSE(extMatchesKind(".psd", 0));
  EXPECT_TRUE(extMatchesKind(".txt", 5));
  EXPECT_FALSE(extMatchesKind("", 0));
}

}  // namespace
}  // namespace pg
