// Dropped data as text and bytes: clean addresses, the image addresses of a piece of HTML and the best of them,
// local paths of file addresses, data addresses as bytes, and image bytes with a file name that fits them.

import { isEmbeddableImageExt, isEmbeddableImagePath } from "../canvas/media/imageFormats";
import { PIN_BOARD_IMAGE_HOST } from "./pinBoard";

export interface CollectedImage {
  bytes: Uint8Array;
  name: string;
}

export type ImageKind = "jpg" | "png" | "gif" | "webp" | "bmp" | "avif" | "heic" | "ico" | "dib" | "svg";

/** "drop_" + the time in milliseconds + "." + ext: the name of bytes that come without a usable one. */
export function generatedDropName(ext: string): string {
  return `drop_${Date.now()}.${ext}`;
}

export function normalizeDropUrl(text: string | null | undefined): string {
  let s = (text ?? "").trim();
  if (!s) return "";
  if (s.startsWith("//")) s = `https:${s}`;
  return s.replace(/&amp;/gi, "&").replace(/\\\//g, "/");
}

/** Whether an address looks like a picture by itself, so that no page needs to be fetched to find one. */
export function isLikelyImageUrl(address: string): boolean {
  const url = normalizeDropUrl(address);
  if (!url) return false;
  if (/^(data:image\/|file:)/i.test(url) || url.toLowerCase().includes(`${PIN_BOARD_IMAGE_HOST}/`)) return true;
  if (isEmbeddableImagePath(url)) return true;
  const segment = hostOf(url)?.pathname.split("/").pop();
  return !!segment && isEmbeddableImageExt(segment);
}

/** The addresses of a text/uri-list: its lines, trimmed, without blanks and comments. */
export function parseUriList(text: string): string[] {
  return text.split(/\r?\n/).map((l) => l.trim()).filter((l) => l && !l.startsWith("#"));
}

/** The address of a "type:name:address" line as browsers put it on a dragged download, or null. */
export function parseDownloadUrlLine(line: string): string | null {
  const t = line.trim();
  const whole = /^[^:]*:[^:]*:((?:https?:\/\/|file:\/\/|data:).*)$/i.exec(t);
  if (whole) return whole[1];
  const parts = t.split(":");
  if (parts.length < 3) return null;
  const rest = parts.slice(2).join(":");
  return /^(https?:\/\/|file:|data:)/i.test(rest) ? rest : null;
}

export function isGifUrl(address: string): boolean {
  if (/^data:image\/gif/i.test(address)) return true;
  const url = hostOf(address);
  return url ? /\.gif$/i.test(url.pathname) : /\.gif(?:[?#]|$)/i.test(address);
}

export function isGifImage(image: CollectedImage): boolean {
  return /\.gif$/i.test(image.name) || sniffImageKind(image.bytes) === "gif";
}

/** The local path of a file: address, or null; a malformed percent escape throws. */
export function fileUrlToPath(address: string): string | null {
  if (!/^file:/i.test(address)) return null;
  let rest = decodeURIComponent(address.replace(/^file:\/\//i, ""));
  // "localhost" names this machine: what follows is an absolute path.
  if (/^localhost\//i.test(rest)) rest = rest.slice("localhost".length);
  if (rest.startsWith("///")) rest = `/${rest.slice(3)}`;
  else if (rest.startsWith("//")) rest = `/${rest.slice(2)}`;
  if (/^\/[A-Za-z]:/.test(rest)) rest = rest.slice(1);
  if (/^[A-Za-z]:/.test(rest)) rest = rest.replace(/\//g, "\\");
  return rest;
}

function percentDecodeToBytes(text: string): Uint8Array {
  const out: number[] = [];
  for (let i = 0; i < text.length; i++) {
    if (text[i] === "%") {
      const hex = text.slice(i + 1, i + 3);
      if (!/^[0-9A-Fa-f]{2}$/.test(hex)) throw new Error("malformed percent escape");
      out.push(parseInt(hex, 16));
      i += 2;
    } else {
      out.push(text.charCodeAt(i) & 0xff);
    }
  }
  return Uint8Array.from(out);
}

export function decodeDataImageUrl(address: string): CollectedImage | null {
  const m = /^data:([^;,]*)(;base64)?,([\s\S]*)$/i.exec(address.trim());
  if (!m) return null;
  const type = (m[1] || "image/png").toLowerCase();
  if (!type.startsWith("image/") && type !== "application/octet-stream") return null;
  try {
    const bytes = m[2] ? Uint8Array.from(atob(m[3].replace(/\s+/g, "")), (c) => c.charCodeAt(0)) : percentDecodeToBytes(m[3]);
    const ext = /jpe?g/.test(type) ? "jpg" : (["gif", "webp", "svg", "bmp"].find((w) => type.includes(w)) ?? "png");
    return { bytes, name: generatedDropName(ext) };
  } catch {
    return null;
  }
}

export function pushUniqueDropUrl(list: string[], address: string): void {
  const url = normalizeDropUrl(address);
  if (url && !list.includes(url)) list.push(url);
}

function escapeRegExp(s: string): string {
  return s.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
}

const PIN_IMAGE = escapeRegExp(PIN_BOARD_IMAGE_HOST);

/** Image addresses in HTML: src attributes, srcset entries, CSS url() values, then bare pin-board image addresses. */
export function extractImgSrcsFromHtml(html: string): string[] {
  const out: string[] = [];
  for (const m of html.matchAll(/[\s.]src\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s>]+))/gi)) pushUniqueDropUrl(out, m[1] ?? m[2] ?? m[3]);
  for (const m of html.matchAll(/srcset\s*=\s*(?:"([^"]*)"|'([^']*)')/gi)) {
    for (const candidate of (m[1] ?? m[2]).split(",")) pushUniqueDropUrl(out, candidate.trim().split(/\s+/)[0] ?? "");
  }
  for (const m of html.matchAll(/url\(\s*(?:"([^"]*)"|'([^']*)'|([^"')\s]+))\s*\)/gi)) pushUniqueDropUrl(out, m[1] ?? m[2] ?? m[3]);
  for (const m of html.matchAll(new RegExp(`https?://${PIN_IMAGE}/[^\\s"'<>\\\\]*`, "gi"))) pushUniqueDropUrl(out, m[0]);
  return out;
}

function hostOf(address: string): URL | null {
  try {
    return new URL(address);
  } catch {
    return null;
  }
}

/** How likely an address is to be the picture the HTML is about: larger and original beats thumbnails. */
export function scoreImageUrl(address: string, html: string): number {
  let score = 0;
  if (/^data:image\//i.test(address)) score += 40;
  if (html.includes(`src="${address}"`) || html.includes(`src='${address}'`)) score += 120;
  if (/[?&]src=/.test(html) && html.includes(address)) score += 20;
  if (/thumb|thumbnail|tiny|small|icon|_s\.|\/s\d+\/|\/\d+x\d+\//i.test(address)) score -= 100;
  const url = hostOf(address);
  if (url && url.hostname.toLowerCase() === PIN_BOARD_IMAGE_HOST) {
    if (/^\/originals\//i.test(url.pathname)) score += 220;
  }
  if (new RegExp(`${PIN_IMAGE}/\\d+x/`, "i").test(address)) score -= 90;
  const width = /[?&](?:w|width)=(\d+)/i.exec(address);
  if (width) score += Math.min(80, Number(width[1]) / 20);
  const height = /[?&](?:h|height)=(\d+)/i.exec(address);
  if (height) score += Math.min(40, Number(height[1]) / 40);
  const at = escapeRegExp(address);
  const density = new RegExp(`${at}\\s+(\\d+(?:\\.\\d+)?)x`).exec(html);
  if (density) score += 30 * Number(density[1]);
  const srcWidth = new RegExp(`${at}\\s+(\\d+)w`).exec(html);
  if (srcWidth) score += Math.min(90, Number(srcWidth[1]) / 20);
  if (/\.(png|jpe?g|webp|gif|avif)(\?|$)/i.test(address)) score += 10;
  return score;
}

/** With count above 1 every address scoring above −50, in order; else the one best (earliest of equals). */
export function pickPrimaryImageUrls(addresses: string[], html: string, count: number): string[] {
  const urls: string[] = [];
  for (const a of addresses) pushUniqueDropUrl(urls, a);
  if (urls.length === 0) return [];
  if (count > 1) return urls.filter((u) => scoreImageUrl(u, html) > -50);
  let best = urls[0];
  let bestScore = scoreImageUrl(best, html);
  for (const u of urls.slice(1)) {
    const s = scoreImageUrl(u, html);
    if (s > bestScore) [best, bestScore] = [u, s];
  }
  return [best];
}

const ascii = (b: Uint8Array, from: number, to: number) => String.fromCharCode(...b.subarray(from, to));

export function sniffImageKind(b: Uint8Array): ImageKind | null {
  if (b.length >= 3 && b[0] === 0xff && b[1] === 0xd8 && b[2] === 0xff) return "jpg";
  if (b.length >= 8 && b[0] === 0x89 && b[1] === 0x50 && b[2] === 0x4e && b[3] === 0x47) return "png";
  if (b.length >= 6 && ascii(b, 0, 3) === "GIF") return "gif";
  if (b.length >= 12 && ascii(b, 0, 4) === "RIFF" && ascii(b, 8, 12) === "WEBP") return "webp";
  if (b.length >= 2 && ascii(b, 0, 2) === "BM") return "bmp";
  const brand = b.length >= 12 ? ascii(b, 8, 12).toLowerCase() : "";
  if (brand && ascii(b, 4, 8) === "ftyp" && (brand === "avif" || brand === "avis")) return "avif";
  if (["heic", "heix", "hevc", "hevx", "mif1", "msf1"].includes(brand)) return "heic";
  if (b.length >= 4 && b[0] === 0 && b[1] === 0 && b[2] === 1 && b[3] === 0) return "ico";
  if (b.length >= 40) {
    const size = new DataView(b.buffer, b.byteOffset, 4).getUint32(0, true);
    if (size === 40 || size === 108 || size === 124) return "dib";
  }
  const head = new TextDecoder().decode(b.subarray(0, 64)).trimStart();
  if (/^<svg[\s>]/.test(head) || /^<\?xml/i.test(head)) return "svg";
  return null;
}

/** The name with the extension of the sniffed kind: Photo.JPG stays for "jpg", photo.jpeg becomes photo.jpg. */
export function applySniffedImageName(name: string, kind: ImageKind | null): string {
  if (!kind || kind === "dib") return name;
  const ext = /\.([A-Za-z0-9]+)$/.exec(name);
  const dot = name.lastIndexOf(".");
  const stem = (dot >= 0 ? name.slice(0, dot) : name) || generatedDropName(kind).replace(/\.[^.]+$/, "");
  if (ext && ext[1].toLowerCase() === kind) return name;
  return `${stem}.${kind}`;
}

/** A bare bitmap header gets the 14-byte file header that makes it a .bmp file. */
export function dibToBmp(bytes: Uint8Array): Uint8Array {
  if (bytes.length >= 2 && bytes[0] === 0x42 && bytes[1] === 0x4d) return bytes;
  const out = new Uint8Array(14 + bytes.length);
  const view = new DataView(out.buffer);
  out[0] = 0x42;
  out[1] = 0x4d;
  view.setUint32(2, 14 + bytes.length, true);
  const headerSize = bytes.length >= 4 ? new DataView(bytes.buffer, bytes.byteOffset, 4).getUint32(0, true) : 0;
  view.setUint32(10, 14 + Math.max(40, headerSize), true);
  out.set(bytes, 14);
  return out;
}
