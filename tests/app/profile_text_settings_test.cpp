#include "app/profile_text_settings.h"

#include <gtest/gtest.h>

#include "app/app_profile.h"
#include "platform/settings_store.h"
#include "test_support/temp_folder.h"

namespace pg {
namespace {

TEST(ProfileTextSettings, WhatTheTextToolSavesComesBackFromThePreferences) {
  CAppProfile profile;
  CProfileTextSettings store(profile);
  STextToolSettings s;
  s.faceName = "IPAGothic";
  s.size = 24;
  s.charSpacing = 2;
  s.lineSpacing = -3;
  s.charSet = 128;
  s.bold = true;
  s.vertical = true;
  s.text = "kept\nfor the next start";
  s.left = 10;
  s.top = 20;
  store.save(s);
  EXPECT_EQ(profile.face, "IPAGothic");
  EXPECT_EQ(profile.point, 24);
  EXPECT_EQ(store.load(), s);

  // A fresh store over the same preferences (the next start) finds the font
  // settings and the text.
  CProfileTextSettings next(profile);
  STextToolSettings again = next.load();
  EXPECT_EQ(again.faceName, "IPAGothic");
  EXPECT_TRUE(again.vertical);
  EXPECT_EQ(again.charSet, 128);
  EXPECT_EQ(again.text, "kept\nfor the next start");
}

// The text window's last text is written with the preferences at exit and
// read at the next start, through the settings file: lines, Japanese and a
// text far longer than a path; with none written yet (a first start, or a
// stored value that is no text) the window starts with its own text.
TEST(ProfileTextSettings, TheLastTextComesBackAfterARestart) {
  std::string longText;
  for (int line = 0; line < 300; ++line) longText += "line " + std::to_string(line) + " 文字\n";
  struct SCase {
    const char* name;
    std::string text;
  };
  const SCase cases[] = {{"lines", "first\n二行目\r\n\tthird"}, {"empty", ""}, {"long", longText}};
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    pg::testing::TempFolder dir;
    const std::string file = dir.file("config/settings");
    {
      CFileSettingsStore store(file);
      CAppProfile profile;
      ASSERT_TRUE(profile.load(store));
      EXPECT_EQ(CProfileTextSettings(profile).load().text, "Text Area") << "a first start";
      CProfileTextSettings texts(profile);
      STextToolSettings s = texts.load();
      s.text = c.text;
      texts.save(s);
      ASSERT_TRUE(profile.save(store));
    }
    CFileSettingsStore store(file);
    CAppProfile profile;
    ASSERT_TRUE(profile.load(store));
    const std::string back = CProfileTextSettings(profile).load().text;
    EXPECT_TRUE(back == c.text) << back.size() << " bytes came back of " << c.text.size() << ": " << back.substr(0, 40);
  }
  CSettingsStore store;
  ASSERT_TRUE(store.setValue(std::string(kProfileRoot) + "\\font", "text", 7));
  CAppProfile profile;
  ASSERT_TRUE(profile.load(store));
  EXPECT_EQ(CProfileTextSettings(profile).load().text, "Text Area") << "a number in the text's place";
}

TEST(ProfileTextSettings, AnUnsetCharacterSetGivesTheDefault) {
  CAppProfile profile;
  profile.charset = -1;
  EXPECT_EQ(CProfileTextSettings(profile).load().charSet, STextToolSettings{}.charSet);
}

}  // namespace
}  // namespace pg
