// Writes the PSD fixtures of tests/data/psd with the ag-psd package from the
// npm registry, each with a merged picture made by the reference compositor
// below: plain per-pixel formulas of every blend key, in doubles, over whole
// pictures. The reader's own compositor works a row at a time in floats; the
// tests compare the two.
//
//   npm install ag-psd          (in a scratch folder outside the repository)
//   NODE_PATH=<that folder>/node_modules node tools/psd_fixtures.cjs tests/data/psd
//
// Layers the reader cannot draw (gradient and pattern fills and shapes
// without stored pixels, adjustment layers) are left out of the reference
// too: the tests expect the reader to name them.
'use strict';
const fs = require('fs');
const path = require('path');
const { writePsdBuffer } = require('ag-psd');

const W = 16, H = 16;

// ---- pixels: every layer's colour is a function of the position, 0..1 ----
const clamp = (v) => Math.min(1, Math.max(0, v));
const background = (x, y) => [(16 * x + 8) / 255, (16 * y + 8) / 255, (255 - 8 * (x + y)) / 255, 1];
const upper = (x, y) => [(255 - 16 * x) / 255, ((x * y * 5) % 256) / 255, (16 * y + 3) / 255,
  x < 6 ? 1 : (40 + 13 * y + 3 * x) / 255];
const disc = (x, y) => {
  const d = Math.hypot(x - 7.5, y - 7.5);
  return [0.9, 0.4, 0.1, clamp(6 - d)];
};
const stripes = (x, y) => [((x * 37) % 256) / 255, 0.5, ((y * 29) % 256) / 255, 1];

// ---- the reference compositor ----
const lum = (c) => 0.3 * c[0] + 0.59 * c[1] + 0.11 * c[2];
function clipColour(c) {
  const l = lum(c), n = Math.min(...c), x = Math.max(...c);
  return c.map((v) => {
    if (n < 0) v = l + (v - l) * l / (l - n);
    if (x > 1) v = l + (v - l) * (1 - l) / (x - l);
    return v;
  });
}
const setLum = (c, l) => { const d = l - lum(c); return clipColour(c.map((v) => v + d)); };
const sat = (c) => Math.max(...c) - Math.min(...c);
function setSat(c, s) {
  const idx = [0, 1, 2].sort((a, b) => c[a] - c[b]);
  const out = [0, 0, 0];
  const [lo, mid, hi] = idx;
  if (c[hi] > c[lo]) {
    out[mid] = (c[mid] - c[lo]) * s / (c[hi] - c[lo]);
    out[hi] = s;
  }
  return out;
}
const burn = (b, s) => (b >= 1 ? 1 : s <= 0 ? 0 : 1 - Math.min(1, (1 - b) / s));
const dodge = (b, s) => (b <= 0 ? 0 : s >= 1 ? 1 : Math.min(1, b / (1 - s)));
const hard = (b, s) => (s <= 0.5 ? b * 2 * s : b + (2 * s - 1) - b * (2 * s - 1));
const per = (f) => (b, s) => [0, 1, 2].map((i) => f(b[i], s[i]));
const BLENDS = {
  'normal': null,
  'darken': per(Math.min),
  'multiply': per((b, s) => b * s),
  'color burn': per(burn),
  'linear burn': per((b, s) => Math.max(0, b + s - 1)),
  'darker color': (b, s) => (lum(s) < lum(b) ? s : b),
  'lighten': per(Math.max),
  'screen': per((b, s) => b + s - b * s),
  'color dodge': per(dodge),
  'linear dodge': per((b, s) => Math.min(1, b + s)),
  'lighter color': (b, s) => (lum(s) > lum(b) ? s : b),
  'overlay': per((b, s) => hard(s, b)),
  'soft light': per((b, s) => (s <= 0.5 ? 2 * b * s + b * b * (1 - 2 * s) : Math.sqrt(b) * (2 * s - 1) + 2 * b * (1 - s))),
  'hard light': per(hard),
  'vivid light': per((b, s) => (s <= 0.5 ? burn(b, 2 * s) : dodge(b, 2 * s - 1))),
  'linear light': per((b, s) => clamp(b + 2 * s - 1)),
  'pin light': per((b, s) => (s <= 0.5 ? Math.min(b, 2 * s) : Math.max(b, 2 * s - 1))),
  'hard mix': per((b, s) => (b + s >= 1 ? 1 : 0)),
  'difference': per((b, s) => Math.abs(b - s)),
  'exclusion': per((b, s) => b + s - 2 * b * s),
  'subtract': per((b, s) => Math.max(0, b - s)),
  'divide': per((b, s) => (s <= 0 ? (b <= 0 ? 0 : 1) : Math.min(1, b / s))),
  'hue': (b, s) => setLum(setSat(s, sat(b)), lum(b)),
  'saturation': (b, s) => setLum(setSat(b, sat(s)), lum(b)),
  'color': (b, s) => setLum(s, lum(b)),
  'luminosity': (b, s) => setLum(b, lum(s)),
};

const blank = () => Array.from({ length: W * H }, () => [0, 0, 0, 0]);

// Source over backdrop, mixed by both alphas (the blended colour where both are).
function over(dst, src, mode, opacity) {
  const f = BLENDS[mode] || null;
  for (let i = 0; i < W * H; ++i) {
    const b = dst[i], s = src[i];
    const as = s[3] * opacity, ab = b[3];
    if (as <= 0) continue;
    const m = f && ab > 0 ? f(b.slice(0, 3), s.slice(0, 3)) : s.slice(0, 3);
    const ao = as + ab - as * ab;
    dst[i] = [0, 1, 2].map((c) => (as * (1 - ab) * s[c] + as * ab * m[c] + (1 - as) * ab * b[c]) / ao).concat([ao]);
  }
}

// A clipped layer onto its base: within the base's alpha.
function atop(dst, src, mode, opacity) {
  const f = BLENDS[mode] || null;
  for (let i = 0; i < W * H; ++i) {
    const b = dst[i], s = src[i];
    const as = s[3] * opacity;
    if (as <= 0 || b[3] <= 0) continue;
    const m = f ? f(b.slice(0, 3), s.slice(0, 3)) : s.slice(0, 3);
    dst[i] = [0, 1, 2].map((c) => as * m[c] + (1 - as) * b[c]).concat([b[3]]);
  }
}

// A mask's value at every pixel: its rows, its fill around them, blurred by
// a Gaussian of standard deviation `feather` cut at three of them, then
// weakened by its density.
function maskValues(mask) {
  const at = (x, y) => {
    if (x >= mask.left && x < mask.left + mask.width && y >= mask.top && y < mask.top + mask.height)
      return mask.value(x - mask.left, y - mask.top);
    return mask.fill;
  };
  const out = new Array(W * H);
  const r = mask.feather ? Math.ceil(3 * mask.feather) : 0;
  const k = [];
  let sum = 0;
  for (let d = -r; d <= r; ++d) { const v = r ? Math.exp(-0.5 * d * d / (mask.feather * mask.feather)) : 1; k.push(v); sum += v; }
  for (let y = 0; y < H; ++y) for (let x = 0; x < W; ++x) {
    let v = 0;
    for (let dy = -r; dy <= r; ++dy) for (let dx = -r; dx <= r; ++dx) v += k[dy + r] * k[dx + r] / (sum * sum) * at(x + dx, y + dy);
    out[y * W + x] = 1 - (mask.density ?? 1) * (1 - v);
  }
  return out;
}

function ownPixels(layer) {
  const px = blank();
  if (layer.fill) {
    for (let i = 0; i < W * H; ++i) px[i] = [...layer.fill, 1];
  } else if (layer.pixels) {
    const { top, left, width, height } = layer.rect;
    for (let y = top; y < top + height; ++y) for (let x = left; x < left + width; ++x)
      if (x >= 0 && x < W && y >= 0 && y < H) px[y * W + x] = layer.sample(x - left, y - top);
  }
  return px;
}

function withMask(px, layer) {
  if (!layer.mask || layer.mask.disabled) return px;
  const m = maskValues(layer.mask);
  return px.map((p, i) => [p[0], p[1], p[2], p[3] * m[i]]);
}

const drawn = (l) => !l.hidden && !l.undrawable && (l.opacity ?? 1) > 0;

// A node's own picture, isolated, masks applied.
function nodePicture(node) {
  if (!node.children) return withMask(ownPixels(node), node);
  const buf = blank();
  composeList(node.children, buf);
  return withMask(buf, node);
}

function composeList(children, buf) {
  for (let i = 0; i < children.length;) {
    const base = children[i];
    let end = i + 1;
    while (end < children.length && children[end].clipping) ++end;
    const clipped = children.slice(i + 1, end);
    i = end;
    if (!drawn(base)) continue;
    const opacity = (base.opacity ?? 1) * (base.children ? 1 : (base.fillOpacity ?? 1));
    if (base.children && base.blendMode === 'pass through' && clipped.length === 0) {
      const before = buf.map((p) => p.slice());
      composeList(base.children, buf);
      const weight = base.mask && !base.mask.disabled ? maskValues(base.mask) : new Array(W * H).fill(1);
      for (let p = 0; p < W * H; ++p) {
        const k = opacity * weight[p], a = buf[p], b = before[p];
        const alpha = b[3] + k * (a[3] - b[3]);
        buf[p] = alpha <= 0 ? [0, 0, 0, 0]
          : [0, 1, 2].map((c) => (b[c] * b[3] + k * (a[c] * a[3] - b[c] * b[3])) / alpha).concat([alpha]);
      }
      continue;
    }
    const iso = nodePicture(base);
    for (const c of clipped) if (drawn(c)) atop(iso, nodePicture(c), c.blendMode || 'normal', (c.opacity ?? 1) * (c.children ? 1 : (c.fillOpacity ?? 1)));
    over(buf, iso, base.blendMode === 'pass through' ? 'normal' : (base.blendMode || 'normal'), opacity);
  }
}

// ---- writing ----
function imageData(width, height, depth, sample) {
  const data = depth === 16 ? new Uint16Array(width * height * 4) : new Uint8ClampedArray(width * height * 4);
  const max = depth === 16 ? 65535 : 255;
  for (let y = 0; y < height; ++y) for (let x = 0; x < width; ++x) {
    const p = sample(x, y);
    for (let c = 0; c < 4; ++c) data[4 * (y * width + x) + c] = Math.round(clamp(p[c]) * max);
  }
  return { width, height, data };
}

// Samples as stored: 16-bit values that are not multiples of 257, so that 16 bits are read as such.
function quantised(sample, depth) {
  const max = depth === 16 ? 65535 : 255;
  return (x, y) => sample(x, y).map((v) => Math.round(clamp(v) * max) / max);
}

// PackBits of one row: literal runs of at most 128 bytes.
function packBits(row) {
  const out = [];
  for (let i = 0; i < row.length; i += 128) {
    const n = Math.min(128, row.length - i);
    out.push(n - 1, ...row.slice(i, i + n));
  }
  return out;
}

// A layer's channels as stored raw (0) or in PackBits (1), for the forms ag-psd leaves to its caller.
function rawChannels(layer, depth, compression) {
  const max = depth === 16 ? 65535 : 255;
  const channel = (id, width, height, value) => {
    const rows = [];
    for (let y = 0; y < height; ++y) {
      const row = [];
      for (let x = 0; x < width; ++x) {
        const v = Math.round(clamp(value(x, y)) * max);
        if (depth === 16) row.push(v >> 8, v & 255); else row.push(v);
      }
      rows.push(row);
    }
    let data;
    if (compression === 0) {
      data = rows.flat();
    } else {
      const packed = rows.map(packBits);
      data = packed.flatMap((p) => [p.length >> 8, p.length & 255]).concat(packed.flat());
    }
    return { id, compression, data: Uint8Array.from(data) };
  };
  const { width, height } = layer.rect;
  const channels = [[-1, 3], [0, 0], [1, 1], [2, 2]].map(([id, c]) => channel(id, width, height, (x, y) => layer.sample(x, y)[c]));
  if (layer.mask) channels.push(channel(-2, layer.mask.width, layer.mask.height, layer.mask.value));
  return { colorMode: 3, bitsPerChannel: depth, large: false, channels };
}

function toAgLayer(l, depth, form) {
  const out = { name: l.name, blendMode: l.blendMode || 'normal', opacity: l.opacity ?? 1, hidden: !!l.hidden,
    clipping: !!l.clipping };
  if (l.fillOpacity !== undefined) out.fillOpacity = l.fillOpacity;
  if (l.children) {
    out.children = l.children.map((c) => toAgLayer(c, depth, form));
    out.opened = true;
  } else if (l.pixels) {
    const { top, left, width, height } = l.rect;
    Object.assign(out, { top, left, bottom: top + height, right: left + width });
    if (form === 'raw' || form === 'rle') out.rawData = rawChannels(l, depth, form === 'raw' ? 0 : 1);
    else out.imageData = imageData(width, height, depth, l.sample);
  }
  if (l.agExtra) Object.assign(out, l.agExtra);
  if (l.mask) {
    const m = l.mask;
    out.mask = { top: m.top, left: m.left, bottom: m.top + m.height, right: m.left + m.width, defaultColor: Math.round(m.fill * 255),
      disabled: !!m.disabled,
      imageData: imageData(m.width, m.height, depth, (x, y) => { const v = m.value(x, y); return [v, v, v, 1]; }) };
    if (m.density !== undefined) out.mask.userMaskDensity = m.density;
    if (m.feather !== undefined) out.mask.userMaskFeather = m.feather;
  }
  return out;
}

// The layers' samples as the file stores them, so the reference sees what the reader reads.
function storedSamples(l, depth) {
  if (l.pixels) l.sample = quantised(l.sample, depth);
  if (l.mask) {
    const v = l.mask.value, max = depth === 16 ? 65535 : 255;
    l.mask.value = (x, y) => Math.round(clamp(v(x, y)) * max) / max;
  }
  (l.children || []).forEach((c) => storedSamples(c, depth));
}

function write(dir, name, layers, { depth = 8, form = 'rle', merged = true } = {}) {
  layers.forEach((l) => storedSamples(l, depth));
  const buf = blank();
  composeList(layers, buf);
  const psd = {
    width: W, height: H, bitsPerChannel: depth, colorMode: 3,
    children: layers.map((l) => toAgLayer(l, depth, form)),
    imageData: imageData(W, H, depth, (x, y) => buf[y * W + x]),
  };
  // Without a real merged picture the file's own readers build it from the layers.
  if (!merged) psd.imageResources = { versionInfo: { hasRealMergedData: false, writerName: 'psd_fixtures', readerName: 'psd_fixtures', fileVersion: 1 } };
  const bytes = writePsdBuffer(psd, { compress: form === 'zip', noBackground: true, generateThumbnail: false });
  fs.writeFileSync(path.join(dir, name + '.psd'), bytes);
}

// ---- the fixtures ----
const pixels = (name, sample, extra = {}) =>
  Object.assign({ name, pixels: true, rect: { top: 0, left: 0, width: W, height: H }, sample }, extra);
const bg = () => pixels('Background', background);

function main() {
  const dir = process.argv[2];
  if (!dir) throw new Error('usage: node psd_fixtures.cjs <folder>');
  fs.mkdirSync(dir, { recursive: true });
  // Every blend key over an opaque background, at 90 % opacity and with transparency of its own.
  for (const mode of Object.keys(BLENDS)) {
    write(dir, 'blend_' + mode.replace(/ /g, '_'), [bg(), pixels('Top', upper, { blendMode: mode, opacity: 0.9 })]);
  }
  // Dissolve: its speckle is the writer's own; the reference draws it as Normal and the reader names it.
  write(dir, 'blend_dissolve', [bg(), pixels('Speckle', upper, { blendMode: 'dissolve' })]);
  // Clipping: a round base, a Multiply and a half-opaque Normal layer clipped to it, an unclipped layer above.
  write(dir, 'clipping', [bg(),
    pixels('Base', disc, { opacity: 0.8 }),
    pixels('Shade', stripes, { blendMode: 'multiply', clipping: true }),
    pixels('Tint', upper, { opacity: 0.5, clipping: true }),
    pixels('Over', (x, y) => [0.2, 0.8, 0.3, x === y ? 1 : 0])]);
  // A group clipped to (a group as a base), in Screen.
  write(dir, 'clipping_group_base', [bg(),
    { name: 'Shapes', children: [pixels('Disc', disc), pixels('Bar', (x, y) => [0.1, 0.2, 0.9, y > 10 ? 1 : 0])] },
    pixels('Light', stripes, { blendMode: 'screen', clipping: true })]);
  // Groups: isolated at half opacity in Multiply; passing through at 60 % with a Screen layer inside; nested; hidden.
  write(dir, 'group_opacity', [bg(),
    { name: 'Isolated', blendMode: 'multiply', opacity: 0.5,
      children: [pixels('Stripes', stripes), pixels('Top', upper, { blendMode: 'difference' })] }]);
  write(dir, 'group_pass_through', [bg(),
    { name: 'Through', blendMode: 'pass through', opacity: 0.6,
      children: [pixels('Screen', upper, { blendMode: 'screen' }), pixels('Disc', disc, { blendMode: 'overlay' })] }]);
  write(dir, 'group_nested_hidden', [bg(),
    { name: 'Outer', blendMode: 'normal', opacity: 0.75, children: [
      { name: 'Inner', blendMode: 'linear dodge', opacity: 0.5, children: [pixels('Stripes', stripes)] },
      { name: 'Hidden', hidden: true, children: [pixels('Never', () => [1, 0, 0, 1])] },
      pixels('Hidden layer', () => [0, 1, 0, 1], { hidden: true }),
      pixels('Disc', disc, { blendMode: 'hue' })] }]);
  // Masks: density, feather, a disabled one, a group's mask, fill opacity.
  const gradientMask = (extra) => Object.assign({ top: 2, left: 3, width: 10, height: 11, fill: 0,
    value: (x, y) => clamp((x * 25 + y * 3) / 255) }, extra);
  write(dir, 'mask_density', [bg(), pixels('Masked', upper, { mask: gradientMask({ density: 0.6 }) })]);
  write(dir, 'mask_feather', [bg(), pixels('Soft', stripes, { mask: gradientMask({ feather: 1.5, fill: 1 }) })]);
  write(dir, 'mask_disabled', [bg(), pixels('Unmasked', upper, { mask: gradientMask({ disabled: true }) })]);
  write(dir, 'mask_group', [bg(),
    { name: 'Masked group', blendMode: 'normal', mask: gradientMask({ density: 0.8 }),
      children: [pixels('Stripes', stripes), pixels('Disc', disc, { blendMode: 'multiply' })] },
    { name: 'Masked through', blendMode: 'pass through', mask: gradientMask({ top: 6, fill: 1 }),
      children: [pixels('Screen', upper, { blendMode: 'screen' })] }]);
  write(dir, 'fill_opacity', [bg(), pixels('Half fill', upper, { blendMode: 'linear dodge', fillOpacity: 0.5 })]);
  // Fill and shape layers without stored pixels: a solid colour is drawn; gradient, pattern, shape and adjustment are named.
  const solid = { name: 'Solid', fill: [0.2, 0.6, 0.9], opacity: 0.7, blendMode: 'multiply',
    agExtra: { vectorFill: { type: 'color', color: { r: 51, g: 153, b: 229.5 } } } };
  write(dir, 'fill_solid', [bg(), solid]);
  write(dir, 'fill_gradient', [bg(), { name: 'Gradient', undrawable: true, agExtra: { vectorFill: { type: 'solid', name: 'G',
    colorStops: [{ color: { r: 0, g: 0, b: 0 }, location: 0, midpoint: 50 }, { color: { r: 255, g: 255, b: 255 }, location: 4096, midpoint: 50 }],
    opacityStops: [{ opacity: 1, location: 0, midpoint: 50 }, { opacity: 1, location: 4096, midpoint: 50 }], style: 'linear', angle: 0 } } },
    pixels('Over', disc)]);
  write(dir, 'fill_pattern', [bg(), { name: 'Pattern', undrawable: true,
    agExtra: { vectorFill: { type: 'pattern', name: 'P', id: 'abc-pattern' } } }]);
  write(dir, 'shape', [bg(), { name: 'Shape', undrawable: true, agExtra: {
    vectorFill: { type: 'color', color: { r: 255, g: 0, b: 0 } },
    vectorMask: { paths: [{ open: false, fillRule: 'non-zero', knots: [
      { linked: false, points: [2, 2, 2, 2, 2, 2] }, { linked: false, points: [14, 2, 14, 2, 14, 2] },
      { linked: false, points: [14, 14, 14, 14, 14, 14] }] }] } } }]);
  write(dir, 'no_merged_gradient', [bg(), { name: 'Gradient', undrawable: true, agExtra: { vectorFill: { type: 'solid', name: 'G',
    colorStops: [{ color: { r: 0, g: 0, b: 0 }, location: 0, midpoint: 50 }, { color: { r: 255, g: 255, b: 255 }, location: 4096, midpoint: 50 }],
    opacityStops: [{ opacity: 1, location: 0, midpoint: 50 }, { opacity: 1, location: 4096, midpoint: 50 }], style: 'linear', angle: 0 } } },
    pixels('Over', disc, { blendMode: 'multiply' })], { merged: false });
  write(dir, 'adjustment', [bg(), { name: 'Invert', undrawable: true, agExtra: { adjustment: { type: 'invert' } } }]);
  // Depths and forms: 8 bits raw, PackBits and deflated; 16 bits raw, PackBits and deflated with prediction.
  const mixed = () => [bg(),
    pixels('Part', upper, { blendMode: 'overlay', rect: { top: 3, left: -2, width: 12, height: 9 },
      mask: gradientMask({ density: 0.9 }) }),
    pixels('Clip', stripes, { blendMode: 'soft light', clipping: true })];
  for (const [depth, form] of [[8, 'raw'], [8, 'rle'], [8, 'zip'], [16, 'raw'], [16, 'rle'], [16, 'zip']])
    write(dir, `form_${depth}_${form}`, mixed(), { depth, form });
  write(dir, 'blend_16_subtract', [bg(), pixels('Top', upper, { blendMode: 'subtract' })], { depth: 16, form: 'zip' });
}

main();
