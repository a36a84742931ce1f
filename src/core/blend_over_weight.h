// The weight of the Normal source-over over partly transparent pixels, as two
// floats a lane (internal to the blend row kernels: included by the AVX2
// build of blend_rows_vec.h inside its unnamed namespace and below its target
// switch).
//
// Per channel floor(num / den) = d + floor(m * x), m = ws / den, x = s - d,
// ws = 255*sa, wd = (255-sa)*dA, den = ws + wd.
//
// m is carried as mHi + mLo: mHi = ws * r, r the float nearest 1/den, lies
// within two units in the last place of m, so ws - mHi*den is exact (a
// multiple of mHi's unit, at most 2*den of them, below 2^24), and
// mLo = (ws - mHi*den) * r leaves m - (mHi + mLo) below 2^-40. One fused
// x*mHi + x*mLo is then within 2^-30 of m*x before its rounding. A non-integer
// m*x (a multiple of 1/den) lies at least 1/den > 2^-16 from every integer,
// more than half the float spacing at any size below 256 (2^-17 from 128 up),
// so it rounds to a float strictly between the same two integers, and an
// integer m*x rounds to itself: flooring the rounded sum gives floor(m*x)
// exactly, without a correction step.
//
// Before including: VF, the float vector type, with kf (every lane one value),
// fmul, fmax, fdiv, fmadd (a*b + c) and fnmadd (c - a*b) for it.

// den0 = den before it is kept from 0 (where both alphas are 0), and the
// weight's two parts.
struct SOverWeight {
  VF den0, mHi, mLo;
};

// The weight of every lane from its alphas sa and dA (integers in float lanes).
__attribute__((always_inline)) inline SOverWeight overWeight(VF fsa, VF fdA) {
  const VF ws = fmul(fsa, kf(255.0f));
  const VF den0 = fnmadd(fsa, fdA, fmadd(fdA, kf(255.0f), ws));  // ws + (255-sa)*dA
  const VF den = fmax(den0, kf(1.0f));
  const VF r = fdiv(kf(1.0f), den);
  const VF mHi = fmul(ws, r);
  return {den0, mHi, fmul(fnmadd(mHi, den, ws), r)};
}
