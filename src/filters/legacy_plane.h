#pragma once
// The perspective mapper of the older floor: for every pixel corner of an
// area (a grid one larger than the area each way) where the view ray meets
// one of two horizontal planes, the floor at height 0 below the horizon and
// the ceiling at height h above it, with the distance along the plane,
// clamped between a near distance and the fog distance; then renders the
// planes' textures into an area with distance fog.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace pg {

class TMTC;

// A texture as a plane lays it: an image, or an image standing for a larger
// or smaller one, its nearest-neighbour scaling to the size laid (texel
// (x, y) is the image's pixel (x * W / width, y * H / height)). The scaled
// copy is never made: two small tables map its columns and rows to the
// image's, so the cost follows the image and the picture, not the size the
// image stands for.
class CLaidTexture {
 public:
  CLaidTexture() = default;
  // The image at its own size (none for nullptr).
  explicit CLaidTexture(const TMTC* image);
  // The image laid at width x height; false (laid as it is) when the tables
  // could not be had. Sizes of at least 1 and at most the image limits.
  [[nodiscard]] bool scaleTo(int32_t width, int32_t height);

  [[nodiscard]] bool empty() const { return image_ == nullptr; }
  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  uint32_t texel(int32_t x, int32_t y) const;

 private:
  const TMTC* image_ = nullptr;
  int32_t width_ = 0, height_ = 0;
  std::vector<int32_t> columns_, rows_;  // empty: the image's own
};

// The plane's texture sampler: the texel cell at (u, v) (texture pixels,
// wrapping both ways) split along its diagonal, the colour the weighted mean
// of the three texels of the half that holds the point (weights by their
// nearness, 16 bits each, every byte alone). Empty textures give 0.
uint32_t sampleThreeTexels(const CLaidTexture& texture, double u, double v);
inline uint32_t sampleThreeTexels(const TMTC& texture, double u, double v) {
  return sampleThreeTexels(CLaidTexture(&texture), u, v);
}

class CInfinitePlane {
 public:
  // Sizes the grid to (width + 1) x (height + 1) and sets the near distance
  // q = (width + height) div 4 (at least 1, so that the fog distance is never
  // 0) and the fog distance F = trunc((max(fog, 1) / 100)^1.5 x 199 q + q).
  // The tables hold the corners of at most bandRows rows of cells at a time
  // (all of them for 0 or more than the height), so that a large area costs
  // no more than its band. False for an empty area or one beyond the picture
  // limits.
  [[nodiscard]] bool init(int32_t width, int32_t height, int32_t fog, int32_t bandRows = 0);
  // The eye and its view: heading and pitch in radians; the sixth value is
  // kept but used by no table.
  void setParams(double eyeX, double eyeHeight, double eyeZ, double heading, double pitch, double sixth = 0.0);
  // Fills the tables for a ceiling at planeHeight and a projection distance.
  void buildTables(const TMTC* floorTexture, const TMTC* ceilingTexture, double planeHeight, double projection) {
    buildTables(CLaidTexture(floorTexture), CLaidTexture(ceilingTexture), planeHeight, projection);
  }
  // The band held starts at cell row 0.
  void buildTables(CLaidTexture floorTexture, CLaidTexture ceilingTexture, double planeHeight, double projection);
  // Fills the tables for the band of cell rows from firstRow (grid rows
  // firstRow .. firstRow + bandRows); a band reaching past the last row is cut
  // there. An entry depends only on its own grid point, so a band holds what
  // the whole tables would.
  void moveBand(int32_t firstRow);

  int32_t gridWidth() const { return gridW_; }
  int32_t gridHeight() const { return gridH_; }
  int32_t nearDistance() const { return near_; }
  int32_t fogDistance() const { return far_; }
  // The entries of grid point (i, j), a point of the band held.
  double u(int32_t i, int32_t j) const { return u_[index(i, j)]; }
  double v(int32_t i, int32_t j) const { return v_[index(i, j)]; }
  double distance(int32_t i, int32_t j) const { return dist_[index(i, j)]; }
  int32_t side(int32_t i, int32_t j) const { return side_[index(i, j)]; }
  [[nodiscard]] const CLaidTexture& texture(int32_t side) const { return side == 1 ? ceiling_ : floor_; }

  // How render writes: the fog colour (0x00RRGGBB), whether the plane goes
  // on to the horizon (else rows that start at the fog distance are beyond),
  // and the write mode: replace the pixels, keep them under the plane, or
  // protect their alpha; transparent fog fades the plane out instead of
  // into the fog colour. opacity raises the plane's strength against the fog.
  struct SRender {
    uint32_t fogColour = 0;
    bool toInfinity = true;
    bool keepLayer = false;
    bool protectAlpha = false;
    bool transparentFog = false;
    int32_t opacity = 0;
  };
  // The selection weight of target pixel (x, y), 0..255.
  using CoverageProc = uint32_t (*)(const void* context, int32_t x, int32_t y);

  // Renders the plane into target, whose size must be the grid's less one
  // each way. Grid row j is target row (height - 1 - j): the floor lies
  // below the horizon. Each pixel is the cell of its four corner entries,
  // read at the cell's middle in 16.16 fixed point; a cell takes the side of
  // its first corner. A side without a texture, or a texture beyond the
  // sampler's limits, paints its cells as beyond. False when the sizes
  // differ or the band held is not the whole grid.
  [[nodiscard]] bool render(TMTC& target, const SRender& how, CoverageProc coverage, const void* context) const;
  // Renders area rows top .. top + target.Height - 1 into target, as wide as
  // the area, as render would: its row r is the area's row top + r, and the
  // coverage is asked of area positions. False unless those rows lie in the
  // area and their cells in the band held.
  [[nodiscard]] bool renderRows(TMTC& target, int32_t top, const SRender& how, CoverageProc coverage,
                                const void* context) const;

 private:
  size_t index(int32_t i, int32_t j) const { return size_t(j - first_) * size_t(gridW_) + size_t(i); }
  void fillBand();

  int32_t gridW_ = 0, gridH_ = 0;
  int32_t near_ = 1, far_ = 1;
  // The grid rows held: first_ .. first_ + held_ - 1 (of at most capacity_).
  int32_t first_ = 0, held_ = 0, capacity_ = 0;
  double planeHeight_ = 0, projection_ = 0;
  std::vector<double> u_, v_, dist_;
  std::vector<int32_t> side_;
  CLaidTexture floor_, ceiling_;
  double eyeX_ = 0, eyeHeight_ = 0, eyeZ_ = 0, heading_ = 0, pitch_ = 0, sixth_ = 0;
};

}  // namespace pg
