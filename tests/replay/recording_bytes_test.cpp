// The bytes a recording holds do not change when the code that writes them
// moves: a fixed session of every filter of the filter table (through its
// command and dialog where it has one, through the run with the record flag
// where only replay names it), of each begin kind of a stroke, and of a
// repeat of every filter brought to another layer, each compared with the
// hash of the bytes the recorder wrote for it when the hashes were taken.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "brush/gradient.h"
#include "filters/filter_repeat.h"
#include "filters/filter_table.h"
#include "filter_entry_run.h"
#include "replay_fixture.h"

namespace pg::test {
namespace recording_bytes_test {

// FNV-1a over the bytes, 64 bits.
uint64_t hashBytes(const std::vector<uint8_t>& bytes) {
  uint64_t h = 0xCBF29CE484222325ull;
  for (uint8_t b : bytes) {
    h ^= b;
    h *= 0x100000001B3ull;
  }
  return h;
}

// What the recorder wrote since `from`, committed.
std::vector<uint8_t> bytesSince(CEventMngr& store, uint32_t from) {
  std::vector<uint8_t> out(store.committedEnd() - from);
  if (!out.empty()) {
    EXPECT_EQ(store.readBytes(from, out.data(), uint32_t(out.size())), out.size());
  }
  return out;
}

struct Session : ReplayFixture {
  Session() {
    resetFilterRepeat();
    resetFilterDialogMemory();
    gradients.active = CGradObj::CreateTwoColor(0x0000FF, "a", 0xFF8000);
    paint(line(5, 5, 50, 30, 30));
  }
  ~Session() {
    resetFilterRepeat();
    resetFilterDialogMemory();
  }

  // Runs one filter as a user or a replay-only recording would, recorded;
  // answers the bytes it wrote.
  std::vector<uint8_t> runOne(const SFilterEntry& e) {
    // The luminance to transparency of a stroke is replayed with the pen's
    // colour as another filter and never recorded under its own code.
    if (e.op == 52) return {};
    const uint32_t from = x.store().committedEnd();
    const FilterResult r = runFilterEntry(*x.doc, *x.flow, e);
    EXPECT_EQ(r, FilterResult::Done) << (e.command ? e.command : "") << " op " << int(e.op);
    return bytesSince(x.store(), from);
  }
};

// The hashes of the bytes each piece of the session recorded, taken before
// the writers were moved onto the shared tables; a filter that records
// nothing has the hash of no bytes.
// clang-format off
const std::map<std::string, uint64_t> kFilterHashes = {
    {"filterBrightnessContrast/34.62", 0xca229e64bd38f5f1ull},
    {"filterColorBalance/34.24", 0xc61a1f10c25b1a96ull},
    {"filterGradientMap/38.54", 0xa29ea1f4fd4438a8ull},
    {"filterHueSaturation/34.61", 0x2dae6785ba721488ull},
    {"filterInvert/32.81", 0x387a3a49af64e3caull},
    {"filterFlipHorizontal/32.82", 0x2bcb571f32157967ull},
    {"filterFlipVertical/32.83", 0x1f1c73f4b4c60f04ull},
    {"filterRotate180/32.84", 0x126d90ca3776a4a1ull},
    {"filterLevels/35.60", 0xa305e3167d2ecbdeull},
    {"filterPosterize/33.27", 0xdc816f62c53b0741ull},
    {"filterThreshold/33.49", 0x7389f99e7f47e15cull},
    {"filterBlur/32.64", 0x1017501c01aaf45dull},
    {"filterBlurMore/32.65", 0x03686cf1845b89faull},
    {"filterRadialBlur/33.66", 0xec9104af7cd8dd92ull},
    {"filterMotionBlur/33.4", 0x7d9e0e50de04dcc3ull},
    {"filterGaussianBlur/33.67", 0x9e8fb0733f559370ull},
    {"filterPolarCoordinates/33.55", 0x965d44b9afec1b31ull},
    {"filterRotate/33.58", 0x77de66178f0b408dull},
    {"filterScale/34.57", 0x2caed843d778af3full},
    {"filterNoise/34.25", 0xc9be2e52e5774064ull},
    {"filterColorHalftone/34.48", 0x3982afb62996640dull},
    {"filterMosaic/33.26", 0xb827a19d53827d12ull},
    {"filterMedian/33.86", 0x1413c41a6427ac46ull},
    {"filterSharpen/32.12", 0xa39d74bd75cc9079ull},
    {"filterSharpenMore/32.13", 0x96ee9192f87d2616ull},
    {"filterSharpenCustom/33.14", 0xfcc2c8e2fa37b45cull},
    {"filterDiffuse/34.59", 0xf27eacfb442718caull},
    {"filterEmboss/34.50", 0xd0feb34fdbe06c0aull},
    {"filterFindEdges/32.53", 0x9b9b12ef6414869eull},
    {"filterSolarize/32.56", 0x758e696fec264775ull},
    {"filterTiles/34.73", 0xf05a501ede98ad29ull},
    {"filterClouds/34.70", 0xecdbd1a4b84e7769ull},
    {"filterClouds2/34.70", 0xecdbd1a4b84e7769ull},
    {"filterPlasma/34.71", 0x64ee975597518e61ull},
    {"filterCloudsRock/35.72", 0x135c3c28f395f9c6ull},
    {"filterWave/33.85", 0x759edce1078bb3cdull},
    {"filterTwirl/33.68", 0xf72a029f0eed0423ull},
    {"filterCustom5x5/38.51", 0xce2023da0bb0cbe0ull},
    {"filterLighting/38.74", 0x38615fc0e900c5adull},
    {"filterFloor/38.40", 0xa8633ff5c074b2c1ull},
    {"filterLumaToAlpha/33.63", 0x15bd3c095a29f4edull},
    {"replay/32.0", 0x3bd01abb55858d1dull},
    {"replay/32.1", 0x2f213790d83622baull},
    {"replay/33.69", 0x7fcd5962e33ca5efull},
    {"replay/33.80", 0x28e2523819cc5d40ull},
    {"replay/34.17", 0x744c38bab88536bcull},
    {"replay/32.52", 0xcbf29ce484222325ull},
    {"replay/32.8", 0xd65901676b0a3a05ull},
    {"replay/32.9", 0xc9aa1e3cedbacfa2ull},
    {"filterGrayscale/32.20", 0x3e265b698b513d61ull},
    {"replay/33.2", 0x49daf25ae558999eull},
    {"replay/33.10", 0xca501e888205f386ull},
    {"replay/33.18", 0x48f099ffabfde5ceull},
    {"replay/33.21", 0x7b399f9ac47722dfull},
    {"replay/33.22", 0x0955cfd3c8a6ae3aull},
    {"replay/33.23", 0x971cc092303202a5ull},
    {"replay/33.32", 0x244e986ffb06da30ull},
    {"replay/33.34", 0x480641a472a331feull},
    {"replay/34.3", 0x26e0f0d3bd402052ull},
    {"replay/34.19", 0xbea215792164d282ull},
    {"replay/34.33", 0xad08caca8c17202cull},
    {"replay/34.36", 0xfb2e0ab56c4c9898ull},
    {"replay/35.16", 0xf5adfc94d06e8a27ull},
    {"replay/35.35", 0xf8d2612503202be7ull},
    {"replay/35.37", 0x8e5bec634dca4431ull},
    {"replay/35.38", 0x79ddac120c065be8ull},
    {"replay/38.39", 0x81cfc628373c9bdfull},
};
const std::map<std::string, uint64_t> kStrokeHashes = {
    {"stroke0", 0x2a608af50d5a7478ull},
    {"stroke1", 0x8c9cfec5e5fdf1d7ull},
    {"stroke2", 0xc73a7b4bb0da9419ull},
    {"stroke3", 0x933f7bfc7ccf442aull},
};
// The repeat of each filter's record on another layer: the adapted bytes
// and whether it may repeat there.
const std::map<std::string, uint64_t> kRepeatHashes = {
    {"repeat filterBrightnessContrast/34.62", 0x4dfa4bffd1f795ecull},
    {"repeat filterColorBalance/34.24", 0x647af8d00489688bull},
    {"repeat filterGradientMap/38.54", 0x08328707b4eb6e3aull},
    {"repeat filterHueSaturation/34.61", 0x4dfa4bffd1f795ecull},
    {"repeat filterInvert/32.81", 0xaf63bc4c8601b62cull},
    {"repeat filterFlipHorizontal/32.82", 0xaf63bc4c8601b62cull},
    {"repeat filterFlipVertical/32.83", 0xaf63bc4c8601b62cull},
    {"repeat filterRotate180/32.84", 0xaf63bc4c8601b62cull},
    {"repeat filterLevels/35.60", 0xf359bc777e2a2a50ull},
    {"repeat filterPosterize/33.27", 0x985b2bc3d2244fc0ull},
    {"repeat filterThreshold/33.49", 0x7c346afb671bead1ull},
    {"repeat filterBlur/32.64", 0xaf63bc4c8601b62cull},
    {"repeat filterBlurMore/32.65", 0xaf63bc4c8601b62cull},
    {"repeat filterRadialBlur/33.66", 0x70a6d117f88e7ef5ull},
    {"repeat filterMotionBlur/33.4", 0x908fbbeea5d3c9a1ull},
    {"repeat filterGaussianBlur/33.67", 0xbd2a58b78b43597bull},
    {"repeat filterPolarCoordinates/33.55", 0xc709bc3119a0e151ull},
    {"repeat filterRotate/33.58", 0x2e1e30a104935dbaull},
    {"repeat filterScale/34.57", 0xa9bd6aea3d8c1e1eull},
    {"repeat filterNoise/34.25", 0x56fd1430716e577bull},
    {"repeat filterColorHalftone/34.48", 0x6f9976c13f537182ull},
    {"repeat filterMosaic/33.26", 0x0ffaf5e8f0f0223full},
    {"repeat filterMedian/33.86", 0x625c671dbe7891e9ull},
    {"repeat filterSharpen/32.12", 0xaf63bc4c8601b62cull},
    {"repeat filterSharpenMore/32.13", 0xaf63bc4c8601b62cull},
    {"repeat filterSharpenCustom/33.14", 0x44f9b20ef6a05326ull},
    {"repeat filterDiffuse/34.59", 0x5fa68d30765652c0ull},
    {"repeat filterEmboss/34.50", 0x1de0cfc7331bf7b1ull},
    {"repeat filterFindEdges/32.53", 0xaf63bc4c8601b62cull},
    {"repeat filterSolarize/32.56", 0xaf63bc4c8601b62cull},
    {"repeat filterTiles/34.73", 0x2cab3d679b84c6cbull},
    {"repeat filterClouds/34.70", 0xff8f41a1bdbf9209ull},
    {"repeat filterClouds2/34.70", 0xff8f41a1bdbf9209ull},
    {"repeat filterPlasma/34.71", 0xa585012e374833f2ull},
    {"repeat filterCloudsRock/35.72", 0x0e34607d59efbfafull},
    {"repeat filterWave/33.85", 0x3d0a315519861292ull},
    {"repeat filterTwirl/33.68", 0x10e15c91b242e38dull},
    {"repeat filterCustom5x5/38.51", 0xe50406a2733d1381ull},
    {"repeat filterLighting/38.74", 0x5d7ef5ed3e55d58full},
    {"repeat filterFloor/38.40", 0x16fd9024b96039bfull},
    {"repeat filterLumaToAlpha/33.63", 0x3a0466c3469e0a30ull},
    {"repeat replay/32.0", 0xaf63bc4c8601b62cull},
    {"repeat replay/32.1", 0xaf63bc4c8601b62cull},
    {"repeat replay/33.69", 0x3a0466c3469e0a30ull},
    {"repeat replay/33.80", 0x3a0466c3469e0a30ull},
    {"repeat replay/34.17", 0xbc6d5c0a87a1b74cull},
    {"repeat replay/32.52", 0xaf63bc4c8601b62cull},
    {"repeat replay/32.8", 0xaf63bc4c8601b62cull},
    {"repeat replay/32.9", 0xaf63bc4c8601b62cull},
    {"repeat filterGrayscale/32.20", 0xaf63bc4c8601b62cull},
    {"repeat replay/33.2", 0x3a0466c3469e0a30ull},
    {"repeat replay/33.10", 0x3a0466c3469e0a30ull},
    {"repeat replay/33.18", 0x3a0466c3469e0a30ull},
    {"repeat replay/33.21", 0x3a0466c3469e0a30ull},
    {"repeat replay/33.22", 0x3a0466c3469e0a30ull},
    {"repeat replay/33.23", 0x3a0466c3469e0a30ull},
    {"repeat replay/33.32", 0x3a0466c3469e0a30ull},
    {"repeat replay/33.34", 0x3a0466c3469e0a30ull},
    {"repeat replay/34.3", 0xbc6d5c0a87a1b74cull},
    {"repeat replay/34.19", 0xbc6d5c0a87a1b74cull},
    {"repeat replay/34.33", 0xbc6d5c0a87a1b74cull},
    {"repeat replay/34.36", 0x9e0009fcdf861eb5ull},
    {"repeat replay/35.16", 0xad6ef90c26c1959full},
    {"repeat replay/35.35", 0xf359bc777e2a2a50ull},
    {"repeat replay/35.37", 0xf359bc777e2a2a50ull},
    {"repeat replay/35.38", 0xf359bc777e2a2a50ull},
    {"repeat replay/38.39", 0x4f4ad6dcc031c450ull},
};
// clang-format on

std::string name(const SFilterEntry& e) {
  return std::string(e.command != nullptr ? e.command : "replay") + "/" + std::to_string(e.packetType) + "." +
         std::to_string(e.op);
}

TEST(RecordingBytes, EveryFilterRecordsTheBytesItRecordedBefore) {
  Session s;
  for (const SFilterEntry& e : filterTable()) {
    const auto expected = kFilterHashes.find(name(e));
    ASSERT_NE(expected, kFilterHashes.end()) << name(e);
    EXPECT_EQ(hashBytes(s.runOne(e)), expected->second) << name(e);
  }
}

// The simple engine's stroke and its unsmoothed begin, then the pen-method
// engine's two: begin, full chunks and the last chunk.
TEST(RecordingBytes, EveryStrokeBeginRecordsTheBytesItRecordedBefore) {
  Session s;
  const auto pts = ReplayFixture::line(3, 40, 60, 4, 21);
  for (int kind = 0; kind < 4; ++kind) {
    const uint32_t from = s.x.store().committedEnd();
    s.tool.straightInput = uint8_t(kind & 1);
    if (kind < 2) {
      s.paint(pts);
    } else {
      if (kind == 2) s.usePenEngine();
      s.paintEngine(pts);
    }
    s.tool.straightInput = 0;
    const std::string key = "stroke" + std::to_string(kind);
    EXPECT_EQ(hashBytes(bytesSince(s.x.store(), from)), kStrokeHashes.at(key)) << key;
  }
}

TEST(RecordingBytes, EveryRepeatAdaptsTheBytesAsBefore) {
  Session s;
  for (const SFilterEntry& e : filterTable()) {
    std::vector<uint8_t> params = paramsOf(e);
    const bool ok = adaptRepeatRecord(e, SSize{64, 48}, SRepeatTarget{SSize{90, 70}, SSize{60, 40}, true, 0x13579BDFu},
                                      params);
    params.push_back(ok ? 1 : 0);
    const auto expected = kRepeatHashes.find("repeat " + name(e));
    ASSERT_NE(expected, kRepeatHashes.end()) << name(e);
    EXPECT_EQ(hashBytes(params), expected->second) << name(e);
  }
}

}  // namespace recording_bytes_test
}  // namespace pg::test
