// Signatures that decide how much of a node's display tree must change. Pure: the asset status and the
// other per-frame facts are passed in.

import type { BoardNode } from "../board/types";
import { inkPointsKey } from "./ink";
import { kindDisplay } from "./kindDisplay";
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

const GEOMETRY_KEYS = ["x", "y", "rotation", "zIndex", "width", "height"] as const;

function stripped(node: BoardNode, zoom: number): Record<string, unknown> {
  const display = kindDisplay(node.type);
  const out: Record<string, unknown> = { ...node };
  for (const k of GEOMETRY_KEYS) if (!(display.rasterAtSize && (k === "width" || k === "height"))) delete out[k];
  if (display.rasterAtSize) out.scale = codeRasterScale(zoom);
  const props: Record<string, unknown> = { ...node.props };
  for (const k of display.inPlaceProps) delete props[k];
  if (display.answerStreamsInPlace && props.aiMeta && typeof props.aiMeta === "object") {
    const meta = { ...(props.aiMeta as Record<string, unknown>) };
    delete meta.summary;
    delete meta.fullText;
    delete meta.revealing;
    props.aiMeta = meta;
  }
  out.props = props;
  return out;
}

export function contentSignature(node: BoardNode, s: SignatureInputs): string {
  const display = kindDisplay(node.type);
  const E = s.editing && !display.keepsRootWhileEdited ? 1 : 0;
  const L = s.editing ? 0 : s.level;
  let sig = `${E}|lod:${L}|${JSON.stringify(stripped(node, s.zoom))}`;
  if (s.assetStatus) sig += `|a:${s.assetStatus}`;
  if (s.jumps) sig += `|j:${s.jumps}`;
  if (s.geometryZoom !== undefined) sig += `|gz:${s.geometryZoom}`;
  if (display.showsFileNames) sig += `|fn:${s.fileNamesRev}`;
  if (display.usesChrome) sig += `|chrome:${s.chromeCanvas}|${s.chromeMuted}`;
  return `${sig}|pal:${s.paletteRev}`;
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
