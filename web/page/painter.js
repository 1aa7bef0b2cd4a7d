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

  // Walks the operations, handing each to the matching function.
  function each(list, f) {
    const o = list.ops;
    let i = 0;
    while (i < o.length) {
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

  function sampleCanvas(list, cols, rows, at) {
    const c = document.createElement('canvas');
    c.width = cols;
    c.height = rows;
    const pixels = new ImageData(new Uint8ClampedArray(list.bytes.buffer, list.bytes.byteOffset + at, 4 * cols * rows), cols, rows);
    c.getContext('2d').putImageData(pixels, 0, 0);
    return c;
  }

  // Paints the list on ctx, whose canvas is `width` x `height` pixels: the
  // frame view zoomed by `zoom` about the canvas's top left, then moved by
  // (panX, panY) device pixels; the background first unless transparent.
  function paint(ctx, list, { zoom = 1, panX = 0, panY = 0, background = '#000000' } = {}) {
    const v = frameView(list.size);
    const s = v.scale * zoom;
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
    const toDevice = () => ctx.setTransform(...device);
    toDevice();
    const dx = (x) => (x - v.left) * s + panX;
    const dy = (y) => (v.top - y) * s + panY;
    each(list, {
      fill(fill, outline, width, round, pts) {
        path(ctx, pts, true);
        ctx.fillStyle = css(fill);
        ctx.fill('evenodd');
        if (width > 0) {
          ctx.strokeStyle = css(outline);
          ctx.lineWidth = width;
          ends(ctx, round);
          ctx.stroke();
        }
      },
      stroke(colour, width, round, closed, pts) {
        path(ctx, pts, closed);
        ctx.strokeStyle = css(colour);
        ctx.lineWidth = Math.max(width, px);
        ends(ctx, round);
        ctx.stroke();
      },
      hairline(colour, closed, pts) {
        path(ctx, pts, closed);
        ctx.strokeStyle = css(colour);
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
        ctx.setTransform(1, 0, 0, 1, 0, 0);
        ctx.fillStyle = css(colour);
        ctx.fillRect(l, t, r - l + 1, 1);
        ctx.fillRect(l, b, r - l + 1, 1);
        ctx.fillRect(l, t, 1, b - t + 1);
        ctx.fillRect(r, t, 1, b - t + 1);
        toDevice();
      },
      image(left, top, cellW, cellH, cols, rows, at, enlarged) {
        const c = sampleCanvas(list, cols, rows, at);
        ctx.save();
        ctx.translate(left, top);
        ctx.scale(cellW, cellH);
        ctx.imageSmoothingEnabled = !enlarged;
        ctx.drawImage(c, 0, 0);
        ctx.restore();
      },
      text(colour, f, str) {
        ctx.save();
        ctx.transform(f[0], f[1], f[2], f[3], f[4], f[5]);
        ctx.font = FONT;
        ctx.textBaseline = 'alphabetic';
        ctx.fillStyle = css(colour);
        ctx.fillText(str, 0, 0);
        ctx.restore();
      },
      textBox(colour, f, e) {
        ctx.save();
        ctx.transform(f[0], f[1], f[2], f[3], f[4], f[5]);
        ctx.beginPath();
        ctx.rect(e[0], e[1], e[2] - e[0], e[3] - e[1]);
        ctx.restore();
        ctx.strokeStyle = css(colour);
        ctx.lineWidth = px;
        ctx.lineCap = 'butt';
        ctx.lineJoin = 'bevel';
        ctx.stroke();
      },
    });
    ctx.setTransform(1, 0, 0, 1, 0, 0);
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

  // The list as an SVG document of list.size pixels square.
  function svg(list, { background = '#000000' } = {}) {
    const v = frameView(list.size);
    const s = v.scale;
    const px = 1 / s;
    const out = [];
    out.push(`<svg xmlns="http://www.w3.org/2000/svg" width="${v.size}" height="${v.size}" viewBox="0 0 ${v.size} ${v.size}">`);
    if (background !== 'transparent') out.push(`<rect width="100%" height="100%" fill="${background}"/>`);
    out.push(`<g transform="matrix(${s} 0 0 ${-s} ${-v.left * s} ${v.top * s})" fill="none">`);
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
        const url = sampleCanvas(list, cols, rows, at).toDataURL('image/png');
        out.push(`<image transform="matrix(${cellW} 0 0 ${cellH} ${left} ${top})" width="${cols}" height="${rows}" preserveAspectRatio="none"${enlarged ? ' style="image-rendering:pixelated"' : ''} href="${url}"/>`);
      },
      text(colour, f, str) {
        out.push(`<text transform="matrix(${Array.from(f).join(' ')})" font-family="DejaVu Sans, sans-serif" font-size="${EM}" fill="${css(colour)}" xml:space="preserve">${escapeXml(str)}</text>`);
      },
      textBox(colour, f, e) {
        out.push(`<rect transform="matrix(${Array.from(f).join(' ')})" x="${e[0]}" y="${e[1]}" width="${e[2] - e[0]}" height="${e[3] - e[1]}" stroke="${css(colour)}" stroke-width="1" vector-effect="non-scaling-stroke"/>`);
      },
    });
    out.push('</g></svg>');
    return out.join('\n');
  }

  return { paint, svg, frameView };
})();
