// The image and video adjustments: scale against the picture's own pixels, aspect ratio, flips, channels and
// the luminance range. The picture's decoded size is handed in, so these stay free of the texture cache.

import type { EditorPort } from "../../board/editor/port";
import { normalizeToneRange, positive } from "../../board/kinds/image";
import { setNodeBounds } from "../../board/ops/selection";
import type { BoardNode, Channels } from "../../board/types";
import { eachUnlocked, writeProps } from "./writes";

export interface PixelSize {
  width: number;
  height: number;
}

/** The decoded size of an image's picture, when the texture cache has it. */
export type TextureSizeOf = (node: BoardNode) => PixelSize | null;

const isPicture = (n: BoardNode) => n.type === "image" || n.type === "video";

export function naturalSize(node: BoardNode, textureSizeOf: TextureSizeOf): PixelSize | null {
  const pw = node.props.pixelWidth;
  const ph = node.props.pixelHeight;
  if (positive(pw) && positive(ph)) return { width: pw, height: ph };
  if (node.type !== "image") return null;
  const decoded = textureSizeOf(node);
  if (decoded && positive(decoded.width) && positive(decoded.height)) return decoded;
  if (positive(pw) && positive(node.width)) return { width: pw, height: (pw * node.height) / node.width };
  return null;
}

export function nodeScalePct(node: BoardNode, textureSizeOf: TextureSizeOf): number | null {
  const size = naturalSize(node, textureSizeOf);
  return size ? Math.round((node.width / size.width) * 100) : null;
}

export function scaleRange(nodes: readonly BoardNode[], textureSizeOf: TextureSizeOf): { min: number; max: number } | null {
  if (!nodes.length) return null;
  let min = Infinity;
  let max = -Infinity;
  for (const n of nodes) {
    const s = nodeScalePct(n, textureSizeOf);
    if (s === null) return null;
    min = Math.min(min, s);
    max = Math.max(max, s);
  }
  return { min, max };
}

/** A typed scale: "%" and blanks around it allowed; null when it is not a number. */
export function parseScaleText(text: string): number | null {
  const t = text.trim().replace(/%$/, "").trim();
  if (t === "") return null;
  const v = Number(t);
  return Number.isFinite(v) ? v : null;
}

/** Each picture at `pct` percent of its own size (1..1600, sides at least 16) around its centre; one step. */
export function applyScale(editor: EditorPort, ids: readonly string[], pct: number, textureSizeOf: TextureSizeOf): void {
  const r = Math.min(1600, Math.max(1, Math.round(pct)));
  eachUnlocked(editor, ids, (n) => {
    if (!isPicture(n)) return;
    const size = naturalSize(n, textureSizeOf);
    if (!size) return;
    const w = Math.max(16, (size.width * r) / 100);
    const h = Math.max(16, (size.height * r) / 100);
    setNodeBounds(editor, n.id, n.x + n.width / 2 - w / 2, n.y + n.height / 2 - h / 2, w, h);
  });
}

// ---- aspect ratio ----

export const ASPECT_PRESETS: readonly { label: string; ratio: number }[] = [
  { label: "1:1", ratio: 1 },
  { label: "4:3", ratio: 4 / 3 },
  { label: "3:2", ratio: 3 / 2 },
  { label: "16:9", ratio: 16 / 9 },
];

export function aspectLabel(ratio: number): string {
  return ASPECT_PRESETS.find((p) => Math.abs(p.ratio - ratio) <= 0.01)?.label ?? ratio.toFixed(2);
}

export function aspectLocked(node: BoardNode): boolean {
  return node.type === "image" ? node.props.lockAspect !== false : node.props.lockAspect === true;
}

export const currentRatio = (node: BoardNode) => node.width / Math.max(1, node.height);

export function originalRatio(node: BoardNode): number {
  const pw = node.props.pixelWidth;
  const ph = node.props.pixelHeight;
  return node.type === "image" && positive(pw) && positive(ph) ? pw / ph : currentRatio(node);
}

/** Free (null) unlocks and forgets the ratio; a ratio keeps each node's width and locks it to that ratio. */
export function applyAspect(editor: EditorPort, ids: readonly string[], ratio: number | null): void {
  if (ratio === null) {
    writeProps(editor, ids, { lockAspect: false, aspectRatio: undefined });
    return;
  }
  if (!(ratio > 0)) return;
  editor.transact(() =>
    eachUnlocked(editor, ids, (n) => {
      setNodeBounds(editor, n.id, n.x, n.y, n.width, n.width / ratio);
      writeProps(editor, [n.id], { lockAspect: true, aspectRatio: ratio });
    }),
  );
}

/** The lock entry: every node takes the inverse of the first node's state. */
export function toggleAspectLock(editor: EditorPort, ids: readonly string[]): void {
  const first = editor.getNode(ids[0] ?? "");
  if (!first) return;
  const lock = !aspectLocked(first);
  const ratio = currentRatio(first);
  writeProps(editor, ids, { lockAspect: lock, aspectRatio: lock ? ratio : undefined });
}

// ---- flips and luminance ----

export function toggleFlag(editor: EditorPort, ids: readonly string[], key: "flipX" | "flipY" | "luminance"): void {
  writeProps(editor, ids, (n) => ({ [key]: !(n.props[key] === true) }));
}

// ---- channels ----

export type ChannelKey = "r" | "g" | "b" | "a";
export const CHANNEL_KEYS: readonly ChannelKey[] = ["r", "g", "b", "a"];

export function shownChannels(node: BoardNode | undefined): Required<Channels> {
  const c = (node?.props.channels ?? {}) as Channels;
  return { r: c.r !== false, g: c.g !== false, b: c.b !== false, a: c.a !== false };
}

/** The channels after a click on `key`: null when that would turn every channel off. */
export function toggledChannels(shown: Required<Channels>, key: ChannelKey): Required<Channels> | null {
  const next = { ...shown, [key]: !shown[key] };
  return CHANNEL_KEYS.some((k) => next[k]) ? next : null;
}

/** Writes the channels shown by the first node, inverted at `key`, to every node; all on is stored as none. */
export function toggleChannel(editor: EditorPort, ids: readonly string[], key: ChannelKey): void {
  const next = toggledChannels(shownChannels(editor.getNode(ids[0] ?? "")), key);
  if (!next) return;
  const allOn = CHANNEL_KEYS.every((k) => next[k]);
  writeProps(editor, ids, { channels: allOn ? undefined : next });
}

// ---- luminance range ----

export interface ToneRange {
  min: number;
  max: number;
}

export function nodeRange(node: BoardNode | undefined): ToneRange {
  // A stored value that is not a number reads as 0; an absent one as its end of the full range.
  const r = normalizeToneRange(node?.props.rangeMin as number | undefined, node?.props.rangeMax as number | undefined);
  return { min: r.rangeMin ?? 0, max: r.rangeMax ?? 1 };
}

/** Normalised and written to every node; the full range removes both fields. */
export function writeRange(editor: EditorPort, ids: readonly string[], min: number, max: number, live = false): void {
  const r = normalizeToneRange(min, max);
  writeProps(editor, ids, { rangeMin: r.rangeMin, rangeMax: r.rangeMax }, live);
}

/** A handle dragged to `v` stops 0.0001 short of the other handle. */
export function dragRange(range: ToneRange, handle: "min" | "max", v: number): ToneRange {
  return handle === "min" ? { min: Math.min(v, range.max - 0.0001), max: range.max } : { min: range.min, max: Math.max(v, range.min + 0.0001) };
}

/** A press on the bare track moves the nearer handle; the minimum wins a tie. */
export function nearerHandle(range: ToneRange, v: number): "min" | "max" {
  return Math.abs(v - range.min) <= Math.abs(v - range.max) ? "min" : "max";
}

/** A pointer x over the track as a value 0..1. */
export function trackValue(x: number, left: number, width: number): number {
  if (!(width > 0)) return 0;
  return Math.min(1, Math.max(0, (x - left) / width));
}
