// Writes the seeds of the replay_packets fuzz target that carry a version
// 1.1 stream whole (type 2, subcode 12) into the folder given as the
// argument: streams of every kind of record the player performs, several
// streams in one recording, and streams the form check refuses. Build target make_replay_legacy_seeds; run it as
//   build/fuzz/make_replay_legacy_seeds fuzz/corpus/replay_packets
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "record/legacy_stream_fixture.h"
#include "record/packet_catalogue.h"

namespace {

using namespace pg;
using Bytes = std::vector<uint8_t>;
using test::LegacyStream;

std::string gFolder;

// The packet (2, 12) carrying the stream: its u32 length, then the stream.
Bytes packetOf(const Bytes& stream) {
  Bytes p = {kPktDocument, kDocLegacyStream};
  const uint32_t n = uint32_t(stream.size());
  for (int k = 0; k < 4; ++k) p.push_back(uint8_t(n >> (8 * k)));
  p.insert(p.end(), stream.begin(), stream.end());
  return p;
}

void save(const char* name, const Bytes& packets) {
  std::ofstream out(gFolder + "/legacy_" + name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(packets.data()), std::streamsize(packets.size()));
  std::printf("legacy_%-28s %zu bytes\n", name, packets.size());
}

Bytes finished(LegacyStream& s) { return s.end().bytes(); }

// The folder of the one argument; empty (the usage told) for any other.
std::string folderArgument(int argc, char** argv) {
  if (argc == 2) return argv[1];
  std::fprintf(stderr, "usage: %s folder\n", argc > 0 ? argv[0] : "make_replay_legacy_seeds");
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  gFolder = folderArgument(argc, argv);
  if (gFolder.empty()) return 2;
  const uint32_t blue = 0x0000FF;
  // Small canvases: the target explores the records, not the allocator.
  LegacyStream strokes(48, 32);
  strokes.stroke(0, 0, 0x203040, 3 * 256, {{5, 5, 1024}, {20, 9, 700}, {40, 30, 300}})
      .stroke(1, 0, 0x808080, 5 * 256, {{2, 2, 512}, {30, 20, 900}})
      .stroke(2, 0, 0xFF8000, 8 * 256, {{10, 10, 512}, {12, 25, 900}})
      .stroke(3, 0, 0x00FF00, 2 * 256, {{1, 30, 1024}, {47, 1, 1024}})
      .stroke(4, 0, 0x0000FF, 4 * 256, {{24, 16, 800}});
  save("strokes", packetOf(finished(strokes)));
  LegacyStream layers(40, 30);
  layers.record(256, {3}).record(256, {5}).record(273, {1}).record(274, {0, 0}).record(275, {1, 128})
      .record(276, {1, 4}).record(277, {1}).record(259, {1}).record(260, {2, 0}).record(261, {1})
      .record(257, {0}).record(258, {}).record(272, {0});
  save("layers", packetOf(finished(layers)));
  LegacyStream layerImages(40, 30);
  layerImages.record(288, {0}).record(289, {0}).record(290, {0}).record(291, {0}).record(292, {0})
      .record(293, {0, 0x10, 0x20, 0x30}).record(294, {0, 3, 0, 0xFE, 0xFF}).record(519, {0}).record(518, {});
  save("layer_images", packetOf(finished(layerImages)));
  LegacyStream fills(40, 30);
  fills.polygon(0, &blue, {{10, 10}, {35, 12}, {20, 28}})
      .polygon(0, nullptr, {{0, 0}, {39, 0}, {39, 29}, {0, 29}})
      .record(295, {0, 2, 0, 3, 0, 10, 0, 12, 0})
      .record(296, {0, 1, 0, 1, 0, 20, 0, 20, 0, 0x40, 0x80, 0xC0})
      .record(305, Bytes(27, 1));
  save("fills", packetOf(finished(fills)));
  LegacyStream canvas(30, 20);
  canvas.record(513, {0xF0, 0xE0, 0xD0}).canvas(514, 36, 24).canvas(515, 20, 30).record(516, {}).record(517, {})
      .record(528, {}).record(529, {}).record(530, {}).record(531, {}).canvas(520, 16, 16);
  save("canvas", packetOf(finished(canvas)));
  // Two streams, and a stream after other packets of the recording.
  Bytes two = packetOf(finished(strokes));
  const Bytes more = packetOf(finished(fills));
  two.insert(two.end(), more.begin(), more.end());
  save("two_streams", two);
  Bytes afterOthers = {kPktDocument, 26, 0, 0, 0, 0};  // a visibility flip of layer 0
  const Bytes layerStream = packetOf(finished(layers));
  afterOthers.insert(afterOthers.end(), layerStream.begin(), layerStream.end());
  save("after_a_toggle", afterOthers);
  // The form check: cut, without its end, a length that runs past the packet.
  const Bytes whole = finished(strokes);
  Bytes cut(whole.begin(), whole.begin() + long(whole.size() / 2));
  save("cut_in_half", packetOf(cut));
  Bytes noEnd(whole.begin(), whole.end() - 2);
  save("no_end_code", packetOf(noEnd));
  Bytes longer = packetOf(whole);
  longer[2] = uint8_t(longer[2] + 9);
  save("length_past_the_packet", longer);
  Bytes notCanvasFirst = whole;
  notCanvasFirst[0] = 0x03;  // 515 first: a canvas size, but not one a stream starts with
  save("not_a_canvas_first", packetOf(notCanvasFirst));
  LegacyStream zero(0, 0);
  zero.stroke(0, 0, 0x112233, 256, {{0, 0, 1024}, {5, 5, 1024}});
  save("zero_canvas", packetOf(finished(zero)));
  LegacyStream badLayer(20, 20);
  badLayer.record(257, {9}).record(293, {7, 1, 2, 3});
  save("missing_layers", packetOf(finished(badLayer)));
  LegacyStream wide(3000, 8);
  wide.stroke(2, 0, 0x405060, 40 * 256, {{0, 4, 1024}, {2999, 4, 1024}, {0, 4, 1024}}).record(516, {});
  save("wide_canvas", packetOf(finished(wide)));
  return 0;
}
