// SVG text: its intrinsic size read from the root tag, and the root rewritten for a raster level.

import { gunzipSync } from "fflate";

export const SVG_LEVELS = [256, 512, 1024, 2048, 4096] as const;
const RETIRE_MS = 2500;

export function svgTextureLevel(worldWidth: number, worldHeight: number, zoom: number, pixelRatio: number): number {
  const s = Math.max(worldWidth, worldHeight, 1) * Math.max(zoom, 0.01) * Math.max(pixelRatio, 1);
  return SVG_LEVELS.find((l) => l >= s) ?? 4096;
}

export function svgText(bytes: Uint8Array, ext: string): string {
  const gz = ext.toLowerCase().replace(/^\.?/, ".") === ".svgz" || (bytes[0] === 0x1f && bytes[1] === 0x8b);
  return new TextDecoder("utf-8").decode(gz ? gunzipSync(bytes) : bytes);
}

interface RootTag {
  start: number;
  end: number;
  tag: string;
}

function rootTag(text: string): RootTag | null {
  const start = text.search(/<svg[\s>/]/i);
  if (start < 0) return null;
  const end = text.indexOf(">", start);
  return end < 0 ? null : { start, end, tag: text.slice(start, end) };
}

function attr(tag: string, name: string): string | null {
  const m = new RegExp(`\\s${name}\\s*=\\s*(?:"([^"]*)"|'([^']*)')`, "i").exec(tag);
  return m ? (m[1] ?? m[2]) : null;
}

function length(value: string | null): number | null {
  if (value === null) return null;
  const m = /^\s*([0-9]*\.?[0-9]+(?:e[+-]?\d+)?)\s*(px)?\s*$/i.exec(value);
  const n = m ? Number(m[1]) : NaN;
  return Number.isFinite(n) && n > 0 ? n : null;
}

function viewBox(value: string | null): [number, number, number, number] | null {
  if (value === null) return null;
  const parts = value.trim().split(/[\s,]+/).map(Number);
  if (parts.length !== 4 || !parts.every(Number.isFinite) || parts[2] <= 0 || parts[3] <= 0) return null;
  return parts as [number, number, number, number];
}

export function svgIntrinsicSize(text: string): { width: number; height: number } {
  const root = rootTag(text);
  if (!root) return { width: 512, height: 384 };
  const w = length(attr(root.tag, "width")), h = length(attr(root.tag, "height"));
  if (w !== null && h !== null) return { width: w, height: h };
  const vb = viewBox(attr(root.tag, "viewBox"));
  if (vb) {
    if (w !== null) return { width: w, height: (w * vb[3]) / vb[2] };
    if (h !== null) return { width: (h * vb[2]) / vb[3], height: h };
    const k = 512 / Math.max(vb[2], vb[3]);
    return { width: vb[2] * k, height: vb[3] * k };
  }
  if (w !== null) return { width: w, height: w * 0.75 };
  if (h !== null) return { width: h * 1.5, height: h };
  return { width: 512, height: 384 };
}

function setAttr(tag: string, name: string, value: string): string {
  const re = new RegExp(`(\\s${name}\\s*=\\s*)(?:"[^"]*"|'[^']*')`, "i");
  return re.test(tag) ? tag.replace(re, `$1"${value}"`) : `${tag} ${name}="${value}"`;
}

/** The text with its root sized for the level, and that target size. */
export function svgForLevel(text: string, level: number): { text: string; width: number; height: number } {
  const size = svgIntrinsicSize(text);
  const scale = level / Math.max(size.width, size.height);
  const width = Math.max(1, Math.round(size.width * scale)), height = Math.max(1, Math.round(size.height * scale));
  const root = rootTag(text);
  if (!root) return { text, width, height };
  const vbText = attr(root.tag, "viewBox");
  const wText = attr(root.tag, "width"), hText = attr(root.tag, "height");
  if (vbText !== null ? !viewBox(vbText) : length(wText) === null || length(hText) === null) return { text, width, height };
  let tag = root.tag;
  if (vbText === null) tag = setAttr(tag, "viewBox", `0 0 ${wText} ${hText}`);
  tag = setAttr(setAttr(tag, "width", String(width)), "height", String(height));
  return { text: text.slice(0, root.start) + tag + text.slice(root.end), width, height };
}
