// The rows of four steps of a tile's columns added per column and channel,
// for the tile span sums (thumbnail_sums.h) at every vector width: G and A
// are shifted into 16-bit lanes and added, and the whole pixels are added in
// 32-bit lanes that may wrap. Once G and A (at most 32 x 255 each, so G never
// carries into A) are shifted back and taken away, what the 32-bit lanes
// hold is B + 65,536 R, below 2^32: B and R exactly, in 16-bit lanes. Three
// operations a step.
//
// Included by each version's file inside its unnamed namespace and below its
// target switch (no include guard: once a file), so that this one loop is
// built for each width with that width's instructions and no shared inline
// function is ever built for a wider target than the processor may have.
//
// The including file defines kTileEdge (32). Lanes gives the width: Vec, kPixels (pixels a vector), zero, load, add32,
// add16, high8 (the high byte of each 16-bit lane) and takeOut (all - ga
// shifted back).

// Rows y0 .. y1 - 1 of the 4 x Lanes::kPixels columns from first (a pixel of
// a tile's first row) into columns[0 .. 3], the whole pixels of each step,
// and columns[4 .. 7], their G and A. Not inlined, and the sums only stored
// at the end: so the compiler keeps the eight in registers without copying
// each to another every row.
template <class Lanes>
[[gnu::noinline]] void addWholeRows(const uint32_t* first, int32_t y0, int32_t y1, typename Lanes::Vec* columns) {
  using Vec = typename Lanes::Vec;
  constexpr int32_t kStep = Lanes::kPixels;
  Vec all0 = Lanes::zero(), all1 = all0, all2 = all0, all3 = all0;
  Vec ga0 = all0, ga1 = all0, ga2 = all0, ga3 = all0;
  for (int32_t y = y0; y < y1; ++y) {
    const uint32_t* row = first + y * kTileEdge;
    Vec v0 = Lanes::load(row), v1 = Lanes::load(row + kStep);
    Vec v2 = Lanes::load(row + 2 * kStep), v3 = Lanes::load(row + 3 * kStep);
    // Each step loaded once: GCC would otherwise load it again into the
    // 32-bit add, and two loads a step, not the adding, set the pace.
    asm("" : "+x"(v0), "+x"(v1), "+x"(v2), "+x"(v3));
    all0 = Lanes::add32(all0, v0);
    all1 = Lanes::add32(all1, v1);
    all2 = Lanes::add32(all2, v2);
    all3 = Lanes::add32(all3, v3);
    ga0 = Lanes::add16(ga0, Lanes::high8(v0));
    ga1 = Lanes::add16(ga1, Lanes::high8(v1));
    ga2 = Lanes::add16(ga2, Lanes::high8(v2));
    ga3 = Lanes::add16(ga3, Lanes::high8(v3));
  }
  columns[0] = all0;
  columns[1] = all1;
  columns[2] = all2;
  columns[3] = all3;
  columns[4] = ga0;
  columns[5] = ga1;
  columns[6] = ga2;
  columns[7] = ga3;
}

// The same, with B and R of each step in columns[0 .. 3].
template <class Lanes>
void addColumnRows(const uint32_t* first, int32_t y0, int32_t y1, typename Lanes::Vec* columns) {
  addWholeRows<Lanes>(first, y0, y1, columns);
  for (int k = 0; k < 4; ++k) columns[k] = Lanes::takeOut(columns[k], columns[4 + k]);
}
