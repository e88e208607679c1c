// What the shared style controls show for a list of nodes, and what choosing a value writes. Kept apart from
// the components so the rules can be checked against a real editor without a page.

import type { EditorPort } from "../../board/editor/port";
import { updateDrawingStyle } from "../../board/ops/ink";
import type { BoardNode } from "../../board/types";
import { colorProps, common, eachUnlocked, isColor, num, str, unlockedNodes, writeProps } from "./writes";

// ---- fill and stroke ----

export interface ColorState {
  color: string;
  mixed: boolean;
  alpha: number;
  slot?: string;
}

const opacityOf = (n: BoardNode) => num(n.props.opacity) ?? 1;

/** The fill control over the unlocked nodes; null when there are none (the control is not shown). */
export function fillState(editor: EditorPort, ids: readonly string[]): ColorState | null {
  const nodes = unlockedNodes(editor, ids);
  const fill = common(nodes, (n) => str(n.props.fill) ?? "");
  if (!fill) return null;
  const alpha = common(nodes, opacityOf)!;
  return { color: fill.value, mixed: fill.mixed, alpha: alpha.mixed ? 1 : alpha.value, slot: str(nodes[0].props.fillSlot) };
}

export function nodeStroke(n: BoardNode): string {
  return str(n.props.stroke) ?? (n.type === "frame" ? "#90A4AE" : "#1A1A1A");
}

export function strokeState(editor: EditorPort, ids: readonly string[]): ColorState | null {
  const nodes = unlockedNodes(editor, ids);
  const stroke = common(nodes, nodeStroke);
  if (!stroke) return null;
  return { color: stroke.value, mixed: stroke.mixed, alpha: 1, slot: str(nodes[0].props.strokeSlot) };
}

export function pickFill(editor: EditorPort, ids: readonly string[], color: string, slot?: string | null): void {
  writeProps(editor, ids, colorProps("fill", "fillSlot", color, slot));
}

export function pickStroke(editor: EditorPort, ids: readonly string[], color: string, slot?: string | null): void {
  writeProps(editor, ids, colorProps("stroke", "strokeSlot", color, slot));
}

/** The whole node's opacity, clamped to 0..1. */
export function setOpacity(editor: EditorPort, ids: readonly string[], alpha: number, live = false): void {
  writeProps(editor, ids, { opacity: clampAlpha(alpha) }, live);
}

export function clampAlpha(alpha: number): number {
  return Number.isFinite(alpha) ? Math.min(1, Math.max(0, alpha)) : 1;
}

// ---- drawings and connectors ----

export interface LineState {
  color: string;
  mixed: boolean;
  alpha: number;
  slot?: string;
  width: number;
  widthMixed: boolean;
}

function lineState(nodes: readonly BoardNode[], defaultStroke: string | null, defaultWidth: number | null): LineState | null {
  const stroke = common(nodes, (n) => str(n.props.stroke) ?? defaultStroke ?? "");
  if (!stroke) return null;
  const width = common(nodes, (n) => num(n.props.strokeWidth) ?? defaultWidth ?? 0)!;
  return {
    color: stroke.value,
    mixed: stroke.mixed,
    alpha: opacityOf(nodes[0]),
    slot: str(nodes[0].props.strokeSlot),
    width: width.value,
    widthMixed: width.mixed,
  };
}

const ofType = (editor: EditorPort, ids: readonly string[], type: string) => unlockedNodes(editor, ids).filter((n) => n.type === type);

export function drawingState(editor: EditorPort, ids: readonly string[]): LineState | null {
  return lineState(ofType(editor, ids, "drawing"), null, null);
}

export function connectorState(editor: EditorPort, ids: readonly string[]): LineState | null {
  return lineState(ofType(editor, ids, "connector"), "#1A1A1A", 2);
}

/** A width typed or slid in: rounded into min..max; anything that is not a finite number is `min`. */
export function clampWidth(value: number, min: number, max: number): number {
  return Number.isFinite(value) ? Math.min(max, Math.max(min, Math.round(value))) : min;
}

export interface DrawingStylePatch {
  stroke?: string;
  strokeSlot?: string | null;
  opacity?: number;
  strokeWidth?: number;
}

export function styleDrawings(editor: EditorPort, ids: readonly string[], patch: DrawingStylePatch, live = false): void {
  const style = { ...patch };
  if (style.strokeWidth !== undefined) style.strokeWidth = clampWidth(style.strokeWidth, 1, 64);
  if (style.opacity !== undefined) style.opacity = clampAlpha(style.opacity);
  // A colour without a slot clears the stored one, or the slot's colour would keep showing.
  if (style.stroke !== undefined && !style.strokeSlot) style.strokeSlot = null;
  eachUnlocked(editor, ids, (n, isLive) => n.type === "drawing" && updateDrawingStyle(editor, n.id, style, { live: isLive }), live);
}

export function styleConnectors(editor: EditorPort, ids: readonly string[], patch: DrawingStylePatch, live = false): void {
  const props: Record<string, unknown> = {};
  if (patch.stroke !== undefined) Object.assign(props, colorProps("stroke", "strokeSlot", patch.stroke, patch.strokeSlot));
  if (patch.opacity !== undefined) props.opacity = clampAlpha(patch.opacity);
  if (patch.strokeWidth !== undefined) props.strokeWidth = clampWidth(patch.strokeWidth, 1, 12);
  writeProps(editor, ids, (n) => (n.type === "connector" ? props : null), live);
}

// ---- image and file-link backgrounds ----

export interface BackgroundState {
  color: string;
  alpha: number;
  fileLink: boolean;
}

/** Decided by the first node: a file link's card is opaque unless told, an image's background transparent. */
export function backgroundState(nodes: readonly BoardNode[]): BackgroundState | null {
  const first = nodes[0];
  if (!first) return null;
  const fileLink = first.type === "fileLink";
  return { color: str(first.props.bgColor) ?? "#FFFFFF", alpha: num(first.props.bgAlpha) ?? (fileLink ? 1 : 0), fileLink };
}

/** Colour c at opacity a; a transparent background keeps no colour. Locked nodes are left as they are. */
export function setBackground(editor: EditorPort, ids: readonly string[], color: string, alpha: number, live = false): void {
  const a = clampAlpha(alpha);
  writeProps(editor, ids, { bgAlpha: a, bgColor: a > 0 ? color : undefined }, live);
}

/** A swatch or custom colour: that colour at the current opacity, or fully opaque from transparent. */
export function pickBackground(editor: EditorPort, ids: readonly string[], state: BackgroundState, color: string): void {
  setBackground(editor, ids, isColor(color) ? color : state.color, state.alpha > 0 ? state.alpha : 1);
}

// ---- text colour (text nodes, shapes, connector labels, cards, frame titles) ----

export function pickTextColor(editor: EditorPort, ids: readonly string[], color: string, slot?: string | null): void {
  writeProps(editor, ids, colorProps("color", "colorSlot", color, slot));
}

/** A kanban node's background; kanban colours carry no slot, so any stored one is cleared. */
export function pickKanbanFill(editor: EditorPort, id: string, color: string): void {
  writeProps(editor, [id], { fill: color, fillSlot: undefined });
}

/** A frame background always starts at half opacity, whatever the slider said before. */
export function pickFrameFill(editor: EditorPort, id: string, color: string, slot?: string | null): void {
  writeProps(editor, [id], { ...colorProps("fill", "fillSlot", color, slot), fillAlpha: 0.5 });
}

export function resetFrameFill(editor: EditorPort, id: string, frameFill: string): void {
  writeProps(editor, [id], { fill: frameFill, fillSlot: undefined, fillAlpha: undefined });
}
