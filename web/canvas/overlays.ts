// Screen-space overlays: selection outline and handles with their fades, marquee, drop frame, previews of
// connectors and ink in world units, the precision eraser and snap cursors, alignment guides and the kanban
// drop line.

import { Container, Graphics } from "pixi.js";
import type { BoardNode, Viewport } from "../board/types";
import { lockedOutlineColor, selectionColor } from "./colors";
import { easeOut } from "./easing";
import { type InkPt, inkStrokes, traceInkStroke } from "./ink";
import { kindDisplay } from "./kindDisplay";
import { nodeBox } from "./spatial/bounds";
import { drawConnectorPreview, drawMagnet } from "./nodes/connector";
import { connectorHandleGeometry, handleGeometry, nodeScreenRect, type ScreenRect, selectionScreenRect } from "./spatial/handles";
import { destroyTree } from "./sharedGeometry";

export type { ScreenRect };

export interface InkPreview {
  points: InkPt[];
  stroke: number;
  width: number;
  opacity: number;
}

export interface GuideLine {
  axis: "x" | "y";
  value: number;
  from: number;
  to: number;
}

/** What the canvas input sets and the overlays show. */
export interface OverlayValues {
  marquee: ScreenRect | null;
  connectorPreview: { x1: number; y1: number; x2: number; y2: number; magnet: { x: number; y: number } | null } | null;
  branchGhost: InkPreview | null;
  drawPreview: InkPreview | null;
  dropFrameId: string | null;
  eraserCursor: { sx: number; sy: number; worldRadius: number } | null;
  snapCursor: { sx: number; sy: number } | null;
  guides: GuideLine[] | null;
  /** A move gesture is in progress. */
  moving: boolean;
  /** The kanban card being dragged and where it would drop into a list (world units), while moving. */
  kanbanDrag: { cardId: string; drop: { x: number; y: number; width: number } | null } | null;
}

export function emptyOverlayValues(): OverlayValues {
  return { marquee: null, connectorPreview: null, branchGhost: null, drawPreview: null, dropFrameId: null, eraserCursor: null, snapCursor: null, guides: null, moving: false, kanbanDrag: null };
}

const CURSOR_LABELS = new Set(["nookpane-eraser-cursor", "nookpane-snap-cursor", "nookpane-guides"]);

interface Fade {
  from: number;
  to: number;
  start: number;
  ms: number;
}

function fadeValue(f: Fade | null, now: number, fallback: number): number {
  if (!f) return fallback;
  return f.from + (f.to - f.from) * easeOut((now - f.start) / f.ms);
}

export interface OverlayDeps {
  stage: Container;
  overlay: Container;
  content: Container;
  now(): number;
  onSelectionScreenRect?: (rect: ScreenRect | null) => void;
}

function drawInkPreview(g: Graphics, p: InkPreview): void {
  let pts = p.points;
  if (pts.length === 1) pts = [pts[0], { x: pts[0].x + 0.001, y: pts[0].y }];
  for (const stroke of inkStrokes(pts)) traceInkStroke(g, stroke);
  g.stroke({ width: Math.max(1, p.width), color: p.stroke, alpha: Math.min(1, Math.max(0, p.opacity)), cap: "round", join: "round" });
}

export function createOverlayPainter(deps: OverlayDeps) {
  let selectionKey = "";
  let overlayFade: Fade | null = null;
  let handleFade: Fade | null = null;
  let handleTarget = 1;
  let handleAlpha = 1;
  let previews: Graphics | null = null;
  const fadingOut: { c: Container; start: number }[] = [];
  let kanbanLine: { g: Graphics; fade: Fade; show: boolean; pos: { x: number; y: number; width: number } } | null = null;

  function clearNonCursors(destroy: boolean): Container[] {
    const out: Container[] = [];
    for (const child of [...deps.overlay.children]) {
      if (CURSOR_LABELS.has(child.label)) continue;
      deps.overlay.removeChild(child);
      if (destroy) destroyTree(child);
      else out.push(child);
    }
    return out;
  }

  function paintGuides(v: Viewport, guides: GuideLine[] | null): void {
    (globalThis as { __nookpaneGuideLines?: GuideLine[] | null }).__nookpaneGuideLines = guides;
    let g = deps.overlay.children.find((c) => c.label === "nookpane-guides") as Graphics | undefined;
    if (!guides || guides.length === 0) {
      if (g) {
        deps.overlay.removeChild(g);
        g.destroy();
      }
      return;
    }
    if (!g) {
      g = new Graphics();
      g.label = "nookpane-guides";
      deps.overlay.addChild(g);
    }
    g.clear();
    for (const line of guides) {
      if (line.axis === "x") {
        const x = v.x + line.value * v.zoom;
        g.moveTo(x, v.y + line.from * v.zoom).lineTo(x, v.y + line.to * v.zoom);
      } else {
        const y = v.y + line.value * v.zoom;
        g.moveTo(v.x + line.from * v.zoom, y).lineTo(v.x + line.to * v.zoom, y);
      }
    }
    g.stroke({ width: 1, color: 0x4c9aff, alpha: 0.9 });
  }

  function cursorGraphic(label: string): Graphics {
    let g = deps.overlay.children.find((c) => c.label === label) as Graphics | undefined;
    if (!g) {
      g = new Graphics();
      g.label = label;
      deps.overlay.addChild(g);
    }
    return g;
  }

  function removeCursor(label: string): void {
    const g = deps.overlay.children.find((c) => c.label === label);
    if (g) {
      deps.overlay.removeChild(g);
      g.destroy();
    }
  }

  function paintEraser(v: Viewport, cursor: OverlayValues["eraserCursor"]): void {
    if (!cursor) return removeCursor("nookpane-eraser-cursor");
    const g = cursorGraphic("nookpane-eraser-cursor").clear();
    const r = cursor.worldRadius * v.zoom;
    if (r >= 0.25) {
      g.circle(cursor.sx, cursor.sy, r).stroke({ width: 3, color: 0, alpha: 0.45 });
      g.circle(cursor.sx, cursor.sy, r).stroke({ width: 1.25, color: 0xffffff, alpha: 0.95 });
    }
    deps.overlay.addChild(g); // stays the top child
  }

  function paintSnap(cursor: OverlayValues["snapCursor"]): void {
    if (!cursor) return removeCursor("nookpane-snap-cursor");
    const g = cursorGraphic("nookpane-snap-cursor").clear();
    const { sx, sy } = cursor;
    const cross = () => g.moveTo(sx - 9, sy).lineTo(sx + 9, sy).moveTo(sx, sy - 9).lineTo(sx, sy + 9);
    cross().stroke({ width: 3, color: 0, alpha: 0.45 });
    cross().stroke({ width: 1.25, color: 0xffffff, alpha: 0.95 });
    g.circle(sx, sy, 2.5).fill({ color: 0xffffff, alpha: 0.95 }).stroke({ width: 1.25, color: 0xffffff, alpha: 0.95 });
  }

  function paintNodeHandles(g: Graphics, hg: Graphics, node: BoardNode, v: Viewport): void {
    const geo = handleGeometry(node, v);
    const colour = node.locked ? lockedOutlineColor() : selectionColor();
    g.poly(geo.corners.flatMap((p) => [p.x, p.y]), true).stroke({ width: 1.5, color: colour });
    if (node.locked) return;
    for (const c of geo.corners) hg.circle(c.x, c.y, 5).fill(0xffffff).stroke({ width: 1.25, color: 0xb0b8c4 });
    for (const side of kindDisplay(node.type).connectionSides) {
      const c = geo.conn[side];
      hg.circle(c.x, c.y, 4).fill(selectionColor());
    }
    if (geo.rotate) {
      hg.moveTo(geo.topMiddle.x, geo.topMiddle.y).lineTo(geo.rotate.x, geo.rotate.y).stroke({ width: 1.25, color: selectionColor() });
      hg.circle(geo.rotate.x, geo.rotate.y, 5).fill(0xffffff).stroke({ width: 1.25, color: selectionColor() });
    }
  }

  /** The path of a selected connector, its span middles, bend points and ends, on the screen. */
  function paintConnectorHandles(hg: Graphics, node: BoardNode, v: Viewport): void {
    const geo = connectorHandleGeometry(node, v);
    if (!geo) return;
    const colour = selectionColor();
    hg.poly(geo.path.flatMap((p) => [p.x, p.y]), false).stroke({ width: 2, color: colour, alpha: 0.35, join: "round" });
    for (const m of geo.midpoints) hg.circle(m.x, m.y, 4).fill(colour);
    for (const w of geo.waypoints) hg.circle(w.x, w.y, 5).fill(colour);
    for (const e of [geo.start, geo.end]) hg.circle(e.x, e.y, 6).fill(0xffffff).stroke({ width: 2, color: colour });
  }

  function paint(v: Viewport, selection: readonly string[], getNode: (id: string) => BoardNode | undefined, values: OverlayValues): void {
    const now = deps.now();
    const key = selection.join(",");
    if (key !== selectionKey) {
      const old = clearNonCursors(false);
      if (old.length > 0) {
        const holder = new Container();
        holder.label = "nookpane-overlay-fade";
        for (const c of old) holder.addChild(c);
        deps.stage.addChild(holder);
        fadingOut.push({ c: holder, start: now });
      }
      selectionKey = key;
      overlayFade = { from: 0, to: 1, start: now, ms: 160 };
      handleFade = { from: 0, to: handleTarget, start: now, ms: 100 };
    }
    clearNonCursors(true);
    const target = values.moving ? 0 : 1;
    if (target !== handleTarget) {
      handleFade = { from: handleAlpha, to: target, start: now, ms: 100 };
      handleTarget = target;
    }
    const g = new Graphics();
    g.label = "nookpane-selection";
    const hg = new Graphics();
    hg.label = "nookpane-handles";
    const nodes = selection.map(getNode).filter((n): n is BoardNode => !!n);
    if (nodes.length === 1) {
      const n = nodes[0];
      if (kindDisplay(n.type).boxHandles) paintNodeHandles(g, hg, n, v);
      else if (!values.moving) paintConnectorHandles(hg, n, v);
    } else if (nodes.length > 1) {
      const u = selectionScreenRect(nodes, v, 1)!;
      g.rect(u.x, u.y, u.w, u.h).stroke({ width: 1.5, color: selectionColor() });
      for (const [x, y] of [[u.x, u.y], [u.x + u.w, u.y], [u.x + u.w, u.y + u.h], [u.x, u.y + u.h]]) hg.circle(x, y, 5).fill(0xffffff).stroke({ width: 1.25, color: 0xb0b8c4 });
    }
    if (values.marquee) {
      const m = values.marquee;
      const x = Math.min(m.x, m.x + m.w);
      const y = Math.min(m.y, m.y + m.h);
      g.rect(x, y, Math.abs(m.w), Math.abs(m.h)).fill({ color: selectionColor(), alpha: 0.12 }).stroke({ width: 1, color: selectionColor(), alpha: 0.9 });
    }
    if (values.dropFrameId) {
      const f = getNode(values.dropFrameId);
      if (f) {
        const r = nodeScreenRect(f, v, 0);
        g.rect(r.x, r.y, r.w, r.h).fill({ color: selectionColor(), alpha: 0.1 }).stroke({ width: 2.5, color: selectionColor(), alpha: 1 });
      }
    }
    handleAlpha = fadeValue(handleFade, now, handleTarget);
    hg.alpha = handleAlpha;
    const layerAlpha = fadeValue(overlayFade, now, 1);
    g.alpha = layerAlpha;
    hg.alpha *= layerAlpha;
    deps.overlay.addChildAt(g, 0);
    deps.overlay.addChildAt(hg, 1);

    if (previews) {
      previews.parent?.removeChild(previews);
      previews.destroy();
      previews = null;
    }
    const cp = values.connectorPreview;
    if (cp || (values.branchGhost && values.branchGhost.points.length >= 2) || (values.drawPreview && values.drawPreview.points.length >= 1)) {
      previews = new Graphics();
      previews.label = "nookpane-previews";
      if (cp) {
        drawConnectorPreview(previews, { x: cp.x1, y: cp.y1 }, { x: cp.x2, y: cp.y2 }, selectionColor());
        if (cp.magnet) drawMagnet(previews, cp.magnet, selectionColor());
      }
      if (values.branchGhost && values.branchGhost.points.length >= 2) drawInkPreview(previews, values.branchGhost);
      if (values.drawPreview && values.drawPreview.points.length >= 1) drawInkPreview(previews, values.drawPreview);
      deps.content.addChild(previews);
    }

    deps.onSelectionScreenRect?.(selectionScreenRect(nodes, v, 0));
    paintEraser(v, values.eraserCursor);
    paintSnap(values.snapCursor);
    paintGuides(v, values.guides);
  }

  /** Advances fades; true while something is still animating. */
  function tick(): boolean {
    const now = deps.now();
    let busy = false;
    for (let i = fadingOut.length - 1; i >= 0; i--) {
      const f = fadingOut[i];
      const e = easeOut((now - f.start) / 160);
      f.c.alpha = 1 - e;
      if (e >= 1) {
        f.c.parent?.removeChild(f.c);
        destroyTree(f.c);
        fadingOut.splice(i, 1);
      } else busy = true;
    }
    const sel = deps.overlay.children.find((c) => c.label === "nookpane-selection");
    const hs = deps.overlay.children.find((c) => c.label === "nookpane-handles");
    const layerAlpha = fadeValue(overlayFade, now, 1);
    handleAlpha = fadeValue(handleFade, now, handleTarget);
    if (sel) sel.alpha = layerAlpha;
    if (hs) hs.alpha = handleAlpha * layerAlpha;
    if (overlayFade && now - overlayFade.start < overlayFade.ms) busy = true;
    if (handleFade && now - handleFade.start < handleFade.ms) busy = true;
    if (kanbanLine) {
      const a = fadeValue(kanbanLine.fade, now, kanbanLine.show ? 1 : 0);
      kanbanLine.g.alpha = a;
      if (now - kanbanLine.fade.start < kanbanLine.fade.ms) busy = true;
      else if (!kanbanLine.show) {
        kanbanLine.g.parent?.removeChild(kanbanLine.g);
        kanbanLine.g.destroy();
        kanbanLine = null;
      }
    }
    return busy;
  }

  function showKanbanLine(pos: { x: number; y: number; width: number } | null, zoom: number): void {
    const now = deps.now();
    if (!pos) {
      if (kanbanLine && kanbanLine.show) {
        kanbanLine.fade = { from: kanbanLine.g.alpha, to: 0, start: now, ms: 80 };
        kanbanLine.show = false;
      }
      return;
    }
    if (!kanbanLine) {
      const g = new Graphics();
      g.label = "nookpane-kanban-line";
      g.alpha = 0;
      kanbanLine = { g, fade: { from: 0, to: 1, start: now, ms: 100 }, show: true, pos };
    } else if (!kanbanLine.show) {
      kanbanLine.fade = { from: kanbanLine.g.alpha, to: 1, start: now, ms: 100 };
      kanbanLine.show = true;
    }
    const z = Math.max(0.01, zoom);
    const g = kanbanLine.g.clear();
    g.rect(pos.x, pos.y - 1 / z, pos.width, 2 / z).fill(0x3d5afe);
    g.circle(pos.x, pos.y, 3 / z).circle(pos.x + pos.width, pos.y, 3 / z).fill(0x3d5afe);
    deps.content.addChild(g); // above the nodes
  }

  function kanbanLineGraphic(): Graphics | null {
    return kanbanLine?.g ?? null;
  }

  function previewGraphic(): Graphics | null {
    return previews;
  }

  /** A board load clears everything but the three cursor graphics. */
  function reset(): void {
    clearNonCursors(true);
    for (const f of fadingOut) destroyTree(f.c);
    fadingOut.length = 0;
    selectionKey = "";
    overlayFade = null;
    handleFade = null;
    if (previews) {
      previews.destroy();
      previews = null;
    }
  }

  return { paint, tick, paintEraser, paintSnap, paintGuides, showKanbanLine, kanbanLineGraphic, previewGraphic, reset };
}

export type OverlayPainter = ReturnType<typeof createOverlayPainter>;
