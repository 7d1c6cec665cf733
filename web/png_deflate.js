// A PNG whose picture data are stored deflate blocks (as the page's writer leaves them), with
// the same picture data compressed by the browser (CompressionStream): the same file, smaller.
'use strict';
window.cardioluxRecompressPng = async (bytes) => {
  const crcTable = new Uint32Array(256).map((_, n) => {
    let c = n;
    for (let k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  const crc = (data) => {
    let c = 0xFFFFFFFF;
    for (const b of data) c = crcTable[(c ^ b) & 255] ^ (c >>> 8);
    return (c ^ 0xFFFFFFFF) >>> 0;
  };
  const through = async (data, stream) =>
    new Uint8Array(await new Response(new Blob([data]).stream().pipeThrough(stream)).arrayBuffer());
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const before = [], after = [], idat = [];
  for (let at = 8; at + 12 <= bytes.length;) {
    const length = view.getUint32(at);
    const type = String.fromCharCode(...bytes.subarray(at + 4, at + 8));
    const whole = bytes.subarray(at, at + 12 + length);
    if (type === 'IDAT') idat.push(bytes.subarray(at + 8, at + 8 + length));
    else (idat.length ? after : before).push(whole);
    at += 12 + length;
  }
  if (!idat.length) return bytes;
  const raw = await through(new Blob(idat), new DecompressionStream('deflate'));
  const packed = await through(raw, new CompressionStream('deflate'));
  if (packed.length >= idat.reduce((n, d) => n + d.length, 0)) return bytes;
  const chunk = new Uint8Array(12 + packed.length);
  const out = new DataView(chunk.buffer);
  out.setUint32(0, packed.length);
  chunk.set([73, 68, 65, 84], 4);  // IDAT
  chunk.set(packed, 8);
  out.setUint32(8 + packed.length, crc(chunk.subarray(4, 8 + packed.length)));
  return new Uint8Array(await new Blob([bytes.subarray(0, 8), ...before, chunk, ...after]).arrayBuffer());
};
