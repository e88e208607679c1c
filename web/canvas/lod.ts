// Level of detail: which of the three compositions a node is drawn in at a zoom.
// 0 = full, 1 = character blocks, 2 = row bars. Pure: no PixiJS here.

import { kindDisplay, MIN_CHAR_ZOOM, type SizedNode } from "./kindDisplay";

export type LodLevel = 0 | 1 | 2;

export interface LodThresholds {
  char: number;
  row: number;
}

/** Glyph heights in screen pixels below which text becomes blocks (charPx) or bars (rowPx). */
export interface LodPixels {
  charPx: number;
  rowPx: number;
}

const GLYPH_PX = 18;

function clampPct(value: unknown, min: number, fallback: number): number {
  if (typeof value !== "number" || !Number.isFinite(value)) return fallback;
  return Math.min(100, Math.max(min, Math.round(value)));
}

/** Turns the settings' percentages into pixel thresholds. */
export function lodPixels(charPct?: unknown, rowPct?: unknown): LodPixels {
  const charPx = (GLYPH_PX * clampPct(charPct, 2, 20)) / 100;
  let rowPx = (GLYPH_PX * clampPct(rowPct, 1, 10)) / 100;
  if (rowPx >= charPx) rowPx = charPx / 2;
  return { charPx, rowPx };
}

let currentPixels: LodPixels = lodPixels();

/** Set on every render of the canvas from the settings. */
export function setLodSettings(charPct?: unknown, rowPct?: unknown): void {
  currentPixels = lodPixels(charPct, rowPct);
}

export function getLodPixels(): LodPixels {
  return currentPixels;
}

type LodNode = SizedNode;

/** The font size whose on-screen height is compared with the thresholds; 0 for a node without text. */
export function referenceFontSize(node: LodNode): number {
  return kindDisplay(node.type).referenceFontSize(node);
}

/** Whether a node changes level with the zoom at all. */
export function hasDetailLevels(node: { type: string }): boolean {
  return kindDisplay(node.type).detailLevels;
}

const clamp = (v: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, v));

/** The lowest character threshold any node has: below it (less the band) every node is simplified. */
export { MIN_CHAR_ZOOM };
/** A level drops once the zoom falls below this share of its threshold and climbs above the mirror share. */
export const LOD_BAND_LOW = 0.98;
const LOD_BAND_HIGH = 1.02;

/** Zoom thresholds of a node for the given pixel thresholds. */
export function nodeThresholds(node: LodNode, px: LodPixels = currentPixels): LodThresholds {
  const display = kindDisplay(node.type);
  if (display.fixedThresholds) return { ...display.fixedThresholds };
  let f = display.referenceFontSize(node);
  if (f === 0) return { char: display.textlessCharZoom(node), row: 0 };
  if (!Number.isFinite(f) || f <= 0) f = 18;
  return { char: clamp(px.charPx / f, MIN_CHAR_ZOOM, 1), row: clamp(px.rowPx / f, 0.01, 1) };
}

/** The next level from the current one, with a 2 % hysteresis band on both sides of each threshold. */
export function nodeLevel(current: LodLevel, zoom: number, t: LodThresholds): LodLevel {
  const z = Number.isFinite(zoom) ? Math.max(0.01, zoom) : 1;
  const c = typeof t.char === "number" && t.char > 0 ? t.char : MIN_CHAR_ZOOM;
  const r = typeof t.row === "number" && t.row > 0 ? t.row : 0;
  if (current === 2) return z > LOD_BAND_HIGH * r ? 1 : 2;
  if (current === 1) {
    if (z > LOD_BAND_HIGH * c) return 0;
    if (r > 0 && z < LOD_BAND_LOW * r) return 2;
    return 1;
  }
  if (z < LOD_BAND_LOW * c) return r > 0 && z < LOD_BAND_LOW * r ? 2 : 1;
  return 0;
}

/**
 * The zoom a node's simplified form is built for: the highest it is shown at, just above its character threshold.
 * Its curves need be no finer, and it is rebuilt in full above that zoom, so it needs no geometry zoom of its own.
 */
export function simplifiedGeometryZoom(node: LodNode, px: LodPixels = currentPixels): number {
  return geometryZoom(undefined, LOD_BAND_HIGH * nodeThresholds(node, px).char);
}

export const LOD_COOLDOWN_MS = 180;

/** Levels and cooldowns per node id, owned by the renderer. */
export interface LodState {
  level: Map<string, LodLevel>;
  cooldownUntil: Map<string, number>;
  /** The zoom each node's curves are built for (nodes whose kind draws its curves for a zoom; see curves). */
  geometry: Map<string, number>;
  /** Counts changes of levels, geometry zooms and cooldowns made through the functions here. */
  rev: number;
  /**
   * The inputs of the last batch evaluation that changed nothing, and when the first cooldown it skipped ends.
   * Until then the same inputs change nothing either, so a pan does not re-evaluate the nodes it was given each
   * batch.
   */
  quiet: { zoom: number; nodesKey: string | number; charPx: number; rowPx: number; rev: number; until: number } | null;
}

export function createLodState(): LodState {
  return { level: new Map(), geometry: new Map(), cooldownUntil: new Map(), rev: 0, quiet: null };
}

const GEOMETRY_ZOOM_MIN = 1 / 64;
const GEOMETRY_ZOOM_MAX = 16;

/**
 * The zoom curves are built for at `zoom`, given the one they are built for now (none: not built yet): the power
 * of two at or above the zoom, so zooming rebuilds them seldom. Geometry finer than the zoom needs is kept until it
 * is four times finer, so a zoom wavering about a power of two builds once.
 */
export function geometryZoom(current: number | undefined, zoom: number): number {
  const z = Number.isFinite(zoom) && zoom > 0 ? zoom : 1;
  if (current !== undefined && z <= current && z > current / 4) return current;
  return clamp(2 ** Math.ceil(Math.log2(z)), GEOMETRY_ZOOM_MIN, GEOMETRY_ZOOM_MAX);
}

/** Whether the node's curves are built for the zoom they are seen at. */
export function hasZoomGeometry(node: LodNode): boolean {
  return kindDisplay(node.type).zoomGeometry(node);
}

/** The zoom the node's curves are to be built for now, remembered for the next look; undefined for a node without. */
export function nodeGeometryZoom(state: LodState, node: LodNode & { id: string }, zoom: number): number | undefined {
  if (!hasZoomGeometry(node)) return undefined;
  const current = state.geometry.get(node.id);
  const next = geometryZoom(current, zoom);
  if (next !== current) {
    state.geometry.set(node.id, next);
    state.rev++;
  }
  return next;
}

/** Whether a node already built would have its curves built for another zoom now. */
export function geometryStale(state: LodState, node: LodNode & { id: string }, zoom: number): boolean {
  const current = state.geometry.get(node.id);
  return current !== undefined && hasZoomGeometry(node) && geometryZoom(current, zoom) !== current;
}

export function setNodeLevel(state: LodState, id: string, level: LodLevel): void {
  state.level.set(id, level);
  state.rev++;
}

/** Sets a node straight to the level its zoom wants, as for a node being built for the first time. */
export function settleNodeLevel(state: LodState, node: LodNode & { id: string }, zoom: number, px: LodPixels = currentPixels): void {
  if (!hasDetailLevels(node)) return;
  const from = state.level.get(node.id) ?? 0;
  let level = from;
  for (let i = 0; i < 3; i++) {
    const next = nodeLevel(level, zoom, nodeThresholds(node, px));
    if (next === level) break;
    level = next;
  }
  if (level !== from) setNodeLevel(state, node.id, level);
}

/**
 * Re-evaluates one node; returns the new level when it changed (and starts its cooldown), else null.
 * A node on cooldown is skipped. A kind without detail levels stays at level 0.
 */
export function checkNodeLevel(
  state: LodState,
  node: LodNode & { id: string },
  zoom: number,
  now: number,
  px: LodPixels = currentPixels,
): LodLevel | null {
  if (!hasDetailLevels(node)) return null;
  const until = state.cooldownUntil.get(node.id);
  if (until !== undefined && now < until) return null;
  const current = state.level.get(node.id) ?? 0;
  const next = nodeLevel(current, zoom, nodeThresholds(node, px));
  if (next === current) return null;
  setNodeLevel(state, node.id, next);
  state.cooldownUntil.set(node.id, now + LOD_COOLDOWN_MS);
  return next;
}

/**
 * Nodes whose level changes at this zoom, or whose curves are to be built for it, largest area first, with their
 * cooldowns started. Given a key that names the nodes passed (equal keys: the same nodes with the same data), an
 * evaluation that would repeat the last one that changed nothing returns at once.
 */
export function planLodBatch(
  state: LodState,
  nodes: Iterable<LodNode & { id: string; height: number }>,
  zoom: number,
  now: number,
  px: LodPixels = currentPixels,
  nodesKey?: string | number,
): { id: string; level: LodLevel }[] {
  const q = state.quiet;
  if (
    nodesKey !== undefined && q && q.nodesKey === nodesKey && q.zoom === zoom && q.rev === state.rev &&
    q.charPx === px.charPx && q.rowPx === px.rowPx && now < q.until
  ) return [];
  const queued: { id: string; level: LodLevel; area: number }[] = [];
  let until = Infinity;
  for (const node of nodes) {
    const levels = hasDetailLevels(node);
    if (!levels && !hasZoomGeometry(node)) continue;
    const cooling = state.cooldownUntil.get(node.id);
    if (cooling !== undefined && now < cooling) {
      until = Math.min(until, cooling);
      continue;
    }
    const current = state.level.get(node.id) ?? 0;
    const next = levels ? nodeLevel(current, zoom, nodeThresholds(node, px)) : current;
    if (next === current && !geometryStale(state, node, zoom)) continue;
    state.cooldownUntil.set(node.id, now + LOD_COOLDOWN_MS);
    queued.push({ id: node.id, level: next, area: Math.max(0, node.width) * Math.max(0, node.height) });
  }
  if (queued.length > 0) state.rev++;
  state.quiet = nodesKey !== undefined && queued.length === 0 ? { zoom, nodesKey, charPx: px.charPx, rowPx: px.rowPx, rev: state.rev, until } : null;
  queued.sort((a, b) => b.area - a.area);
  return queued.map(({ id, level }) => ({ id, level }));
}

/** Text raster resolution wanted at a zoom. */
export function textResolutionFor(zoom: number, devicePixelRatio: number): number {
  const r = Math.max(1, Number.isFinite(devicePixelRatio) ? devicePixelRatio : 1);
  const z = Math.max(0.05, Number.isFinite(zoom) ? zoom : 1);
  return Math.min(16, Math.max(1, Math.ceil(r * z)));
}

const SVG_LEVELS = [256, 512, 1024, 2048, 4096] as const;

/** Raster edge of an SVG image wanted for its size on screen. */
export function svgTextureLevel(width: number, height: number, zoom: number, devicePixelRatio: number): number {
  const need = Math.max(width, height, 1) * Math.max(zoom, 0.01) * Math.max(devicePixelRatio, 1);
  for (const level of SVG_LEVELS) if (level >= need) return level;
  return 4096;
}

/** Raster scale of code blocks at a zoom; part of their content signature. */
export function codeRasterScale(zoom: number): number {
  if (zoom <= 0.5) return 0.6;
  if (zoom <= 1) return 1;
  return Math.min(8, Math.ceil(2 * zoom) / 2);
}
