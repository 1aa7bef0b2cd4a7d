// Paints a drawing list (the module's, in SCODL units) on a canvas, and
// writes it as SVG, by the drawing rules of the tool's preview:
// - a filled polygon is filled even-odd in its fill colour, then, when the
//   line width is above 0, stroked in its outline colour at that width;
// - an outline polygon is stroked at its line width, at least one device
//   pixel; it closes when its last point repeats its first;
// - round ends and joins for line end 3, else butt ends and mitred joins;
// - a hairline is one device pixel wide with bevelled joins, a box one
//   device pixel on the device grid;
// - an image is its samples on its rectangle, sharp when enlarged;
// - a text is the Latin-1 string in the sans-serif face at an em of 1024
//   units of its frame, in the fill colour.
// It runs in the page's painting worker: a picture is painted in slices
// that end at a deadline, so that a newer request is heard between them.
'use strict';

const Painter = (() => {
  const EM = 1024;
  const FONT = `${EM}px "DejaVu Sans", sans-serif`;
  const OP = { Fill: 1, Stroke: 2, Hairline: 3, Box: 4, Image: 5, Text: 6, TextBox: 7 };

  function css(rgb) {
    return '#' + (rgb | 0).toString(16).padStart(6, '0');
  }

  function latin1(bytes, at, n) {
    let s = '';
    for (let i = 0; i < n; i += 4096) {
      s += String.fromCharCode.apply(null, bytes.subarray(at + i, at + Math.min(n, i + 4096)));
    }
    return s;
  }

  // The frame view of a list made for `size` pixels: SCODL -32767..32767.
  function frameView(size) {
    const scale = size / 65534;
    return { size, scale, left: -32767, top: 32767 };
  }

  // Walks the operations from index `from`, handing each to the matching
  // function, until the end or, when a deadline is given, until the first
  // operation past it; returns the index to go on from, or -1 at the end.
  function each(list, f, from = 0, deadline = Infinity) {
    const o = list.ops;
    let i = from;
    let count = 0;
    while (i < o.length) {
      if ((++count & 255) === 0 && performance.now() > deadline) return i;
      const op = o[i];
      switch (op) {
        case OP.Fill: {
          const n = o[i + 5];
          f.fill(o[i + 1], o[i + 2], o[i + 3], o[i + 4] !== 0, o.subarray(i + 6, i + 6 + 2 * n));
          i += 6 + 2 * n;
          break;
        }
        case OP.Stroke: {
          const n = o[i + 5];
          f.stroke(o[i + 1], o[i + 2], o[i + 3] !== 0, o[i + 4] !== 0, o.subarray(i + 6, i + 6 + 2 * n));
          i += 6 + 2 * n;
          break;
        }
        case OP.Hairline: {
          const n = o[i + 3];
          f.hairline(o[i + 1], o[i + 2] !== 0, o.subarray(i + 4, i + 4 + 2 * n));
          i += 4 + 2 * n;
          break;
        }
        case OP.Box:
          f.box(o[i + 1], o[i + 2], o[i + 3], o[i + 4], o[i + 5]);
          i += 6;
          break;
        case OP.Image:
          f.image(o[i + 1], o[i + 2], o[i + 3], o[i + 4], o[i + 5], o[i + 6], o[i + 7], o[i + 8] !== 0);
          i += 9;
          break;
        case OP.Text:
          f.text(o[i + 1], o.subarray(i + 2, i + 8), latin1(list.bytes, o[i + 8], o[i + 9]));
          i += 10;
          break;
        case OP.TextBox:
          f.textBox(o[i + 1], o.subarray(i + 2, i + 8), o.subarray(i + 8, i + 12));
          i += 12;
          break;
        default:
          throw new Error(`unknown drawing operation ${op} at ${i}`);
      }
    }
    return -1;
  }

  function path(ctx, pts, close) {
    ctx.beginPath();
    ctx.moveTo(pts[0], pts[1]);
    for (let k = 2; k < pts.length; k += 2) ctx.lineTo(pts[k], pts[k + 1]);
    if (close) ctx.closePath();
  }

  function ends(ctx, round) {
    ctx.lineCap = round ? 'round' : 'butt';
    ctx.lineJoin = round ? 'round' : 'miter';
    ctx.miterLimit = 10;
  }

  // An image's samples on a canvas of their own, kept with the list for its
  // next painting while the kept ones hold fewer than KEPT_SAMPLES.
  const KEPT_SAMPLES = 16 * 1024 * 1024;
  const samples = new WeakMap(); // list -> { pixels, canvases: Map(at -> canvas) }
  function sampleCanvas(list, cols, rows, at) {
    let kept = samples.get(list);
    if (!kept) samples.set(list, kept = { pixels: 0, canvases: new Map() });
    const known = kept.canvases.get(at);
    if (known) return known;
    const c = makeSampleCanvas(list, cols, rows, at);
    if (kept.pixels + cols * rows <= KEPT_SAMPLES) {
      kept.pixels += cols * rows;
      kept.canvases.set(at, c);
    }
    return c;
  }
  function makeSampleCanvas(list, cols, rows, at) {
    const c = new OffscreenCanvas(cols, rows);
    const pixels = new ImageData(new Uint8ClampedArray(list.bytes.buffer, list.bytes.byteOffset + at, 4 * cols * rows), cols, rows);
    c.getContext('2d').putImageData(pixels, 0, 0);
    return c;
  }

  // Paints the list on ctx, whose canvas is `width` x `height` pixels: the
  // frame view zoomed by `zoom` about the canvas's top left, then moved by
  // (panX, panY) device pixels, all of it at `resolution` (a quarter for a
  // coarse picture of a quarter of the side); the background first unless
  // transparent. Returns a painting whose step(deadline) paints on until
  // the deadline and tells whether the picture is whole.
  function painting(ctx, list, { zoom = 1, panX = 0, panY = 0, background = '#000000', resolution = 1 } = {}) {
    const v = frameView(list.size);
    const s = v.scale * zoom * resolution;
    panX *= resolution;
    panY *= resolution;
    const device = [s, 0, 0, -s, -v.left * s + panX, v.top * s + panY];
    const px = 1 / s; // one device pixel in SCODL units
    const W = ctx.canvas.width;
    const H = ctx.canvas.height;
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.clearRect(0, 0, W, H);
    if (background !== 'transparent') {
      ctx.fillStyle = background;
      ctx.fillRect(0, 0, W, H);
    }
    // Boxes are drawn on the device grid, everything else in SCODL units;
    // a run of boxes keeps the grid, and a run of one colour its style.
    let onGrid = true;
    const toDevice = () => {
      if (!onGrid) return;
      ctx.setTransform(...device);
      onGrid = false;
    };
    const toGrid = () => {
      if (onGrid) return;
      ctx.setTransform(1, 0, 0, 1, 0, 0);
      onGrid = true;
    };
    // The face is set once: each text keeps it through its save and restore.
    ctx.font = FONT;
    ctx.textBaseline = 'alphabetic';
    let fillNow = null;
    let strokeNow = null;
    const fillWith = (rgb) => {
      if (rgb !== fillNow) ctx.fillStyle = css(rgb);
      fillNow = rgb;
    };
    const strokeWith = (rgb) => {
      if (rgb !== strokeNow) ctx.strokeStyle = css(rgb);
      strokeNow = rgb;
    };
    const dx = (x) => (x - v.left) * s + panX;
    const dy = (y) => (v.top - y) * s + panY;
    const draw = {
      fill(fill, outline, width, round, pts) {
        toDevice();
        path(ctx, pts, true);
        fillWith(fill);
        ctx.fill('evenodd');
        if (width > 0) {
          strokeWith(outline);
          ctx.lineWidth = width;
          ends(ctx, round);
          ctx.stroke();
        }
      },
      stroke(colour, width, round, closed, pts) {
        toDevice();
        path(ctx, pts, closed);
        strokeWith(colour);
        ctx.lineWidth = Math.max(width, px);
        ends(ctx, round);
        ctx.stroke();
      },
      hairline(colour, closed, pts) {
        toDevice();
        path(ctx, pts, closed);
        strokeWith(colour);
        ctx.lineWidth = px;
        ctx.lineCap = 'butt';
        ctx.lineJoin = 'bevel';
        ctx.stroke();
      },
      box(colour, x0, y0, x1, y1) {
        const clampX = (x) => Math.min(Math.max(x, -1), W + 1);
        const clampY = (y) => Math.min(Math.max(y, -1), H + 1);
        const l = Math.floor(clampX(dx(Math.min(x0, x1))));
        const r = Math.floor(clampX(dx(Math.max(x0, x1))));
        const t = Math.floor(clampY(dy(Math.max(y0, y1))));
        const b = Math.floor(clampY(dy(Math.min(y0, y1))));
        toGrid();
        if (l === r || t === b) {
          fillWith(colour);
          ctx.fillRect(l, t, r - l + 1, b - t + 1);
          return;
        }
        // A stroke one pixel wide along the pixels' centres covers the
        // pixels from l to r and t to b, and only those.
        strokeWith(colour);
        ctx.lineWidth = 1;
        ctx.lineJoin = 'miter';
        ctx.strokeRect(l + 0.5, t + 0.5, r - l, b - t);
      },
      image(left, top, cellW, cellH, cols, rows, at, enlarged) {
        toDevice();
        const c = sampleCanvas(list, cols, rows, at);
        ctx.save();
        ctx.translate(left, top);
        ctx.scale(cellW, cellH);
        ctx.imageSmoothingEnabled = !enlarged;
        ctx.drawImage(c, 0, 0);
        ctx.restore();
      },
      text(colour, f, str) {
        toDevice();
        ctx.save();
        ctx.transform(f[0], f[1], f[2], f[3], f[4], f[5]);
        ctx.fillStyle = css(colour);
        ctx.fillText(str, 0, 0);
        ctx.restore();
      },
      textBox(colour, f, e) {
        toDevice();
        ctx.save();
        ctx.transform(f[0], f[1], f[2], f[3], f[4], f[5]);
        ctx.beginPath();
        ctx.rect(e[0], e[1], e[2] - e[0], e[3] - e[1]);
        ctx.restore();
        strokeWith(colour);
        ctx.lineWidth = px;
        ctx.lineCap = 'butt';
        ctx.lineJoin = 'bevel';
        ctx.stroke();
      },
    };
    let at = 0;
    return {
      step(deadline = Infinity) {
        if (at >= 0) at = each(list, draw, at, deadline);
        return at < 0;
      },
    };
  }

  // The whole picture at once.
  function paint(ctx, list, options) {
    painting(ctx, list, options).step();
  }

  function escapeXml(s) {
    return s.replace(/[&<>"]/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;' }[c]))
      // XML 1.0 has no control characters but tab, newline and return.
      .replace(/[\u0000-\u0008\u000b\u000c\u000e-\u001f]/g, '\ufffd');
  }

  function points(pts) {
    let d = `M${pts[0]} ${pts[1]}`;
    for (let k = 2; k < pts.length; k += 2) d += `L${pts[k]} ${pts[k + 1]}`;
    return d;
  }

  function lineAttrs(width, round) {
    return `stroke-width="${width}" stroke-linecap="${round ? 'round' : 'butt'}" stroke-linejoin="${round ? 'round' : 'miter'}" stroke-miterlimit="10"`;
  }

  async function dataUrl(canvas) {
    const bytes = new Uint8Array(await (await canvas.convertToBlob({ type: 'image/png' })).arrayBuffer());
    let s = '';
    for (let i = 0; i < bytes.length; i += 4096) s += String.fromCharCode.apply(null, bytes.subarray(i, i + 4096));
    return 'data:image/png;base64,' + btoa(s);
  }

  // The list as an SVG document of list.size pixels square.
  async function svg(list, { background = '#000000' } = {}) {
    const v = frameView(list.size);
    const s = v.scale;
    const px = 1 / s;
    const out = [];
    out.push(`<svg xmlns="http://www.w3.org/2000/svg" width="${v.size}" height="${v.size}" viewBox="0 0 ${v.size} ${v.size}">`);
    if (background !== 'transparent') out.push(`<rect width="100%" height="100%" fill="${background}"/>`);
    out.push(`<g transform="matrix(${s} 0 0 ${-s} ${-v.left * s} ${v.top * s})" fill="none">`);
    const images = [];
    each(list, {
      fill(fill, outline, width, round, pts) {
        const stroke = width > 0 ? ` stroke="${css(outline)}" ${lineAttrs(width, round)}` : '';
        out.push(`<path d="${points(pts)}Z" fill="${css(fill)}" fill-rule="evenodd"${stroke}/>`);
      },
      stroke(colour, width, round, closed, pts) {
        out.push(`<path d="${points(pts)}${closed ? 'Z' : ''}" stroke="${css(colour)}" ${lineAttrs(Math.max(width, px), round)}/>`);
      },
      hairline(colour, closed, pts) {
        out.push(`<path d="${points(pts)}${closed ? 'Z' : ''}" stroke="${css(colour)}" stroke-width="${px}" stroke-linejoin="bevel"/>`);
      },
      box(colour, x0, y0, x1, y1) {
        out.push(`<rect x="${Math.min(x0, x1)}" y="${Math.min(y0, y1)}" width="${Math.abs(x1 - x0)}" height="${Math.abs(y1 - y0)}" stroke="${css(colour)}" stroke-width="${px}"/>`);
      },
      image(left, top, cellW, cellH, cols, rows, at, enlarged) {
        // The samples' PNG goes in where its place is kept, once made.
        images.push({ at: out.length, canvas: sampleCanvas(list, cols, rows, at) });
        out.push(`<image transform="matrix(${cellW} 0 0 ${cellH} ${left} ${top})" width="${cols}" height="${rows}" preserveAspectRatio="none"${enlarged ? ' style="image-rendering:pixelated"' : ''} href="`);
      },
      text(colour, f, str) {
        out.push(`<text transform="matrix(${Array.from(f).join(' ')})" font-family="DejaVu Sans, sans-serif" font-size="${EM}" fill="${css(colour)}" xml:space="preserve">${escapeXml(str)}</text>`);
      },
      textBox(colour, f, e) {
        out.push(`<rect transform="matrix(${Array.from(f).join(' ')})" x="${e[0]}" y="${e[1]}" width="${e[2] - e[0]}" height="${e[3] - e[1]}" stroke="${css(colour)}" stroke-width="1" vector-effect="non-scaling-stroke"/>`);
      },
    });
    out.push('</g></svg>');
    for (const image of images) out[image.at] += `${await dataUrl(image.canvas)}"/>`;
    return out.join('\n');
  }

  return { paint, painting, svg, frameView };
})();
