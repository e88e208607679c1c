// Scene sync: brings the node roots in step with the editor. After every change it decides how much must be
// looked at — the viewport alone, the named nodes, the nodes a reveal step built, or the whole draw order — and
// re-signs and rebuilds only the roots whose signatures changed.

import { AnimatedSprite, type Application, type Container } from "pixi.js";
import type { BoardEditor } from "../board/editor/BoardEditor";
import { containerOf } from "../board/containment";
import { KANBAN_KINDS, hasTextBody, isKanbanKind, nodeAssetIds } from "../board/kinds/registry";
import type { BoardNode, Bounds, Viewport } from "../board/types";
import { getChromePalette } from "./colors";
import { paletteRevision } from "./contentColors";
import { cachedOrderPositions, computeDrawOrder, drawOrder, drawOrderInSlices, orderPositions } from "./drawOrder";
import { nodesOfKinds } from "./kindList";
import {
  FAR_MIN_STRETCH, batchThresholds, batchedAt, createFarBatch, crossesThreshold, farBatchBound, farBatchZoom, splitRuns,
} from "./farBatch";
import { FAR_SKETCH_MAX_ZOOM, createFarSketch } from "./farSketch";
import { drawGrid } from "./grid";
import { kindDisplay } from "./kindDisplay";
import { createLineJumps } from "./lineJumps";
import {
  type LodLevel, checkNodeLevel, geometryStale, geometryZoom, hasDetailLevels, getLodPixels, nodeGeometryZoom, nodeLevel, nodeThresholds,
  settleNodeLevel, textResolutionFor,
} from "./lod";
import type { LodSchedule } from "./lodSchedule";
import { media } from "./media/hooks";
import type { Motion } from "./motion";
import { RELAYOUT_MS } from "./motion";
import {
  applyGifPlayback, buildNodeRoot, fileNamesRevision, layoutNodeRoot, rebuildsOnResize, redrawInk, rescaleFrameTitle, textOverflow,
  updateNodeText,
} from "./nodeRoot";
import { LABEL, findLabel } from "./nodes/common";
import { type NodeView, type ViewMap, devicePixelRatio, hasHtmlText, safeDestroy } from "./nodeView";
import { type LiftedNodes, worldBounds } from "./liftedNodes";
import type { OverlayPainter, OverlayValues } from "./overlays";
import { perfMark } from "./perf";
import { type RevealRun, type RevealStats, emptyRevealStats } from "./revealRun";
import { CHUNK_LABEL, type RootStack } from "./rootStack";
import type { ScrollFades } from "./scrollFades";
import {
  classifyRedraw, contentSignature, gifSignature, inkSignature, layoutSignature, textSignature, videoSignature,
} from "./signatures";
import { boxesMeet, nextRenderRect, nodeBox, rectMinus, visibleWorldRect } from "./spatial/bounds";
import { spatialIndexInSlices, spatialSearch } from "./spatial/index";
import { viewportOf } from "./viewport";

export interface RenderStats extends RevealStats {
  nodeVisits: number;
  signatureComputations: number;
  signatureReuses: number;
  lodChecks: number;
  lodBatches: number;
  sceneRev: number;
  lastSceneRev: number;
  incremental: boolean;
  sameScene: boolean;
  dirtyCount: number;
  patchIds: number;
}

export function emptyStats(): RenderStats {
  return {
    nodeVisits: 0, signatureComputations: 0, signatureReuses: 0, lodChecks: 0, lodBatches: 0, sceneRev: 0, lastSceneRev: -1,
    incremental: false, sameScene: false, dirtyCount: 0, patchIds: 0, ...emptyRevealStats(),
  };
}

function assetStatus(node: BoardNode): string {
  return kindDisplay(node.type).mediaStatus(node, media());
}

export interface SceneSyncDeps {
  app: Application;
  host: HTMLElement;
  grid: Container;
  content: Container;
  editor: BoardEditor;
  size(): { width: number; height: number };
  editingId(): string | null;
  kanbanEditField(): "summary" | "body";
  overlayValues: OverlayValues;
  now(): number;
  views: ViewMap;
  textScroll: Map<string, number>;
  stack: RootStack;
  overlays: OverlayPainter;
  motion: Motion;
  scrollFades: ScrollFades;
  lod: LodSchedule;
  reveal: RevealRun;
  disposeView(view: NodeView): void;
  /** Drops every root and all state kept for the previous board (a load). */
  resetAll(): void;
  /** Hands the statistics of a finished redraw out (to the automation seam). */
  publish(stats: RenderStats): void;
  /** Nodes lifted above the content layer while they move (see liftedNodes); left out, none are. */
  lift?: LiftedNodes;
  /** Whether nodes edited in place may be lifted now: the layer is drawn from a picture of the whole board. */
  canLift?: () => boolean;
  /** World units past a node's box that anything drawn for a node may reach at the zoom. */
  reach?: (zoom: number) => number;
}

/** Milliseconds after its last change that the view counts as still for the late builds. */
const LATE_STILL_MS = 100;

/**
 * Boards of this many nodes or more are shown on their load without a walk of every node, where the nodes near the
 * view allow it (see `redraw`): on a board of 100,000 nodes the walk and the draw order it takes held the first
 * frame for a second, to tell nodes that are built later that they are.
 */
export const UNWALKED_LOAD_NODES = 5000;

export function createSceneSync(deps: SceneSyncDeps) {
  const { app, editor, content, views, textScroll, stack, overlays, motion, scrollFades, lod, reveal, lift } = deps;
  const now = deps.now;
  const dpr = devicePixelRatio;

  /** The built nodes meeting the view. */
  let visibleIds = new Set<string>();
  /** The rectangle `visibleIds` was taken for, so a pan looks only at the strips it uncovered or left. */
  let visibleRect: Bounds | null = null;
  /** Zoom the shown frame titles were last sized for. */
  let titleZoom = Number.NaN;
  /** What the GPU is given: see nextRenderRect. A root is shown when its node meets this rectangle. */
  let renderRect: Bounds | null = null;
  let renderedIds = new Set<string>();
  /** Counts the times `renderedIds` gained ids: with the scene revision it names the nodes a batch evaluates. */
  let renderedRev = 0;
  /** Takes what a full redraw found in the view and gave the GPU. */
  function keepSeen(visible: Set<string>, rect: Bounds, rendered: Set<string>): void {
    visibleIds = visible;
    visibleRect = rect;
    renderedIds = rendered;
    renderedRev++;
  }
  function addRendered(id: string): void {
    if (renderedIds.has(id)) return;
    renderedIds.add(id);
    renderedRev++;
  }
  /** What the last redraw saw; `lookKey` names the background and chrome colours the grid and frames were drawn in. */
  let last = { sceneRev: -1, viewportKey: "", zoom: Number.NaN, editingId: null as string | null, paletteRev: -1, loadSerial: -1, lookKey: "" };
  let stats = emptyStats();
  let lastSelection = new Set<string>();
  const sketch = createFarSketch(content);
  /** Nodes a few pixels on screen drawn from run meshes on the stack instead of roots (see farBatch). */
  const batch = createFarBatch();
  /** Zooms at which some node enters or leaves the batch, as of the last full pass. */
  let batchZooms: Float64Array = new Float64Array(0);
  /**
   * Each node's batch zoom (see farBatchZoom), forgotten when the node changes, and the settings it was taken with.
   * Kept by record rather than by id: seen whole, every node of a dense board has one, and an id-keyed map of them
   * cost the page's engine several times a weak one (records changed in place are named by id, and forgotten here).
   */
  let batchZoomOf = new WeakMap<BoardNode, number>();
  let batchZoomPx = "";
  /** The zoom the runs' curves are stepped for. */
  let batchGeometryZoom = Number.NaN;
  /** The draw order the last walk of the board took. */
  let walkedOrder: readonly BoardNode[] | null = null;

  /** Whether moving the view from one zoom to another changes which nodes are batched or how runs are drawn. */
  function batchChangesAt(from: number, to: number): boolean {
    // The zooms at which nodes join runs are known once the whole board was walked.
    if (restUnwalked || crossesThreshold(batchZooms, from, to)) return true;
    return batch.runCount() > 0 && geometryZoom(batchGeometryZoom, to) !== batchGeometryZoom;
  }

  /** A node that joins a run gives up its root and every wait for one. */
  function joinBatch(id: string): void {
    const view = views.get(id);
    if (view) {
      views.delete(id);
      textScroll.delete(id);
      scrollFades.forget(id);
      motion.forget(id);
      liveIds.delete(id);
    }
    // A run draws it: it waits for no build until it leaves the batch, which puts it back among the unbuilt.
    unbuilt.delete(id);
    lateQueue.delete(id);
    lod.deferred.delete(id);
  }
  const lineJumps = createLineJumps();
  /**
   * Nodes never built because they were far from the view; each is built when it comes near. A node drawn from a run
   * is not among them (`batch.has` tells it): seen whole, a dense board would otherwise hold every id here.
   */
  const unbuilt = new Set<string>();
  /**
   * Set when a board's load was shown without a walk of its nodes (see `redraw`): until a redraw walks them all,
   * every node without a root or a run is unbuilt too, but for those the load's reveal builds (`loadNear`).
   */
  let restUnwalked = false;
  let loadNear: ReadonlySet<string> = new Set();
  /** The draw order's places of the nodes near the view at such a load, among themselves. */
  let loadNearPlaces: Map<string, number> | null = null;
  /** The draw order of such a load, made a slice per task after its first frame (see `advanceOrder`). */
  let orderJob: { nodes: readonly BoardNode[]; rev: number; advance(ms: number): boolean } | null = null;
  /** Whether that order was made: from then on it is brought forward over edits as after a walk. */
  let loadOrderMade = false;

  function isUnbuilt(id: string): boolean {
    return unbuilt.has(id) || (restUnwalked && !loadNear.has(id) && !views.has(id) && !batch.has(id));
  }

  /**
   * Whether the nodes near the view can be built and stacked among themselves while the rest of the board is not
   * walked: none is held by a node outside them, none is a kanban part (whose lists name their cards), and the board
   * has at most one kanban node (their motion is recorded in the whole board's order).
   */
  function standApart(nodes: readonly BoardNode[], near: readonly BoardNode[]): boolean {
    const ids = new Set(near.map((n) => n.id));
    if (ids.size !== near.length) return false;
    for (const n of near) {
      const holder = containerOf(n);
      if (isKanbanKind(n.type) || (holder !== null && !ids.has(holder))) return false;
    }
    return nodesOfKinds(nodes, editor.sceneRev, KANBAN_KINDS).length <= 1;
  }

  /** Forgets what a load without a walk left to do: a walk of every node has done it. */
  function walkedAll(): void {
    restUnwalked = false;
    loadNear = new Set();
    loadNearPlaces = null;
    orderJob = null;
    loadOrderMade = false;
  }
  /**
   * Counts the redraws that changed how a root looks or where it stands. Culling roots as the view moves and
   * building the nodes that came near it do not count: a picture of the view already holds what they change.
   */
  let layerEdits = 0;
  /** Nodes whose roots change by themselves (a GIF, a video): frames keep coming while one of them is in view. */
  const liveIds = new Set<string>();

  function noteLive(id: string, node: BoardNode, root: Container): void {
    const plays = kindDisplay(node.type).plays;
    if (plays === "video" || (plays === "animation" && findLabel(root, LABEL.image) instanceof AnimatedSprite)) liveIds.add(id);
    else liveIds.delete(id);
  }

  /** Whether a root that changes by itself is drawn, in the view (or, with `inViewOnly` false, anywhere). */
  function liveInView(inViewOnly = true): boolean {
    for (const id of liveIds) {
      const view = views.get(id);
      if (!view) {
        liveIds.delete(id);
        continue;
      }
      if ((inViewOnly && !view.visible) || !view.root.visible) continue;
      // A paused video shows a still frame: only one that plays needs the next frame drawn.
      if (view.lastNode && kindDisplay(view.lastNode.type).plays === "video") {
        if (media().videoPlaying(view.lastNode)) return true;
        continue;
      }
      const sprite = findLabel(view.root, LABEL.image);
      if (sprite instanceof AnimatedSprite && sprite.playing) return true;
    }
    return false;
  }

  /** Notes the current selection; returns the ids that joined or left it since the last call. */
  function takeSelection(): Set<string> {
    const now = new Set(editor.getSelection());
    const moved = new Set<string>();
    for (const id of now) if (!lastSelection.has(id)) moved.add(id);
    for (const id of lastSelection) if (!now.has(id)) moved.add(id);
    lastSelection = now;
    return moved;
  }

  const movesBetweenLists = (node: BoardNode | undefined | null): boolean => !!node && kindDisplay(node.type).movesBetweenLists;
  const titleAtScreenSize = (node: BoardNode | undefined | null): boolean => !!node && kindDisplay(node.type).titleAtScreenSize;

  /** What the stacking of a node depends on beside the order of the scene's records. */
  const orderKeyOf = (node: BoardNode) => `${node.type}|${containerOf(node) ?? ""}|${node.zIndex}`;

  function publishStats(): void {
    const r = reveal.stats();
    if (r) Object.assign(stats, r);
    else stats.revealActive = false;
    deps.publish(stats);
  }

  function isVisibleNode(node: BoardNode, rect: Bounds): boolean {
    return boxesMeet(nodeBox(node), rect);
  }

  function currentRect(): Bounds {
    const { width, height } = deps.size();
    return visibleWorldRect(viewportOf(editor), width, height);
  }

  // ---- viewport ----

  /**
   * Ids that stop (`left`) or start (`entered`) meeting a rectangle as it moves from `from` to `to`; `inside` holds
   * the ids meeting `from`. Only the strips between the two rectangles are searched.
   */
  function rectChange(nodes: readonly BoardNode[], inside: ReadonlySet<string>, from: Bounds | null, to: Bounds): { left: string[]; entered: string[] } {
    const rev = editor.sceneRev;
    if (!from) {
      const found = new Set(spatialSearch(nodes, to, rev).map((i) => i.node.id));
      return { left: [...inside].filter((id) => !found.has(id)), entered: [...found].filter((id) => !inside.has(id)) };
    }
    const left = new Set<string>();
    for (const part of rectMinus(from, to)) for (const item of spatialSearch(nodes, part, rev)) if (inside.has(item.node.id) && !boxesMeet(item, to)) left.add(item.node.id);
    const entered = new Set<string>();
    for (const part of rectMinus(to, from)) for (const item of spatialSearch(nodes, part, rev)) if (!inside.has(item.node.id)) entered.add(item.node.id);
    return { left: [...left], entered: [...entered] };
  }

  /** Whether the node's level of detail will rise at this zoom once its batch reaches it. */
  function levelAhead(id: string, view: NodeView, zoom: number): boolean {
    const node = view.lastNode;
    if (!node || !hasDetailLevels(node) || id === deps.editingId()) return false;
    return nodeLevel(lod.state().level.get(id) ?? 0, zoom, nodeThresholds(node, getLodPixels())) > view.lodLevel;
  }

  /** Anything on the content layer beside the root chunks, the drop line and the preview is a leftover. */
  function removeStrays(line: Container | null, preview: Container | null): void {
    if (content.children.length === 0) return;
    for (const child of [...content.children]) {
      if (child === line || child === preview || child.label === CHUNK_LABEL || child === sketch.graphic()) continue;
      safeDestroy(child);
    }
    // The drop line and the preview stay above the nodes.
    for (const g of [line, preview]) if (g?.parent === content && content.getChildIndex(g) < content.children.length - 1) content.addChild(g);
  }

  function applyViewportTransform(v: Viewport): void {
    content.position.set(v.x, v.y);
    content.scale.set(v.zoom);
  }

  function rescaleTitles(zoom: number): void {
    for (const view of views.values()) if (titleAtScreenSize(view.lastNode)) rescaleFrameTitle(view.root, view.lastNode!, zoom, dpr());
  }

  function paintGrid(v: Viewport, mark: "grid-full" | "grid-viewport"): void {
    perfMark("grid-start");
    const { width, height } = deps.size();
    drawGrid(deps.grid, v, width, height, getChromePalette(), editor.getMeta().background, app.renderer?.resolution ?? dpr());
    perfMark(mark);
  }

  function paintOverlays(v: Viewport): void {
    const sel = editor.getSelection();
    overlays.paint(v, sel, (id) => editor.getNode(id), deps.overlayValues);
  }

  /** The fast path: move the content layer, refresh visibility from the index, touch no node root. */
  function applyViewport(): void {
    const v = viewportOf(editor);
    applyViewportTransform(v);
    const line = overlays.kanbanLineGraphic();
    const preview = overlays.previewGraphic();
    // Only the renderer adds to the content layer, so strays can exist only when the count is off; checking
    // the count keeps a pan from walking every root of a large board.
    const lifted = (lift?.count() ?? 0) - (lift?.standIns() ?? 0);
    if (stack.count() + lifted !== views.size + motion.exiting.size + motion.retiring.size + batch.runCount()) {
      const keep = new Set<Container>(batch.meshes());
      for (const view of views.values()) keep.add(view.root);
      for (const view of motion.exiting.values()) keep.add(view.root);
      for (const r of motion.retiring.values()) keep.add(r.root);
      for (const root of lift ? lift.roots() : stack.roots()) {
        if (keep.has(root)) continue;
        lift?.remove(root);
        safeDestroy(root);
      }
    }
    const contentCount = content.children.length;
    removeStrays(line, preview);
    if (content.children.length !== contentCount) layerEdits++;
    paintGrid(v, "grid-viewport");
    const nodes = editor.getScene().nodes;
    const rect = currentRect();
    const seen = rectChange(nodes, visibleIds, visibleRect, rect);
    visibleRect = rect;
    for (const id of seen.left) {
      visibleIds.delete(id);
      const view = views.get(id);
      if (view) {
        view.visible = false;
        if (view.lastNode && kindDisplay(view.lastNode.type).plays === "video") media().pauseVideo(view.lastNode);
      }
    }
    for (const id of seen.entered) {
      // Only roots are shown or hidden by it: a node without one is looked at when it is built, and seen whole a
      // dense board would otherwise leave every id it panned over here.
      const view = views.get(id);
      if (!view) continue;
      visibleIds.add(id);
      if (!view.visible && lod.applyTextRes(view.root)) layerEdits++;
      view.visible = true;
    }
    const nextRender = nextRenderRect(renderRect, rect);
    if (nextRender !== renderRect) {
      const shown = rectChange(nodes, renderedIds, renderRect, nextRender);
      renderRect = nextRender;
      for (const id of shown.left) {
        renderedIds.delete(id);
        lod.deferred.delete(id);
        const view = views.get(id);
        if (view) view.root.visible = false;
      }
      batch.cull(renderRect);
      for (const id of shown.entered) {
        addRendered(id);
        const view = views.get(id);
        if (!view) {
          if (isUnbuilt(id)) queueLate(id);
          continue;
        }
        if (levelAhead(id, view, v.zoom)) lod.deferred.add(id);
        else view.root.visible = true;
      }
    }
    // Coming in from far out: the sketched nodes near the view are built now.
    if (v.zoom >= FAR_SKETCH_MAX_ZOOM && sketch.showing() && renderRect) {
      for (const item of spatialSearch(nodes, renderRect, editor.sceneRev)) {
        const id = item.node.id;
        if (isUnbuilt(id)) queueLate(id);
      }
    }
    updateSketch(v.zoom);
    // A pan keeps every title's size; only titles coming into view may have been sized for another zoom.
    const titles = v.zoom === titleZoom ? seen.entered : visibleIds;
    titleZoom = v.zoom;
    for (const id of titles) {
      const view = views.get(id);
      if (view && titleAtScreenSize(view.lastNode) && rescaleFrameTitle(view.root, view.lastNode!, v.zoom, dpr())) layerEdits++;
    }
    if (motion.exiting.size > 0) layerEdits++;
    for (const view of motion.exiting.values()) view.root.visible = !!view.lastNode && isVisibleNode(view.lastNode, rect);
    paintOverlays(v);
    lod.scheduleTextResolution(v.zoom);
    lod.scheduleCodeReraster(v.zoom);
    lod.scheduleSvgLevels();
  }

  // ---- nodes built late ----

  /** Nodes that came near the view without a root, built a few milliseconds a frame, nearest the view first. */
  const lateQueue = new Set<string>();
  /** The nodes the running late build may build even on the long way. */
  let buildingLate: ReadonlySet<string> = new Set();
  /**
   * The queue in build order, made for one view and one queue: the next frames take up where the last one
   * stopped. Sifting and sorting the whole queue every frame cost a walk of every waiting node, and on a board
   * seen whole (tens of thousands waiting, hundreds of frames) that walk made most of the page's garbage. The
   * first `inView` ids meet the view; the rest wait in the render rectangle's margin.
   */
  let latePlan: { key: string; ids: string[]; inView: number; at: number } | null = null;
  /**
   * The view the late builds last saw and when it changed: a view changed within LATE_STILL_MS is moving (a
   * frame of a pan may run twice between two steps of the view, the second seeing no change).
   */
  let lateView = "";
  let lateViewAt = Number.NEGATIVE_INFINITY;
  /** Counts the ids the queue gained, so that a plan made before one came is made again. */
  let lateAdds = 0;

  function queueLate(id: string): void {
    if (viewportOf(editor).zoom < FAR_SKETCH_MAX_ZOOM || lateQueue.has(id)) return;
    lateQueue.add(id);
    lateAdds++;
  }

  function clearLate(): void {
    lateQueue.clear();
    latePlan = null;
  }

  /** Draws the nodes without a root as boxes while far out (see farSketch). */
  function updateSketch(zoom: number): void {
    sketch.update(zoom, editor.getScene().nodes, (id) => views.has(id), editor.sceneRev, `${editor.loadSerial}:${views.size}`);
  }

  /** Whether a queued node still waits for a root and is near the view. */
  function stillLate(id: string): BoardNode | null {
    const node = editor.getNode(id);
    return node && !views.has(id) && !batch.has(id) && renderRect && boxesMeet(nodeBox(node), renderRect) ? node : null;
  }

  /**
   * The queued nodes still near the view, those in view first, each part nearest the view's centre first; the
   * others leave the queue. Nearness is taken in rings an eighth of the view's diagonal wide and, within a ring,
   * the nodes go in draw order: each frame's builds then land in a few root chunks, where plain nearest-first
   * order scattered them over most chunks on a board seen whole, and every chunk a build touches repacks the
   * vertices of all its roots.
   */
  function planLate(cx: number, cy: number, ring: number, view: Bounds): { ids: string[]; inView: number } {
    const position = orderPositions(drawOrder(editor.getScene().nodes, editor.sceneRev));
    const near: { id: string; out: number; ring: number; at: number }[] = [];
    let inView = 0;
    for (const id of lateQueue) {
      const node = stillLate(id);
      if (!node) {
        lateQueue.delete(id);
        continue;
      }
      const out = boxesMeet(nodeBox(node), view) ? 0 : 1;
      if (out === 0) inView++;
      const d = Math.hypot(node.x + node.width / 2 - cx, node.y + node.height / 2 - cy);
      near.push({ id, out, ring: Math.floor(d / ring), at: position.get(id) ?? 0 });
    }
    near.sort((a, b) => a.out - b.out || a.ring - b.ring || a.at - b.at);
    return { ids: near.map((e) => e.id), inView };
  }

  /**
   * Builds queued nodes that are still near the view, for about the given milliseconds. While the view moves,
   * nodes in the render rectangle's margin, out of view, get `aheadMs` of it, one at least: a pan that moves the
   * rectangle queues a screen edge's worth of them at once, and building them in one frame made that frame and
   * the next (drawing the new roots) the longest of the pan. The margin is wide enough for them to be built a
   * few a frame before they come into view; one that comes in first is built at the full budget.
   */
  function buildLate(budgetMs: number, aheadMs = budgetMs): void {
    if (lateQueue.size === 0) return;
    const v = viewportOf(editor);
    if (v.zoom < FAR_SKETCH_MAX_ZOOM) return clearLate();
    const { width, height } = deps.size();
    const cx = (width / 2 - v.x) / v.zoom;
    const cy = (height / 2 - v.y) / v.zoom;
    const viewKey = `${cx}|${cy}|${v.zoom}`;
    const start = now();
    if (viewKey !== lateView) {
      lateView = viewKey;
      lateViewAt = start;
    }
    const moving = start - lateViewAt < LATE_STILL_MS;
    const r = renderRect;
    const key = r ? `${viewKey}|${r.minX}|${r.minY}|${r.maxX}|${r.maxY}|${lateAdds}` : "";
    if (latePlan?.key !== key) {
      const planned = planLate(cx, cy, Math.max(1, Math.hypot(width, height) / v.zoom / 8), currentRect());
      latePlan = { key, ...planned, at: 0 };
    }
    const plan = latePlan;
    let chunk = 8;
    let aheadChunk = 1;
    let built = 0;
    while (plan.at < plan.ids.length) {
      const ahead = moving && plan.at >= plan.inView;
      if (ahead && built > 0 && now() - start >= aheadMs) break;
      // While moving, a chunk stops where the nodes in view end, so that the margin keeps to its own allowance.
      const end = moving && !ahead ? plan.inView : plan.ids.length;
      const size = ahead ? aheadChunk : chunk;
      const ids: string[] = [];
      while (ids.length < size && plan.at < end) {
        const id = plan.ids[plan.at++];
        // Taken off the queue whether built or not: a node that left the view is queued again when it comes back.
        if (lateQueue.delete(id) && stillLate(id)) ids.push(id);
      }
      if (ids.length === 0) continue;
      buildingLate = new Set(ids);
      try {
        redraw(undefined, ids);
      } finally {
        buildingLate = new Set();
      }
      built += ids.length;
      const spent = now() - start;
      if (spent >= budgetMs || (ahead && spent >= aheadMs)) break;
      if (ahead) aheadChunk *= 2;
      else chunk *= 2;
    }
    if (plan.at >= plan.ids.length) latePlan = null;
  }

  // ---- runs drawn again after an edit ----

  /**
   * Whether each run holding one of these batched nodes still stands as it was cut, in the draw order: its nodes,
   * and no other, at consecutive places, and on the stack. The runs of the whole board are then what a full pass
   * would cut, so far as the nodes that stay batched go.
   */
  function runsStandInOrder(ids: Iterable<string>, order: readonly BoardNode[]): boolean {
    const at = orderPositions(order);
    const checked = new Set<string>();
    for (const id of ids) {
      const run = batch.runNodes(id);
      if (!run || checked.has(run[0].id)) continue;
      checked.add(run[0].id);
      const first = at.get(run[0].id);
      const mesh = batch.meshOf(id)!;
      if (first === undefined || !stack.placeOf(lift?.placeHolder(mesh) ?? mesh)) return false;
      for (let i = 0; i < run.length; i++) if (order[first + i]?.id !== run[i].id) return false;
    }
    return true;
  }

  /**
   * A node's batch zoom as seen from `zoom`, kept once taken. Close in, most nodes are too large on screen to batch:
   * their bound stands for their threshold until a zoom below it asks for the real one.
   */
  function batchZoomAt(node: BoardNode, zoom: number): number {
    const z = batchZoomOf.get(node);
    if (z !== undefined) return z;
    const bound = farBatchBound(node);
    if (zoom >= bound) return bound;
    const real = farBatchZoom(node);
    batchZoomOf.set(node, real);
    return real;
  }

  /** Whether a node is drawn from a batch at this zoom, as the full pass decides it; keeps the node's batch zoom. */
  function batchesAt(node: BoardNode, zoom: number, editingId: string | null): boolean {
    const z = batchZoomAt(node, zoom);
    return zoom >= FAR_SKETCH_MAX_ZOOM && zoom < z && node.id !== editingId && !reveal.waiting(node.id);
  }

  /**
   * Draws again the runs holding changed batched nodes (runsStandInOrder holds for them), from the live records. A
   * node that left the batch (grown, or given what its far form cannot draw) splits its run: the pieces keep their
   * meshes in its place and the node waits for the late build, which slots its root in between them by its place in
   * the draw order.
   */
  function redrawRuns(ids: readonly string[], zoom: number, editingId: string | null): void {
    const done = new Set<string>();
    let zooms: Set<number> | null = null;
    for (const id of ids) {
      const run = batch.runNodes(id);
      if (!run || done.has(run[0].id)) continue;
      done.add(run[0].id);
      const pieces: BoardNode[][] = [[]];
      const left: string[] = [];
      for (const old of run) {
        const node = editor.getNode(old.id) ?? old;
        if (batchesAt(node, zoom, editingId)) {
          pieces[pieces.length - 1].push(node);
          const z = batchZoomOf.get(node);
          if (z !== undefined && !batchZooms.includes(z)) (zooms ??= new Set(batchZooms)).add(z);
        } else {
          left.push(node.id);
          if (pieces[pieces.length - 1].length > 0) pieces.push([]);
        }
      }
      const swap = batch.redrawRun(id, pieces, batchGeometryZoom);
      if (!swap) continue;
      if (swap.old) {
        if (!lift?.replace(swap.old, swap.meshes)) stack.replace(swap.old, swap.meshes);
        safeDestroy(swap.old);
      }
      for (const gone of left) {
        unbuilt.add(gone);
        queueLate(gone);
      }
    }
    // A batch zoom the edit brought is a threshold a later zoom must re-sort the runs at.
    if (zooms) batchZooms = batchThresholds(zooms);
  }

  // ---- nodes lifted while they move ----

  /**
   * Lifts the display objects of nodes edited in place (see liftedNodes), first cutting each batched node's run so
   * that a run lifted holds edited nodes alone. False when one cannot be lifted (those lifted before it stay, for the
   * caller to put back): the layer is not drawn from a picture of the board, or a node's run holds one the batch
   * would no longer draw.
   */
  function liftInPlace(ids: readonly string[], zoom: number, editingId: string | null): boolean {
    if (!lift || zoom < FAR_SKETCH_MAX_ZOOM || !(deps.canLift?.() ?? false)) return false;
    const edited = new Set(ids);
    const objects: Container[] = [];
    for (const id of ids) {
      const view = views.get(id);
      if (view) {
        objects.push(view.root);
        continue;
      }
      const run = batch.runNodes(id);
      // Never built: not drawn.
      if (!run) continue;
      if (!lift.isLifted(batch.meshOf(id)!) && run.some((n) => !edited.has(n.id))) {
        const live = run.map((n) => editor.getNode(n.id) ?? n);
        if (live.some((n) => !batchesAt(n, zoom, editingId))) return false;
        const pieces: BoardNode[][] = [];
        live.forEach((n, k) => {
          if (k === 0 || edited.has(n.id) !== edited.has(live[k - 1].id)) pieces.push([]);
          pieces[pieces.length - 1].push(n);
        });
        const drawn = worldBounds(batch.meshOf(id)!);
        const swap = batch.redrawRun(id, pieces, batchGeometryZoom);
        if (!swap) return false;
        if (swap.old) {
          if (!stack.replace(swap.old, swap.meshes)) return false;
          safeDestroy(swap.old);
        }
        // The run's other nodes are drawn again where they were: the picture is retaken over the whole run.
        lift.noteArea(drawn);
      }
      objects.push(batch.meshOf(id)!);
    }
    return lift.lift(objects);
  }

  const liftedNode = (id: string): boolean => {
    const o = views.get(id)?.root ?? batch.meshOf(id);
    return !!o && !!lift?.isLifted(o);
  };

  /** World bounds of what is drawn for a node now, or null when nothing is. */
  function drawnExtent(id: string): Bounds | null {
    const view = views.get(id);
    if (view) return view.root.destroyed || !view.root.visible ? null : worldBounds(view.root);
    const mesh = batch.meshOf(id);
    return mesh?.visible ? batch.extent(id) : null;
  }

  /**
   * Whether the lifted nodes among `ids` may stay drawn above every node: no node drawn after one of them in the
   * draw order, and not lifted itself, meets what it draws.
   */
  function liftedOnTop(ids: readonly string[], zoom: number): boolean {
    const nodes = editor.getScene().nodes;
    const at = orderPositions(drawOrder(nodes, editor.sceneRev));
    const reach = deps.reach?.(zoom) ?? 0;
    for (const id of ids) {
      const mine = drawnExtent(id);
      const place = at.get(id);
      if (!mine || place === undefined) continue;
      const around = { minX: mine.minX - reach, minY: mine.minY - reach, maxX: mine.maxX + reach, maxY: mine.maxY + reach };
      for (const item of spatialSearch(nodes, around, editor.sceneRev)) {
        const other = item.node.id;
        if ((at.get(other) ?? -1) <= place || liftedNode(other)) continue;
        const theirs = drawnExtent(other);
        if (theirs && boxesMeet(mine, theirs)) return false;
      }
    }
    return true;
  }

  // ---- the redraw ----

  /** Whether a board was loaded whose spatial index is not built yet. */
  let indexWanted = false;
  /** The index being built for it (see `warmIndex`). */
  let indexJob: { nodes: readonly BoardNode[]; rev: number; advance(ms: number): boolean } | null = null;

  /**
   * `revealed` names nodes the reveal step has just marked as built: when nothing else changed they are built
   * and slotted into the stack by draw-order position, without walking the board.
   */
  function redraw(ids?: readonly string[], revealed?: readonly string[]): void {
    perfMark("redraw-start");
    // A batched node has no root to re-sign: its run is redrawn when its record changes.
    if (ids && batch.nodeCount() > 0) {
      const rooted = ids.filter((id) => !batch.has(id));
      if (rooted.length < ids.length) ids = rooted.length > 0 ? rooted : undefined;
    }
    const scene = editor.getScene();
    const nodes = scene.nodes;
    let resetThisRedraw = false;
    let suppressEnter: boolean;
    /** The nodes near the view of a load shown without a walk; null otherwise. */
    let unwalkedNear: BoardNode[] | null = null;
    if (editor.loadSerial !== last.loadSerial) {
      last.loadSerial = editor.loadSerial;
      deps.resetAll();
      resetThisRedraw = true;
      suppressEnter = editor.consumeSuppressNodeEnter();
      if (!suppressEnter) {
        stats = { ...stats, ...emptyRevealStats() };
        const rect = currentRect();
        const near = nextRenderRect(null, rect);
        // Far out nothing is built (see farSketch), so nothing is revealed. The reveal's clock starts with its
        // plan, so the plan is made from the nodes near the view alone, stacked among themselves; the whole
        // board's order and index follow once it runs.
        // Nodes drawn from runs appear with them and are not revealed one by one.
        const z = viewportOf(editor).zoom;
        const nearNodes = z < FAR_SKETCH_MAX_ZOOM ? [] : nodes.filter((n) => boxesMeet(nodeBox(n), near));
        const shown = nearNodes.filter((n) => !batchedAt(n, z));
        const order = computeDrawOrder(shown);
        reveal.start(order, (n) => isVisibleNode(n, rect));
        if (!ids && !revealed && nodes.length >= UNWALKED_LOAD_NODES && shown.length === nearNodes.length && standApart(nodes, nearNodes)) {
          unwalkedNear = order;
        }
      }
      // Built in tasks of their own after this frame (see `warmIndex`): the first frame never searches it, and on a
      // 100,000-node board the load was a third of that frame.
      indexWanted = true;
    } else suppressEnter = editor.consumeSuppressNodeEnter() || false;
    const bg = editor.getMeta().background ?? "grid";
    if (deps.host.dataset.bg !== bg) deps.host.dataset.bg = bg;
    const chrome = JSON.stringify(getChromePalette());
    const lookKey = `${bg}|${chrome}`;
    // A new background repaints the grid, new chrome colours also re-sign every node (frames show them): the long way.
    const lookChanged = lookKey !== last.lookKey;
    const chromeChanged = last.lookKey !== "" && !last.lookKey.endsWith(`|${chrome}`);

    const v = viewportOf(editor);
    const viewportKey = `${v.x.toFixed(2)}|${v.y.toFixed(2)}|${v.zoom.toFixed(4)}`;
    const sceneRev = editor.sceneRev;
    const editingId = deps.editingId();
    const paletteRev = paletteRevision();
    const first = last.sceneRev < 0;
    const changed = first ? null : editor.changedSince(last.sceneRev);
    const { sameScene, incremental, dirty: told } = classifyRedraw({
      lastSceneRev: last.sceneRev, sceneRev, changed,
      editing: !first && editingId !== last.editingId ? { from: last.editingId, to: editingId } : null,
      paletteChanged: !first && paletteRev !== last.paletteRev,
    });
    const everything = !incremental || chromeChanged;
    const dirty = new Set<string>(told);
    const px = getLodPixels();
    if (everything || `${px.charPx}|${px.rowPx}` !== batchZoomPx) {
      batchZoomOf = new WeakMap();
      batchZoomPx = `${px.charPx}|${px.rowPx}`;
    } else {
      // A record replaced by another of its id has no value yet; one gone takes its value with it.
      for (const id of dirty) {
        const node = editor.getNode(id);
        if (node) batchZoomOf.delete(node);
      }
    }
    if (ids) for (const id of ids) dirty.add(id);
    const around = (box: Bounds) => spatialSearch(nodes, box, sceneRev).map((item) => item.node);
    // A connector with line jumps is drawn from the connectors it crosses: those near a changed connector, before
    // or now, are signed again.
    if (!everything && !sameScene && dirty.size > 0)
      for (const id of lineJumps.neighbours(dirty, (id) => editor.getNode(id), around)) if (views.has(id)) dirty.add(id);
    const viewportChanged = viewportKey !== last.viewportKey;
    const zoomChanged = v.zoom !== last.zoom;
    const batchChanged = zoomChanged && !first && batchChangesAt(last.zoom, v.zoom);

    stats = { ...emptyStats(), lodBatches: stats.lodBatches, sceneRev, lastSceneRev: last.sceneRev, incremental, sameScene, patchIds: sameScene ? 0 : (changed?.length ?? 0) };

    let skipLod = false;
    if (viewportChanged && sameScene && incremental && !first) {
      lod.schedule();
      skipLod = true;
    }
    let levelChanged = false;
    if (!skipLod && !lod.busy()) {
      const t = now();
      const all = first || zoomChanged || everything;
      const state = lod.state();
      const check = (n: BoardNode) => {
        stats.lodChecks++;
        if (checkNodeLevel(state, n, v.zoom, t) !== null || geometryStale(state, n, v.zoom)) {
          dirty.add(n.id);
          levelChanged = true;
        }
      };
      // Nodes a load leaves unwalked take their level when they are built.
      if (all) for (const n of unwalkedNear ?? nodes) check(n);
      else for (const id of dirty) {
        const n = editor.getNode(id);
        if (n) check(n);
      }
    }

    stats.dirtyCount = everything ? nodes.length : dirty.size;
    const o = deps.overlayValues;
    const plan = reveal.plan();
    if (
      !resetThisRedraw && last.sceneRev >= 0 && sceneRev === last.sceneRev && viewportChanged && incremental && dirty.size === 0 && !lookChanged &&
      !levelChanged && !ids && !plan && !o.marquee && !o.connectorPreview && !o.drawPreview && !batchChanged
    ) {
      applyViewport();
      last.viewportKey = viewportKey;
      last.zoom = v.zoom;
      publishStats();
      return;
    }

    // A change of the selection, the hover or an overlay value alone: only the overlay layer is repainted.
    if (sameScene && incremental && !viewportChanged && !lookChanged && !ids && !revealed && dirty.size === 0 && !levelChanged && !resetThisRedraw && !o.moving) {
      // Counted only when a root changes: a press or release of the pointer asks for this repaint whether or
      // not anything did, and counted it would drop a picture of the view that the frame's late builds kept.
      const moved = takeSelection();
      let touched = moved.size > 0;
      for (const id of moved) {
        const view = views.get(id);
        if (view?.lastNode && hasTextBody(view.lastNode.type)) scrollFades.update(id, view, false);
      }
      for (const id of lastSelection) {
        const view = views.get(id);
        if (view?.lastNode && kindDisplay(view.lastNode.type).movesBetweenLists && view.root.alpha !== 1) {
          view.root.alpha = 1;
          touched = true;
        }
      }
      if (touched) layerEdits++;
      overlays.showKanbanLine(null, v.zoom);
      paintOverlays(v);
      last = { ...last, sceneRev, viewportKey, zoom: v.zoom, editingId, paletteRev };
      publishStats();
      return;
    }

    // Nodes the late build brings in as they come near the view are the only redraw that is no edit.
    layerEdits++;
    const revealOnly =
      !!revealed && !ids && sameScene && incremental && !viewportChanged && !lookChanged && !resetThisRedraw && !o.moving && motion.exiting.size === 0 &&
      dirty.size === 0 && !levelChanged && !o.marquee && !o.connectorPreview && !o.drawPreview;
    const named = new Set(ids);
    const targetedIds =
      ids && ids.length > 0 && sameScene && incremental && !viewportChanged && !lookChanged && !resetThisRedraw && !o.moving &&
      ids.every((id) => views.has(id) && !!editor.getNode(id)) && [...dirty].every((id) => named.has(id))
        ? [...new Set(ids)]
        : null;
    // Asked for only by the paths that need it: brought forward from the journal over a change that moves nothing in
    // it, else a look at every node.
    let orderMemo: BoardNode[] | null = null;
    const orderOf = () => (orderMemo ??= drawOrder(nodes, sceneRev));
    const farOut = v.zoom < FAR_SKETCH_MAX_ZOOM;
    // A scene change whose changed nodes all keep their place in the draw order (a live move, a restyle): those
    // nodes are re-signed and their roots swapped in place, and the runs holding changed batched nodes drawn again,
    // without walking the board. Kanban nodes lay out and animate with their board, so they take the long way.
    const sceneTargets = ((): string[] | null => {
      if (targetedIds || revealOnly || sameScene || !incremental || viewportChanged || lookChanged || plan || resetThisRedraw || dirty.size === 0) return null;
      let runsHold = true;
      let unbuiltHold = true;
      for (const id of dirty) {
        const view = views.get(id);
        const node = editor.getNode(id);
        if (!node || isKanbanKind(node.type)) return null;
        if (view) {
          if (view.orderKey !== orderKeyOf(node)) return null;
        } else if (batch.has(id)) runsHold = false;
        else if (!isUnbuilt(id)) return null;
        // Far out a node without a root is only sketched, and the sketch follows the edit by itself. Closer in, one
        // far from the view (a dragged selection reaching past it) waits to be built as before, unless it would join
        // a run now.
        else if (!farOut) {
          if (batchesAt(node, v.zoom, editingId)) return null;
          unbuiltHold = false;
        }
      }
      if (!runsHold && !runsStandInOrder(dirty, orderOf())) return null;
      // A node without a root has no key of its own to tell whether its place in the draw order held: the order
      // does, while it is the very one the last walk took (brought forward, never made again).
      if (!unbuiltHold && orderOf() !== walkedOrder) return null;
      if (o.moving) for (const id of editor.getSelection()) if (movesBetweenLists(editor.getNode(id))) return null;
      return [...dirty];
    })();
    const inPlace = targetedIds ?? sceneTargets;
    // Nodes edited in place while the board is one picture are lifted above it; any other redraw puts lifted nodes
    // back first and finds the stack as a walk left it.
    const lifting = !!sceneTargets && liftInPlace(sceneTargets, v.zoom, editingId);
    if (!lifting) lift?.lowerAll();

    // Full synchronisation (or one of the targeted ones above it).
    applyViewportTransform(v);
    if (!inPlace && !revealOnly) paintGrid(v, "grid-full");
    if (!inPlace && !revealOnly) {
      // The kanban nodes alone, in draw order: on a large board with few of them, no walk over every node.
      const kanban = nodesOfKinds(nodes, sceneRev, KANBAN_KINDS);
      const at = kanban.length > 1 ? orderPositions(orderOf()) : null;
      motion.recordKanban(at ? [...kanban].sort((a, b) => (at.get(a.id) ?? 0) - (at.get(b.id) ?? 0)) : kanban, o.moving);
    }
    const resolution = Math.max(lod.textResolution(), textResolutionFor(v.zoom, dpr()));
    const rect = currentRect();
    const lastRender = renderRect;
    renderRect = nextRenderRect(renderRect, rect);
    const renderChanged = renderRect !== lastRender;
    const newRendered = new Set<string>();
    let byIdMap: Map<string, BoardNode> | null = null;
    // Filled by a loop: made from pairs, a walk of a large board left an array per node behind.
    const byIdOf = () => {
      if (!byIdMap) {
        byIdMap = new Map();
        for (const n of orderOf()) byIdMap.set(n.id, n);
      }
      return byIdMap;
    };
    const visited = new Set<string>();
    const desired: Container[] = [];
    const nowMs = now();
    let newCount = 0;
    const manyNodes = nodes.length > 40;
    perfMark("nodes-start");
    const newVisible = new Set<string>();
    const selectionChanged = takeSelection().size > 0;
    const lodState = lod.state();
    const syncNode = (node: BoardNode): Container | null => {
      stats.nodeVisits++;
      const id = node.id;
      if (reveal.waiting(id)) return null;
      let view = views.get(id);
      // A node far from the view is built when it comes near it, by the late build; far out, not at all. Only
      // those near are queued: on a large board a walk would otherwise queue, and the next frame sift, them all.
      if (!view && !buildingLate.has(id)) {
        const known = isUnbuilt(id);
        const near = !farOut && boxesMeet(nodeBox(node), renderRect!);
        if (known || !near) {
          unbuilt.add(id);
          if (known && near) queueLate(id);
          return null;
        }
      }
      const late = !view && isUnbuilt(id);
      if (late) unbuilt.delete(id);
      visited.add(id);
      motion.cancelExit(id);
      const editing = editingId === id;
      // Built late, a node starts at the level of the zoom it is first seen at instead of climbing to it.
      if (late && !editing) settleNodeLevel(lodState, node, v.zoom);
      const level: LodLevel = editing || !hasDetailLevels(node) ? 0 : (lodState.level.get(id) ?? 0);
      if (view && motion.holdResizing(id, view)) {
        view.visible = true;
        view.root.visible = true;
        newVisible.add(id);
        newRendered.add(id);
        return view.root;
      }
      const isDirty = everything || dirty.has(id) || !view;
      const scrollY = textScroll.get(id) ?? 0;
      let contentSig: string, layoutSig: string, textSig: string, inkSig: string, gifSig: string, videoSig: string;
      let geometryZoom: number | undefined;
      if (view && !isDirty) {
        stats.signatureReuses++;
        ({ contentSig, layoutSig, textSig, inkSig, gifSig, videoSig } = view);
        geometryZoom = lodState.geometry.get(id);
      } else {
        stats.signatureComputations++;
        const c = getChromePalette();
        // Taken up only when the node is signed: a root keeps the geometry it was built with until then.
        geometryZoom = nodeGeometryZoom(lodState, node, v.zoom);
        contentSig = contentSignature(node, { editing, level, paletteRev, zoom: v.zoom, assetStatus: assetStatus(node), fileNamesRev: fileNamesRevision(), chromeCanvas: c.canvas, chromeMuted: c.muted, jumps: lineJumps.key(node, around), geometryZoom });
        layoutSig = layoutSignature(node, scrollY);
        textSig = textSignature(node);
        inkSig = inkSignature(node);
        gifSig = gifSignature(node);
        videoSig = videoSignature(node);
      }
      const existed = !!view;
      if (!view || view.contentSig !== contentSig) {
        if (view) motion.handOver(id, node, view, level, "content", editing);
        const root = buildNodeRoot(node, { resolution, editingId, allNodes: nodes, scrollY, level, zoom: v.zoom, geometryZoom, kanbanEditField: deps.kanbanEditField() });
        root.label = id;
        if (!editing) motion.releaseHeld(id, node, resolution, v.zoom);
        view = { root, contentSig, layoutSig, textSig, inkSig, gifSig, videoSig, lodLevel: level, phase: "idle", motionStartedAt: 0, cx: 0, cy: 0, lastNode: node, visible: true, orderKey: "" };
        views.set(id, view);
        noteLive(id, node, root);
        if (hasHtmlText(root)) motion.pendingRelayout.set(id, { deadline: nowMs + RELAYOUT_MS, res: resolution });
        if (!existed && !suppressEnter && !late) {
          const inPlan = plan?.startAt.get(id);
          if (inPlan !== undefined) {
            if (plan!.animate && isVisibleNode(node, rect)) motion.startEnter(view, node, inPlan - nowMs);
            else motion.placeRoot(view, node);
          } else if (kindDisplay(node.type).entersAfterContainer && typeof node.props.parentId === "string") {
            motion.enterAfterContainer(id, view, node, byIdOf);
          } else {
            motion.startEnter(view, node, manyNodes ? Math.min(320, 12 * newCount) : 0);
            newCount++;
          }
        } else motion.placeRoot(view, node);
        scrollFades.update(id, view, true);
      } else {
        if (view.textSig !== textSig) updateNodeText(view.root, node, resolution);
        // A text node keeps its root while edited in place; only its main text hides under the editor.
        if (kindDisplay(node.type).keepsRootWhileEdited && (isDirty || editingId !== last.editingId)) {
          const main = findLabel(view.root, LABEL.mainText);
          if (main) main.visible = !editing;
        }
        if (view.layoutSig !== layoutSig) {
          if (rebuildsOnResize(node.type)) {
            const old = view;
            motion.handOver(id, node, old, level, "layout", editing);
            const root = buildNodeRoot(node, { resolution, editingId, allNodes: nodes, scrollY, level, zoom: v.zoom, geometryZoom, kanbanEditField: deps.kanbanEditField() });
            root.label = id;
            view = { ...old, root, phase: "idle" };
            views.set(id, view);
            noteLive(id, node, root);
          } else {
            layoutNodeRoot(view.root, node, { resolution, scrollY, zoom: v.zoom });
            const overflow = textOverflow(view.root, node);
            if (scrollY > overflow) {
              const clamped = Math.max(0, overflow);
              textScroll.set(id, clamped);
              layoutNodeRoot(view.root, node, { resolution, scrollY: clamped, zoom: v.zoom });
              layoutSig = layoutSignature(node, clamped);
            }
          }
        }
        if (view.gifSig !== gifSig) applyGifPlayback(view.root, node);
        if (view.videoSig !== videoSig) media().applyVideoProps(node);
        if (view.inkSig !== inkSig) redrawInk(view.root, node);
        if (view.phase === "in" && o.moving) view.phase = "idle";
        if (!motion.gliding(id)) motion.placeRoot(view, node);
        view.contentSig = contentSig;
        view.layoutSig = layoutSig;
        view.textSig = textSig;
        view.inkSig = inkSig;
        view.gifSig = gifSig;
        view.videoSig = videoSig;
        view.lodLevel = level;
        if ((isDirty || selectionChanged) && hasTextBody(node.type)) scrollFades.update(id, view, false);
      }
      view.lastNode = node;
      if (!hasTextBody(node.type)) scrollFades.forget(id);
      view.orderKey = orderKeyOf(node);
      const visible = isDirty || viewportChanged ? isVisibleNode(node, rect) : view.visible;
      if (visible && !view.visible) lod.applyTextRes(view.root);
      view.visible = visible;
      const rendered = isDirty || renderChanged || !existed ? boxesMeet(nodeBox(node), renderRect!) : renderedIds.has(id);
      // A zoom that moved nodes into or out of the batch walks the board, but the roots it leaves are treated as a
      // plain zoom treats them: one about to be simplified stays hidden until its level-of-detail batch reaches it.
      if (rendered && batchChanged && sameScene && existed && !isDirty && levelAhead(id, view, v.zoom)) {
        view.root.visible = false;
        lod.deferred.add(id);
      } else {
        view.root.visible = rendered;
        lod.deferred.delete(id);
      }
      if (rendered) newRendered.add(id);
      if (visible) {
        newVisible.add(id);
        const assets = nodeAssetIds(node);
        if (assets.length > 0) media().prefetchAssetBytes(assets);
      } else if (kindDisplay(node.type).plays === "video") media().pauseVideo(node);
      return view.root;
    };
    // Named nodes only, in a scene that did not change and a view that did not move (asset arrivals,
    // level-of-detail batches): re-sign those nodes and swap their roots in place instead of walking the board.
    if (inPlace) {
      redrawRuns(inPlace, v.zoom, editingId);
      for (const id of inPlace) {
        // A batched node's run was drawn again above; one that left the batch waits for the late build, as does one
        // never built that an edit brought near the view.
        if (!views.has(id)) {
          const node = editor.getNode(id);
          if (!farOut && isUnbuilt(id) && node && boxesMeet(nodeBox(node), renderRect!)) queueLate(id);
          continue;
        }
        const node = editor.getNode(id)!;
        const oldRoot = views.get(id)!.root;
        const place = stack.placeOf(oldRoot);
        const root = syncNode(node);
        if (newRendered.has(id)) addRendered(id);
        else renderedIds.delete(id);
        if (newVisible.has(id)) visibleIds.add(id);
        else visibleIds.delete(id);
        if (!root || root === oldRoot) continue;
        const held = motion.held.get(id) === oldRoot;
        // A retired old root is still in that place and so ends up directly above its successor.
        if (lift?.replace(oldRoot, held ? [root] : [root, oldRoot])) continue;
        if (held) stack.remove(oldRoot);
        stack.insertAt(place, root);
      }
      if (lifting) {
        // The edit changed nothing left on the layer: its picture holds.
        if (liftedOnTop(inPlace, v.zoom)) {
          layerEdits--;
          lift!.edited();
        } else lift!.lowerAll();
      }
      perfMark("nodes-end");
      finishRedraw(v, sceneRev, viewportKey, editingId, paletteRev, lookKey, inPlace);
      return;
    }
    if (unwalkedNear) {
      // Every node near the view waits for the reveal, and the rest are built as they come near: nothing is walked.
      // The reveal stacks its nodes among themselves until the whole board's order is made after this frame.
      restUnwalked = true;
      loadNear = new Set(unwalkedNear.map((n) => n.id));
      loadNearPlaces = orderPositions(unwalkedNear);
      orderJob = { nodes, rev: sceneRev, ...drawOrderInSlices(nodes, sceneRev) };
      perfMark("nodes-end");
      keepSeen(newVisible, rect, newRendered);
      walkedOrder = null;
      overlays.showKanbanLine(null, v.zoom);
      for (const gone of stack.sync([])) safeDestroy(gone);
      removeStrays(overlays.kanbanLineGraphic(), overlays.previewGraphic());
      finishRedraw(v, sceneRev, viewportKey, editingId, paletteRev, lookKey, null);
      return;
    }
    if (revealOnly) {
      // A node the stacking of the nodes near an unwalked load does not place is put in order the long way below.
      const pos = restUnwalked && !loadOrderMade ? (cachedOrderPositions(nodes, sceneRev) ?? loadNearPlaces!) : orderPositions(orderOf());
      const key = (c: Container) => pos.get(c.label.endsWith("\u0000retiring") ? c.label.slice(0, -9) : c.label);
      let placed = true;
      for (const id of revealed!) {
        const node = editor.getNode(id);
        if (!node || views.has(id) || batch.has(id)) continue;
        const root = syncNode(node);
        if (!root) continue;
        if (newVisible.has(id)) visibleIds.add(id);
        if (newRendered.has(id)) addRendered(id);
        if (placed && !stack.insertByKey(root, key)) placed = false;
      }
      perfMark("nodes-end");
      if (placed && buildingLate.size > 0) layerEdits--;
      if (placed) {
        finishRedraw(v, sceneRev, viewportKey, editingId, paletteRev, lookKey, revealed!);
        return;
      }
      // A root without a place in the draw order is on the stack: put everything in order the long way.
      return redraw();
    }
    const order = orderOf();
    // A reveal's steps slot their roots in by these positions: made with the order, a step's build time measures
    // building alone and sizes the next step right.
    if (plan) orderPositions(order);
    // Consecutive nodes that may be batched at this zoom gather into a stretch; a stretch long enough becomes runs,
    // a shorter one keeps its roots. A node waiting for the reveal or edited in place keeps its root and cuts it.
    batch.beginPass();
    const zooms = new Set<number>();
    const batchOn = !farOut;
    const runGeometryZoom = geometryZoom(batchGeometryZoom, v.zoom);
    const styleKey = `${paletteRev}|${lookKey}|${runGeometryZoom}`;
    let stretch: BoardNode[] = [];
    const syncRooted = (node: BoardNode) => {
      // A node leaving the batch (the view zoomed in) is built by the late build, nearest first, not all at once.
      if (batch.has(node.id) && !views.has(node.id)) unbuilt.add(node.id);
      const root = syncNode(node);
      if (root) desired.push(root);
    };
    const endStretch = () => {
      if (stretch.length >= FAR_MIN_STRETCH) {
        for (const run of splitRuns(stretch)) {
          for (const n of run) joinBatch(n.id);
          desired.push(batch.run(run, styleKey, runGeometryZoom, changedNow));
        }
      } else for (const n of stretch) syncRooted(n);
      stretch = [];
    };
    const changedNow = (id: string) => everything || dirty.has(id);
    for (const node of order) {
      const z = batchZoomAt(node, v.zoom);
      if (z > 0) zooms.add(z);
      if (batchOn && v.zoom < z && node.id !== editingId && !reveal.waiting(node.id)) {
        // Looked at, though not synced: a walk of a board drawn from runs counts its nodes too.
        stats.nodeVisits++;
        stretch.push(node);
        continue;
      }
      endStretch();
      syncRooted(node);
    }
    endStretch();
    batchZooms = batchThresholds(zooms);
    batchGeometryZoom = runGeometryZoom;
    walkedOrder = order;
    walkedAll();
    const goneRuns = batch.endPass();
    batch.cull(renderRect);
    perfMark("nodes-end");
    keepSeen(newVisible, rect, newRendered);

    // The order's positions hold the ids a map of its nodes would and are kept with the order: on a large board a new
    // map per full redraw cost a tenth of the first one after a load.
    const byId = orderPositions(order);
    // Views whose nodes are gone leave, animated unless this redraw came with a load.
    for (const [id, view] of views) {
      if (visited.has(id)) continue;
      if (reveal.waiting(id) && byId.has(id)) continue;
      views.delete(id);
      textScroll.delete(id);
      scrollFades.forget(id);
      motion.forget(id);
      if (!view.lastNode || suppressEnter || byId.has(id)) {
        if (byId.has(id)) continue;
        deps.disposeView(view);
      } else motion.startExit(id, view);
    }
    for (const id of lodState.level.keys()) if (!byId.has(id)) lodState.level.delete(id);
    for (const id of lodState.geometry.keys()) if (!byId.has(id)) lodState.geometry.delete(id);
    for (const id of lodState.cooldownUntil.keys()) if (!byId.has(id)) lodState.cooldownUntil.delete(id);

    // Kanban drop line and raised cards during a move.
    const selection = new Set(editor.getSelection());
    const drag = o.moving ? o.kanbanDrag : null;
    overlays.showKanbanLine(drag?.drop ?? null, v.zoom);
    for (const id of selection) {
      const view = views.get(id);
      if (!view || !movesBetweenLists(view.lastNode)) continue;
      view.root.alpha = drag && drag.cardId === id && drag.drop ? 0.72 : 1;
      if (!o.moving) continue;
      const i = desired.indexOf(view.root);
      if (i >= 0) {
        desired.splice(i, 1);
        desired.push(view.root);
      }
    }
    for (const view of motion.exiting.values()) {
      view.root.visible = !!view.lastNode && isVisibleNode(view.lastNode, rect);
      desired.push(view.root);
    }
    for (const [id, r] of motion.retiring) {
      const current = views.get(id);
      const i = current ? desired.indexOf(current.root) : -1;
      if (i >= 0) desired.splice(i + 1, 0, r.root);
      else desired.push(r.root);
    }

    // The stack moves only the roots whose place changed, so a commit on a large board re-stacks nothing.
    const heldRoots = new Set(motion.held.values());
    for (const gone of stack.sync(desired)) if (!heldRoots.has(gone)) safeDestroy(gone);
    for (const mesh of goneRuns) safeDestroy(mesh);
    removeStrays(overlays.kanbanLineGraphic(), overlays.previewGraphic());

    finishRedraw(v, sceneRev, viewportKey, editingId, paletteRev, lookKey, null);
  }

  function finishRedraw(
    v: Viewport, sceneRev: number, viewportKey: string, editingId: string | null, paletteRev: number, lookKey: string, onlyIds: readonly string[] | null,
  ): void {
    lod.scheduleTextResolution(v.zoom);
    lod.codeDrawnAt(v.zoom);
    lod.scheduleSvgLevels();
    if (onlyIds) {
      for (const id of onlyIds) {
        const view = views.get(id);
        if (view && titleAtScreenSize(view.lastNode)) rescaleFrameTitle(view.root, view.lastNode!, v.zoom, dpr());
      }
    } else {
      rescaleTitles(v.zoom);
      titleZoom = v.zoom;
    }
    updateSketch(v.zoom);
    paintOverlays(v);
    last = { ...last, sceneRev, viewportKey, zoom: v.zoom, editingId, paletteRev, lookKey };
    publishStats();
    perfMark("redraw-end");
  }

  return {
    redraw,
    applyViewport,
    publishStats,
    rendered: () => ({ ids: renderedIds as ReadonlySet<string>, rev: renderedRev }),
    liveInView,
    buildLate,
    /** Whether the node is drawn from a run mesh (far out) rather than a root. */
    batched: (id: string) => batch.has(id),
    /** The run mesh drawing a batched node. */
    batchMesh: (id: string) => batch.meshOf(id),
    /** Nodes drawn from run meshes. */
    batchedCount: () => batch.nodeCount(),
    /** Meshes of the runs (for the renderer to destroy with the canvas). */
    batchMeshes: () => batch.meshes(),
    /** Run meshes built so far. */
    batchBuilds: () => batch.builds(),
    /** Whether the nodes without a root are drawn as boxes (far out). */
    sketching: () => sketch.showing(),
    /** Whether nodes that came near the view wait to be built. */
    lateWaiting: () => lateQueue.size > 0,
    /** Whether a board loaded without a walk of its nodes waits for its draw order (see `advanceOrder`). */
    orderWanted: () => orderJob !== null,
    /**
     * Makes the draw order of such a board for about `ms`, so that the first late build or edit after the load
     * finds it made; dropped once the scene changed or a walk made it.
     */
    advanceOrder(ms: number): void {
      const job = orderJob;
      if (!job) return;
      orderJob = null;
      if (!restUnwalked || editor.getScene().nodes !== job.nodes || editor.sceneRev !== job.rev) return;
      if (job.advance(ms)) loadOrderMade = true;
      else orderJob = job;
    },
    /** Whether the loaded board's spatial index waits to be built (see `warmIndex`). */
    indexWanted: () => indexWanted,
    /**
     * Builds the loaded board's spatial index for about `ms`, so that the first pan, hover or click does not pay for
     * it (a search before then builds it at once); made again for a scene that changed meanwhile.
     */
    warmIndex(ms = Infinity): void {
      if (!indexWanted) return;
      const nodes = editor.getScene().nodes;
      const rev = editor.sceneRev;
      if (indexJob?.nodes !== nodes || indexJob.rev !== rev) indexJob = { nodes, rev, ...spatialIndexInSlices(nodes, rev) };
      const job = indexJob;
      // Dropped if it fails: the next search builds the index.
      indexWanted = false;
      indexJob = null;
      if (job.advance(ms)) return;
      indexWanted = true;
      indexJob = job;
    },
    /** Redraws that changed how a root looks or where it stands (see `layerEdits`). */
    layerEdits: () => layerEdits,
    countLodSlice(): void {
      stats.lodBatches++;
    },
    isVisibleNode,
    currentRect,
    /** The world rectangle whose roots are drawn; null before the first redraw. */
    renderRect: () => renderRect,
    /** Forgets what was shown for the previous board; the next redraw synchronises everything. */
    reset(): void {
      visibleIds = new Set();
      visibleRect = null;
      titleZoom = Number.NaN;
      renderRect = null;
      renderedIds = new Set();
      liveIds.clear();
      lineJumps.reset();
      unbuilt.clear();
      walkedAll();
      clearLate();
      sketch.drop();
      // The stack hands the run meshes over to be destroyed with the roots.
      batch.clear();
      walkedOrder = null;
      batchZoomOf = new WeakMap();
      batchZooms = new Float64Array(0);
      batchGeometryZoom = Number.NaN;
      last = { ...last, sceneRev: -1, viewportKey: "", zoom: Number.NaN, editingId: null, paletteRev: -1, lookKey: "" };
    },
  };
}

export type SceneSync = ReturnType<typeof createSceneSync>;
