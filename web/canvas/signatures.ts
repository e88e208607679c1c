// Signatures that decide how much of a node's display tree must change. Pure: the asset status and the
// other per-frame facts are passed in.

import type { BoardNode } from "../board/types";
import { inkPointsKey } from "./ink";
import { type KindDisplay, kindDisplay } from "./kindDisplay";
import { codeRasterScale, type LodLevel } from "./lod";

export interface SignatureInputs {
  editing: boolean;
  level: LodLevel;
  paletteRev: number;
  zoom: number;
  /** Cache status of the node's media ("" when it has none). */
  assetStatus: string;
  fileNamesRev: number;
  chromeCanvas: string;
  chromeMuted: string;
  /** The hops of a connector drawn with line jumps (see lineJumps), "" otherwise. */
  jumps?: string;
  /** The zoom the node's curves are built for, for a kind that builds them for one. */
  geometryZoom?: number;
}

/** What a node's content signature leaves out: geometry, which has in-place updates of its own. */
function isGeometryKey(key: string, keepsSize: boolean): boolean {
  switch (key) {
    case "x": case "y": case "rotation": case "zIndex": return true;
    case "width": case "height": return !keepsSize;
    default: return false;
  }
}

/** What an answer streaming into the node changes in place. */
function isStreamedMetaKey(key: string): boolean {
  return key === "summary" || key === "fullText" || key === "revealing";
}

// The record being signed, read by `leaveOutInPlace` while one signature is written (signing never nests).
let signed: BoardNode | null = null;
let signedProps: unknown = null;
let signedMeta: unknown = null;
let signedDisplay: KindDisplay | null = null;

/**
 * Leaves out of the record's text what is updated in place, as JSON.stringify walks it. Writing the record
 * straight, instead of a copy with those keys deleted, spares each signature two short-lived records which the
 * deletes turn into hash maps: twice the text's own size again, for every node signed.
 */
function leaveOutInPlace(this: unknown, key: string, value: unknown): unknown {
  if (this === signed) return isGeometryKey(key, signedDisplay!.rasterAtSize) ? undefined : value;
  if (this === signedProps) return signedDisplay!.inPlaceProps.includes(key) ? undefined : value;
  if (this === signedMeta) return isStreamedMetaKey(key) ? undefined : value;
  return value;
}

/**
 * What a content signature is written from, in fixed places, so that the signature is one JSON text: pieces joined
 * into one would be flattened into yet another string the first time two signatures are compared.
 */
const parts: unknown[] = [];

export function contentSignature(node: BoardNode, s: SignatureInputs): string {
  const display = kindDisplay(node.type);
  parts[0] = s.editing && !display.keepsRootWhileEdited ? 1 : 0;
  parts[1] = s.editing ? 0 : s.level;
  parts[2] = node;
  parts[3] = display.rasterAtSize ? codeRasterScale(s.zoom) : 0;
  parts[4] = s.assetStatus || "";
  parts[5] = s.jumps || "";
  parts[6] = s.geometryZoom ?? null;
  parts[7] = display.showsFileNames ? s.fileNamesRev : 0;
  parts[8] = display.usesChrome ? s.chromeCanvas : "";
  parts[9] = display.usesChrome ? s.chromeMuted : "";
  parts[10] = s.paletteRev;
  signed = node;
  signedProps = node.props;
  const meta = node.props?.aiMeta;
  signedMeta = display.answerStreamsInPlace && meta && typeof meta === "object" ? meta : null;
  signedDisplay = display;
  try {
    return JSON.stringify(parts, leaveOutInPlace);
  } finally {
    parts[2] = signed = signedProps = signedMeta = signedDisplay = null;
  }
}

export function layoutSignature(node: BoardNode, scrollY: number): string {
  return `${node.width}|${node.height}|${scrollY}`;
}

export function textSignature(node: BoardNode): string {
  if (kindDisplay(node.type).inPlace !== "text") return "";
  const p = node.props;
  const meta = p.aiMeta && typeof p.aiMeta === "object" ? (p.aiMeta as Record<string, unknown>) : null;
  const metaPart = meta ? `${String(meta.textFormat ?? "")}|${String(meta.summary ?? "")}|${meta.revealing ? 1 : 0}` : "||0";
  return `${typeof p.text === "string" ? p.text : ""}|${JSON.stringify(p.runs ?? null)}|${metaPart}`;
}

export function inkSignature(node: BoardNode): string {
  return kindDisplay(node.type).inPlace === "ink" ? inkPointsKey(node.props.points) : "";
}

export function gifSignature(node: BoardNode): string {
  if (kindDisplay(node.type).inPlace !== "gif") return "";
  const p = node.props;
  return `${p.gifPlaying === false ? 0 : 1}|${typeof p.gifSpeed === "number" ? p.gifSpeed : 1}|${typeof p.gifFrame === "number" ? p.gifFrame : 0}`;
}

export function videoSignature(node: BoardNode): string {
  if (kindDisplay(node.type).inPlace !== "video") return "";
  const p = node.props;
  return `${p.muted ? 1 : 0}|${typeof p.volume === "number" ? p.volume : 1}|${p.loop ? 1 : 0}`;
}

/**
 * Whether a redraw can look at named nodes only, and which. `changed` holds the ids the editor changed since the
 * last redraw's scene revision (null when it cannot tell); a node that starts or stops being edited is named too.
 * A palette change, or changes that cannot be told, re-sign everything.
 */
export function classifyRedraw(a: {
  lastSceneRev: number;
  sceneRev: number;
  changed: readonly string[] | null;
  editing: { from: string | null; to: string | null } | null;
  paletteChanged: boolean;
}): { sameScene: boolean; incremental: boolean; dirty: string[] } {
  const sameScene = a.lastSceneRev >= 0 && a.lastSceneRev === a.sceneRev;
  const known = a.lastSceneRev >= 0 && (sameScene || a.changed !== null);
  const incremental = known && !a.paletteChanged;
  if (!incremental) return { sameScene, incremental, dirty: [] };
  const dirty = new Set(sameScene ? [] : a.changed);
  if (a.editing?.from) dirty.add(a.editing.from);
  if (a.editing?.to) dirty.add(a.editing.to);
  return { sameScene, incremental, dirty: [...dirty] };
}
