// Building, laying out and updating one node's display tree. The labels inside are a contract with the
// renderer and the canvas input, which find parts by label.

import { Container, Graphics } from "pixi.js";
import type { BoardNode } from "../board/types";
import { kindDisplay } from "./kindDisplay";
import { geometryZoom, hasDetailLevels, type LodLevel } from "./lod";
import type { ScrollBarMetrics } from "./scrollBars";
import { type BuildContext, type LayoutContext, LABEL, drawClip, findLabel, makeBody, nodeH, nodeW } from "./nodes/common";
import { redrawInk } from "./nodes/drawing";
import { applyGifPlayback } from "./nodes/image";
import { viewForType } from "./nodes/registry";
import { countTextLinesPixi, installTextLineCounter } from "./nodes/lineCounter";

installTextLineCounter();

export { applyGifPlayback, redrawInk, countTextLinesPixi };
export { setCanvasTexts, setShowFileNames, fileNamesRevision } from "./nodes/texts";
export { rescaleFrameTitle } from "./nodes/frame";

export interface BuildOptions extends Omit<BuildContext, "editing" | "devicePixelRatio" | "geometryZoom"> {
  editingId: string | null;
  devicePixelRatio?: number;
  /** By default the zoom's own (see geometryZoom). */
  geometryZoom?: number;
}

const dpr = () => (typeof window !== "undefined" ? Math.max(1, window.devicePixelRatio || 1) : 1);

/** Places a root at rest: pivot at the box centre (connectors at their origin), rotation, scale 1. */
export function placeRootAtRest(root: Container, node: BoardNode): void {
  root.rotation = ((Number.isFinite(node.rotation) ? node.rotation : 0) * Math.PI) / 180;
  if (kindDisplay(node.type).drawnFromOrigin) {
    root.pivot.set(0, 0);
    root.position.set(node.x, node.y);
  } else {
    const w = nodeW(node);
    const h = nodeH(node);
    root.pivot.set(w / 2, h / 2);
    root.position.set(node.x + w / 2, node.y + h / 2);
  }
  root.scale.set(1);
}

export function buildNodeRoot(node: BoardNode, o: BuildOptions): Container {
  const root = new Container();
  root.label = node.id;
  placeRootAtRest(root, node);
  const view = viewForType(node.type);
  const editing = o.editingId !== null && o.editingId === node.id;
  const level: LodLevel = !hasDetailLevels(node) || editing ? 0 : o.level;
  const ctx: BuildContext = {
    resolution: o.resolution,
    editing,
    allNodes: o.allNodes,
    scrollY: Math.max(0, o.scrollY),
    level,
    zoom: o.zoom,
    geometryZoom: o.geometryZoom ?? geometryZoom(undefined, o.zoom),
    kanbanEditField: o.kanbanEditField,
    devicePixelRatio: o.devicePixelRatio ?? dpr(),
  };
  const simplified = level > 0 && view.buildSimplified;
  const body = view.hasBody ? makeBody(node, !simplified && (view.clipsBody?.(node) ?? true)) : null;
  try {
    if (simplified) view.buildSimplified!(node, root, body, ctx);
    else view.buildFull(node, root, body, ctx);
  } catch (err) {
    // One node that fails to draw must not take the board with it.
    console.warn(`[nookpane] draw node ${node.id} failed:`, err);
  }
  if (body) root.addChild(body);
  return root;
}

export type LayoutOptions = Omit<LayoutContext, "devicePixelRatio">;

export function layoutNodeRoot(root: Container, node: BoardNode, o: LayoutOptions): void {
  if (!kindDisplay(node.type).laidOut) return;
  const view = viewForType(node.type);
  const ctx = { resolution: o.resolution, scrollY: Math.max(0, o.scrollY), zoom: o.zoom, devicePixelRatio: dpr() };
  try {
    if (view.layout) view.layout(root, node, ctx);
    else {
      const body = findLabel(root, LABEL.body);
      const clip = body && findLabel<Graphics>(body, LABEL.clip);
      if (clip && body?.mask) drawClip(clip, node);
    }
  } catch (err) {
    console.warn(`[nookpane] lay out node ${node.id} failed:`, err);
  }
}

export function updateNodeText(root: Container, node: BoardNode, resolution: number): void {
  try {
    viewForType(node.type).updateText?.(root, node, resolution);
  } catch (err) {
    console.warn(`[nookpane] update text of node ${node.id} failed:`, err);
  }
}

export function textOverflow(root: Container, node: BoardNode): number {
  return viewForType(node.type).overflow?.(root, node) ?? 0;
}

export function scrollBarMetrics(root: Container, node: BoardNode, scrollY: number): ScrollBarMetrics | null {
  return viewForType(node.type).scrollBar?.(root, node, scrollY) ?? null;
}

/** Kinds rebuilt instead of re-laid out when their size changes. */
export function rebuildsOnResize(type: string): boolean {
  return viewForType(type).rebuildOnResize === true;
}
