// The scene renderer: keeps one display tree per node in step with the editor, deciding after every change
// how much must be rebuilt, animating nodes in and out and revealing a freshly opened board progressively.
// The React component (BoardCanvas) owns the PixiJS application and hands it in.

import { type Application, Container, HTMLText, Text, UPDATE_PRIORITY } from "pixi.js";
import type { BoardEditor } from "../board/editor/BoardEditor";
import { worldBounds } from "../board/geometry";
import type { BoardNode, Bounds, UndoPatch, Viewport } from "../board/types";
import { getChromePalette } from "./colors";
import { paletteRevision } from "./contentColors";
import { drawOrder } from "./drawOrder";
import { easeIn, easeOut } from "./easing";
import { createFarPicture } from "./farPicture";
import { drawGrid } from "./grid";
import {
  LOD_COOLDOWN_MS, type LodLevel, type LodState, checkNodeLevel, createLodState, getLodPixels, nodeLevel, nodeThresholds, planLodBatch, setNodeLevel,
  svgTextureLevel, textResolutionFor,
} from "./lod";
import { media } from "./media/hooks";
import {
  applyGifPlayback, buildNodeRoot, fileNamesRevision, layoutNodeRoot, placeRootAtRest, rebuildsOnResize, redrawInk, rescaleFrameTitle,
  scrollBarMetrics, textOverflow, updateNodeText,
} from "./nodeRoot";
import { LABEL, findAllLabel, findLabel } from "./nodes/common";
import { type OverlayPainter, type OverlayValues, createOverlayPainter, emptyOverlayValues, type ScreenRect } from "./overlays";
import { perfMark } from "./perf";
import { type RevealPlan, adaptQuota, makeRevealPlan, revealDone, takeRevealStep } from "./reveal";
import { CHUNK_LABEL, createRootStack } from "./rootStack";
import {
  classifyRedraw, contentSignature, gifSignature, inkSignature, layoutSignature, nodeAssetIds, textSignature, videoSignature,
} from "./signatures";
import { boxesMeet, nextRenderRect, nodeBox, rectMinus, visibleWorldRect } from "./spatial/bounds";
import { spatialSearch } from "./spatial/index";

export interface NodeView {
  root: Container;
  contentSig: string;
  layoutSig: string;
  textSig: string;
  inkSig: string;
  gifSig: string;
  videoSig: string;
  lodLevel: LodLevel;
  phase: "idle" | "in" | "out";
  motionStartedAt: number;
  cx: number;
  cy: number;
  lastNode: BoardNode | null;
  visible: boolean;
}

export interface RenderStats {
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
  revealActive: boolean;
  revealBuilt: number;
  revealTotal: number;
  revealVisible: number;
  revealFirstId: string | null;
  revealFrames: number;
  revealFirstBuilt: number;
}

type Globals = { __nookpaneRenderStats?: RenderStats; __nookpaneRenderHistory?: RenderStats[] };

const MOTION_MS = 100;
const RETIRE_MS = 1500;
const RELAYOUT_MS = 2500;
const HISTORY = 20;

export interface RendererDeps {
  app: Application;
  host: HTMLElement;
  grid: Container;
  content: Container;
  overlay: Container;
  editor: BoardEditor;
  size(): { width: number; height: number };
  editingId(): string | null;
  kanbanEditField(): "summary" | "body";
  overlayValues: OverlayValues;
  onSelectionScreenRect?: (rect: ScreenRect | null) => void;
  now?: () => number;
  reducedMotion?: () => boolean;
}

function emptyStats(): RenderStats {
  return {
    nodeVisits: 0, signatureComputations: 0, signatureReuses: 0, lodChecks: 0, lodBatches: 0, sceneRev: 0, lastSceneRev: -1,
    incremental: false, sameScene: false, dirtyCount: 0, patchIds: 0, revealActive: false, revealBuilt: 0, revealTotal: 0,
    revealVisible: 0, revealFirstId: null, revealFrames: 0, revealFirstBuilt: 0,
  };
}

function safeDestroy(obj: Container): void {
  try {
    obj.parent?.removeChild(obj);
    obj.destroy({ children: true });
  } catch {
    // A half-built object may throw while being torn down; it is gone either way.
  }
}

function hasHtmlText(root: Container): boolean {
  const walk = (c: Container): boolean => c instanceof HTMLText || c.children.some(walk);
  return walk(root);
}

function allTextObjects(root: Container, out: (Text | HTMLText)[] = []): (Text | HTMLText)[] {
  for (const c of root.children) {
    if (c instanceof Text || c instanceof HTMLText) out.push(c);
    allTextObjects(c, out);
  }
  return out;
}

function assetStatus(node: BoardNode): string {
  const p = node.props;
  const m = media();
  const id = typeof p.assetId === "string" ? p.assetId : "";
  switch (node.type) {
    case "image":
      if (!id) return "";
      return typeof p.mimeType === "string" && p.mimeType.includes("svg") ? m.svgStatus(id) : m.imageStatus(id);
    case "video": {
      const poster = typeof p.posterAssetId === "string" && p.posterAssetId ? m.imageStatus(p.posterAssetId) : "-";
      return `${m.videoStatus(node)}|p:${poster}`;
    }
    case "pdf":
      return m.pdfPageStatus(node, typeof p.page === "number" ? p.page : 1);
    case "nestedBoard":
      return typeof p.thumbAssetId === "string" && p.thumbAssetId ? m.imageStatus(p.thumbAssetId) : "";
    case "fileLink":
      return typeof p.iconAssetId === "string" && p.iconAssetId ? m.imageStatus(p.iconAssetId) : "";
    default:
      return "";
  }
}

function viewportOf(editor: BoardEditor): Viewport {
  const v = editor.getMeta().viewport;
  const zoom = Number.isFinite(v?.zoom) && v.zoom > 0 ? v.zoom : 1;
  return { x: Number.isFinite(v?.x) ? v.x : 0, y: Number.isFinite(v?.y) ? v.y : 0, zoom };
}

export function createSceneRenderer(deps: RendererDeps) {
  const { app, editor, content } = deps;
  const now = deps.now ?? (() => performance.now());
  const dpr = () => (typeof window !== "undefined" ? Math.max(1, window.devicePixelRatio || 1) : 1);

  const views = new Map<string, NodeView>();
  const exiting = new Map<string, NodeView>();
  /** Views in their enter motion, so the ticker need not walk every view. */
  const entering = new Set<NodeView>();
  const held = new Map<string, Container>();
  const retiring = new Map<string, { root: Container; deadline: number }>();
  const pendingRelayout = new Map<string, { deadline: number; res: number }>();
  const textScroll = new Map<string, number>();
  const scrollFade = new Map<string, { from: number; to: number; start: number }>();
  const scrollInteractions = new Map<string, number>(); // id → linger deadline (Infinity while open)
  const destroyQueue: Container[] = [];
  const stack = createRootStack(content);
  let lod: LodState = createLodState();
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
  function addRendered(id: string): void {
    if (renderedIds.has(id)) return;
    renderedIds.add(id);
    renderedRev++;
  }
  /**
   * Roots that came into the render rectangle at a zoom that is about to simplify them. They stay hidden until
   * their level-of-detail batch rebuilds them (or the batch ends): zooming a large board out would otherwise
   * rasterise the full text of every node it uncovers, only to throw it away a few frames later.
   */
  const deferred = new Set<string>();
  const kanbanPositions = new Map<string, { x: number; y: number }>();
  const kanbanSizes = new Map<string, { w: number; h: number; changedAt: number }>();
  const cardMoves = new Map<string, { dx: number; dy: number; start: number }>();
  const cardSizes = new Map<string, { x: number; y: number; w: number; h: number }>();
  interface CardResize {
    from: { x: number; y: number; w: number; h: number };
    to: { x: number; y: number; w: number; h: number };
    builtW: number;
    builtH: number;
    start: number;
  }
  const cardResizes = new Map<string, CardResize>();
  const pendingEnters = new Map<string, number>(); // id → time the enter starts

  let last = { sceneRev: -1, viewportKey: "", zoom: Number.NaN, mutation: null as UndoPatch | null, editingId: null as string | null, paletteRev: -1, loadSerial: -1 };
  let reveal: RevealPlan | null = null;
  let lastRevealTick = 0;
  let textRes = 1;
  let textResTimer: ReturnType<typeof setTimeout> | null = null;
  let svgTimer: ReturnType<typeof setTimeout> | null = null;
  let codeTimer: ReturnType<typeof setTimeout> | null = null;
  let codeZoom = Number.NaN;
  let lodTimer: ReturnType<typeof setTimeout> | null = null;
  let lodQueue: { id: string; level: LodLevel }[] = [];
  let lodFrame = 0;
  let lodBatchRunning = false;
  let lodApplying = false;
  let lodBatchZoom = Number.NaN;
  let stats = emptyStats();
  let destroyed = false;
  let suppressEnterThisRedraw = false;
  let lastSelectionKey = "";

  // Asked every frame while the board is far out, so walked once per scene revision.
  let boundsMemo: { rev: number; bounds: Bounds | null } = { rev: -1, bounds: null };
  function sceneBounds(): Bounds | null {
    if (boundsMemo.rev !== editor.sceneRev) boundsMemo = { rev: editor.sceneRev, bounds: worldBounds(editor.getScene().nodes) };
    return boundsMemo.bounds;
  }
  const farPicture = createFarPicture({ content, resolution: () => app.renderer?.resolution ?? dpr(), size: deps.size, sceneBounds });

  const overlays: OverlayPainter = createOverlayPainter({
    stage: app.stage,
    overlay: deps.overlay,
    content,
    now,
    onSelectionScreenRect: (r) => deps.onSelectionScreenRect?.(r),
  });

  function publishStats(): void {
    if (reveal) {
      stats.revealActive = true;
      stats.revealBuilt = reveal.built.size;
      stats.revealTotal = reveal.ids.length;
      stats.revealVisible = reveal.visibleCount;
      stats.revealFirstId = reveal.firstId;
      stats.revealFrames = reveal.frames;
      stats.revealFirstBuilt = reveal.firstBuilt;
    } else stats.revealActive = false;
    const g = globalThis as Globals;
    const copy = { ...stats };
    g.__nookpaneRenderStats = copy;
    const history = g.__nookpaneRenderHistory ?? [];
    history.push({ ...copy });
    while (history.length > HISTORY) history.shift();
    g.__nookpaneRenderHistory = history;
  }

  function isVisibleNode(node: BoardNode, rect: ReturnType<typeof visibleWorldRect>): boolean {
    return boxesMeet(nodeBox(node), rect);
  }

  function currentRect() {
    const { width, height } = deps.size();
    return visibleWorldRect(viewportOf(editor), width, height);
  }

  // ---- disposal and hand-over ----

  function sceneUsesAsset(assetId: string, type: string): boolean {
    return editor.getScene().nodes.some((n) => n.type === type && n.props.assetId === assetId);
  }

  function disposeView(view: NodeView): void {
    const n = view.lastNode;
    if (n && typeof n.props.assetId === "string") {
      const id = n.props.assetId;
      if (n.type === "video" && !sceneUsesAsset(id, "video")) media().dropVideo(id);
      if (n.type === "pdf" && !sceneUsesAsset(id, "pdf")) media().dropPdf(id);
      if (n.type === "image" && String(n.props.mimeType ?? "").includes("svg") && !sceneUsesAsset(id, "image")) media().dropSvgTexture(id);
    }
    safeDestroy(view.root);
  }

  function htmlReady(root: Container): boolean {
    const r = app.renderer as unknown as { uid?: number } | undefined;
    if (!r || r.uid === undefined) return true;
    // Reads PixiJS 8's per-renderer GPU data of HTML text; revisit when upgrading PixiJS.
    const texts = findAllHtml(root);
    return texts.every((t) => {
      const gpu = (t as unknown as { _gpuData?: Record<number, { generatingTexture?: boolean }> })._gpuData?.[r.uid!];
      return !!gpu && !gpu.generatingTexture;
    });
  }

  function findAllHtml(root: Container, out: HTMLText[] = []): HTMLText[] {
    for (const c of root.children) {
      if (c instanceof HTMLText) out.push(c);
      findAllHtml(c, out);
    }
    return out;
  }

  function retire(id: string, root: Container): void {
    const prev = retiring.get(id);
    if (prev) safeDestroy(prev.root);
    root.label = `${id}\u0000retiring`;
    retiring.set(id, { root, deadline: now() + RETIRE_MS });
  }

  function handOver(id: string, node: BoardNode, old: NodeView, newLevel: LodLevel, cause: "content" | "layout", editing: boolean): void {
    if (cause === "content" && editing && node.type !== "text" && !held.has(id)) {
      if (hasHtmlText(old.root) && htmlReady(old.root)) {
        old.root.visible = false;
        held.set(id, old.root);
        return;
      }
      disposeView(old);
      return;
    }
    const html = hasHtmlText(old.root);
    const shouldRetire = cause === "content" ? (old.lodLevel >= 1 && newLevel === 0) || html : html;
    if (!shouldRetire) return disposeView(old);
    if (node.type === "frame") for (const bg of findAllLabel(old.root, LABEL.bg)) safeDestroy(bg);
    retire(id, old.root);
  }

  // ---- motion ----

  function setCentre(view: NodeView, node: BoardNode): void {
    if (node.type === "connector") {
      view.root.pivot.set(0, 0);
      view.root.position.set(node.x, node.y);
      view.cx = 0;
      view.cy = 0;
      return;
    }
    view.cx = Math.max(1, node.width / 2);
    view.cy = Math.max(1, node.height / 2);
    view.root.pivot.set(view.cx, view.cy);
    view.root.position.set(node.x + view.cx, node.y + view.cy);
  }

  function placeRoot(view: NodeView, node: BoardNode): void {
    if (view.phase !== "idle") {
      setCentre(view, node);
      return;
    }
    placeRootAtRest(view.root, node);
    const opacity = node.props.opacity;
    view.root.alpha =
      node.type === "text" || node.type === "connector"
        ? typeof opacity === "number" && Number.isFinite(opacity) ? Math.min(1, Math.max(0, opacity)) : 1
        : 1;
  }

  function startEnter(view: NodeView, node: BoardNode, delay: number): void {
    view.phase = "in";
    entering.add(view);
    view.motionStartedAt = now() + Math.max(0, delay);
    setCentre(view, node);
    view.root.rotation = ((node.rotation || 0) * Math.PI) / 180;
    view.root.alpha = 0;
    view.root.scale.set(0.92);
  }

  function startExit(view: NodeView): void {
    view.phase = "out";
    view.motionStartedAt = now();
    if (view.lastNode) view.lastNode = structuredClone(view.lastNode);
    if (view.lastNode) setCentre(view, view.lastNode);
    if (view.root.alpha >= 0.999) view.root.alpha = 1;
    if (Math.abs(view.root.scale.x - 1) < 0.001) view.root.scale.set(1);
  }

  function motionTick(): void {
    if (destroyed) return;
    const t = now();
    for (const [id, r] of retiring) {
      const current = views.get(id);
      if (t >= r.deadline || !current || htmlReady(current.root)) {
        safeDestroy(r.root);
        retiring.delete(id);
      }
    }
    for (const [id, p] of pendingRelayout) {
      const view = views.get(id);
      if (!view || !view.lastNode || t >= p.deadline) {
        pendingRelayout.delete(id);
        continue;
      }
      // Hidden text is never rasterised, so only shown roots can become ready.
      if (view.visible && htmlReady(view.root)) {
        layoutNodeRoot(view.root, view.lastNode, { resolution: p.res, scrollY: textScroll.get(id) ?? 0, zoom: viewportOf(editor).zoom });
        pendingRelayout.delete(id);
      }
    }
    tickScrollFades(t);
    for (const view of entering) {
      if (view.phase !== "in" || views.get(view.root.label) !== view) {
        entering.delete(view);
        continue;
      }
      const p = (t - view.motionStartedAt) / MOTION_MS;
      if (p >= 1) {
        view.phase = "idle";
        entering.delete(view);
        if (view.lastNode) placeRoot(view, view.lastNode);
        continue;
      }
      const e = easeOut(p);
      view.root.alpha = e;
      view.root.scale.set(0.92 + 0.08 * e);
    }
    for (const [id, view] of exiting) {
      const p = (t - view.motionStartedAt) / MOTION_MS;
      if (!view.lastNode || p >= 1) {
        disposeView(view);
        exiting.delete(id);
        if (!views.has(id)) textScroll.delete(id);
        continue;
      }
      const e = easeIn(p);
      view.root.alpha = 1 - e;
      view.root.scale.set(1 - 0.08 * e);
    }
    overlays.tick();
  }

  // ---- scroll-bar fades ----

  function scrollTarget(id: string): number {
    const selected = editor.getSelection().includes(id);
    const interaction = scrollInteractions.get(id);
    return selected || (interaction !== undefined && interaction > now()) ? 1 : 0.35;
  }

  function scrollParts(root: Container): Container[] {
    return [findLabel(root, LABEL.scrollTrack), findLabel(root, LABEL.scrollThumb)].filter((c): c is Container => !!c);
  }

  function updateScrollFade(id: string, view: NodeView, fresh: boolean): void {
    const parts = scrollParts(view.root);
    const target = scrollTarget(id);
    if (fresh || parts.length === 0) {
      for (const p of parts) p.alpha = target;
      scrollFade.delete(id);
      return;
    }
    const current = parts[0].alpha;
    if (Math.abs(current - target) > 0.005) scrollFade.set(id, { from: current, to: target, start: now() });
  }

  function tickScrollFades(t: number): void {
    for (const [id, deadline] of scrollInteractions) {
      if (deadline !== Infinity && deadline <= t) {
        scrollInteractions.delete(id);
        const view = views.get(id);
        if (view) updateScrollFade(id, view, false);
      }
    }
    for (const [id, f] of scrollFade) {
      const view = views.get(id);
      if (!view) {
        scrollFade.delete(id);
        continue;
      }
      const e = easeOut((t - f.start) / 160);
      for (const p of scrollParts(view.root)) p.alpha = f.from + (f.to - f.from) * e;
      if (e >= 1) scrollFade.delete(id);
    }
  }

  /** Opens (id) or ends (null) a scroll interaction; ended ones linger 400 ms before fading back. */
  function setScrollInteraction(id: string | null): void {
    if (id) {
      scrollInteractions.set(id, Infinity);
      const view = views.get(id);
      if (view) for (const p of scrollParts(view.root)) if (p.alpha < 0.995) scrollFade.set(id, { from: p.alpha, to: 1, start: now() });
      return;
    }
    const until = now() + 400;
    for (const key of scrollInteractions.keys()) scrollInteractions.set(key, until);
  }

  // ---- reveal ----

  function startReveal(order: BoardNode[]): void {
    stats = { ...stats, revealActive: false, revealBuilt: 0, revealTotal: 0, revealVisible: 0, revealFirstId: null, revealFrames: 0, revealFirstBuilt: 0 };
    const { width, height } = deps.size();
    const rect = currentRect();
    const animate = !(deps.reducedMotion?.() ?? (typeof matchMedia === "function" && matchMedia("(prefers-reduced-motion: reduce)").matches));
    reveal = makeRevealPlan(order, viewportOf(editor), width, height, (n) => isVisibleNode(n, rect), animate, now());
    lastRevealTick = 0;
    if (reveal) {
      const firstVisible = reveal.ids.slice(0, reveal.visibleCount);
      const byId = new Map(order.map((n) => [n.id, n]));
      const assets = firstVisible.slice(0, 40).flatMap((id) => (byId.get(id) ? nodeAssetIds(byId.get(id)!) : []));
      if (assets.length > 0) media().prefetchAssetBytes(assets);
    }
  }

  function revealTick(): void {
    if (destroyed) return;
    const sliceStart = now();
    while (destroyQueue.length > 0 && now() - sliceStart < 3) safeDestroy(destroyQueue.pop()!);
    if (!reveal) return;
    const t = now();
    const frameMs = lastRevealTick === 0 ? 16.7 : t - lastRevealTick;
    lastRevealTick = t;
    const taken = takeRevealStep(reveal, t);
    if (taken.length > 0) {
      redraw(undefined, taken);
      if (!reveal) return;
      reveal.frames++;
      reveal.quota = adaptQuota(reveal.quota, frameMs);
    }
    if (revealDone(reveal)) {
      reveal = null;
      publishStats();
    }
  }

  // ---- kanban ----

  function kanbanMoveTick(): void {
    if (destroyed) return;
    const t = now();
    for (const [id, m] of cardMoves) {
      const view = views.get(id);
      const node = view?.lastNode;
      if (!view || !node) {
        cardMoves.delete(id);
        continue;
      }
      const e = easeOut((t - m.start) / 180);
      placeRoot(view, node);
      view.root.position.x -= (1 - e) * m.dx;
      view.root.position.y -= (1 - e) * m.dy;
      if (e >= 1) cardMoves.delete(id);
    }
    for (const [id, at] of pendingEnters) {
      const view = views.get(id);
      if (!view || !view.lastNode) {
        pendingEnters.delete(id);
        continue;
      }
      if (t >= at) {
        pendingEnters.delete(id);
        startEnter(view, view.lastNode, 0);
      } else view.root.alpha = 0;
    }
  }

  function resizeRect(r: CardResize, t: number) {
    const e = easeOut((t - r.start) / 160);
    const mix = (a: number, b: number) => a + (b - a) * e;
    return { x: mix(r.from.x, r.to.x), y: mix(r.from.y, r.to.y), w: mix(r.from.w, r.to.w), h: mix(r.from.h, r.to.h) };
  }

  function applyCardResize(root: Container, r: CardResize, t: number): void {
    const rect = resizeRect(r, t);
    root.rotation = 0;
    root.pivot.set(r.builtW / 2, r.builtH / 2);
    root.scale.set(rect.w / r.builtW, rect.h / r.builtH);
    root.position.set(rect.x + rect.w / 2, rect.y + rect.h / 2);
  }

  function kanbanResizeTick(): void {
    if (destroyed || cardResizes.size === 0) return;
    const t = now();
    const done: string[] = [];
    for (const [id, r] of cardResizes) {
      const view = views.get(id);
      if (!view) {
        cardResizes.delete(id);
        continue;
      }
      applyCardResize(view.root, r, t);
      if (t - r.start >= 160) {
        cardResizes.delete(id);
        done.push(id);
      }
    }
    if (done.length > 0) redraw(done);
  }

  function kanbanEnterDelay(node: BoardNode, byId: Map<string, BoardNode>): number {
    let levels = 0;
    let cur: BoardNode | undefined = node;
    const t = now();
    for (let i = 0; i < 3 && cur; i++) {
      const parentId: unknown = cur.props.parentId;
      if (typeof parentId !== "string") break;
      const parent = byId.get(parentId);
      if (!parent) break;
      const size = kanbanSizes.get(parentId);
      if (!size || t - size.changedAt <= 700) levels++;
      cur = parent;
    }
    return Math.max(20, 160 * levels + 20);
  }

  function recordKanban(order: BoardNode[], moving: boolean): void {
    const t = now();
    const seen = new Set<string>();
    for (const n of order) {
      if (n.type === "kanbanBoard" || n.type === "kanbanGroup") {
        const prev = kanbanSizes.get(n.id);
        if (!prev || Math.abs(prev.w - n.width) > 0.5 || Math.abs(prev.h - n.height) > 0.5) kanbanSizes.set(n.id, { w: n.width, h: n.height, changedAt: prev ? t : t - 10000 });
      }
      if (n.type !== "kanbanCard") continue;
      seen.add(n.id);
      const prevSize = cardSizes.get(n.id);
      const view = views.get(n.id);
      if (prevSize && view?.lastNode && !moving && Math.abs(prevSize.w - n.width) > 0.5) {
        const running = cardResizes.get(n.id);
        cardResizes.set(n.id, {
          from: running ? resizeRect(running, t) : prevSize,
          to: { x: n.x, y: n.y, w: n.width, h: n.height },
          // The editor changes node records in place, so the size the root was built for is the recorded one.
          builtW: running ? running.builtW : Math.max(1, prevSize.w),
          builtH: running ? running.builtH : Math.max(1, prevSize.h),
          start: t,
        });
      }
      cardSizes.set(n.id, { x: n.x, y: n.y, w: n.width, h: n.height });
      if (cardResizes.has(n.id)) {
        kanbanPositions.set(n.id, { x: n.x, y: n.y });
        continue;
      }
      const prev = kanbanPositions.get(n.id);
      if (prev && !moving && (Math.abs(prev.x - n.x) > 0.5 || Math.abs(prev.y - n.y) > 0.5) && views.get(n.id)?.phase === "idle") {
        cardMoves.set(n.id, { dx: n.x - prev.x, dy: n.y - prev.y, start: t });
      }
      kanbanPositions.set(n.id, { x: n.x, y: n.y });
    }
    for (const id of kanbanPositions.keys()) if (!seen.has(id)) kanbanPositions.delete(id);
    for (const id of cardSizes.keys()) if (!seen.has(id)) {
      cardSizes.delete(id);
      cardResizes.delete(id);
    }
  }

  // ---- level of detail ----

  function scheduleLodBatch(delay = 48): void {
    if (lodTimer !== null || lodBatchRunning) return;
    lodTimer = setTimeout(() => {
      lodTimer = null;
      if (destroyed) return;
      lodBatchZoom = viewportOf(editor).zoom;
      // Only nodes on the GPU are brought to the zoom's level: the others are looked at again when they come into
      // the render rectangle, so a zoom across a threshold rebuilds what can be seen, not the whole board. Read
      // lazily: a batch that would repeat a quiet one returns without reading them.
      const rendered = renderedIds;
      function* nodes(): Generator<BoardNode> {
        for (const id of rendered) {
          const n = editor.getNode(id);
          if (n) yield n;
        }
      }
      lodQueue = planLodBatch(lod, nodes(), lodBatchZoom, now(), getLodPixels(), `${editor.sceneRev}:${renderedRev}`);
      if (lodQueue.length === 0) return finishLodBatch();
      lodBatchRunning = true;
      lodFrame = requestAnimationFrame(lodSlice);
    }, delay);
  }

  function lodSlice(): void {
    lodFrame = 0;
    if (destroyed) return;
    const start = now();
    let chunk = 1;
    while (lodQueue.length > 0) {
      const ids: string[] = [];
      for (let i = 0; i < chunk && lodQueue.length > 0; i++) {
        const e = lodQueue.shift()!;
        setNodeLevel(lod, e.id, e.level);
        ids.push(e.id);
      }
      lodApplying = true;
      try {
        redraw(ids);
      } finally {
        lodApplying = false;
      }
      stats.lodBatches++;
      if (now() - start >= 5) break;
      chunk *= 2;
    }
    if (lodQueue.length > 0) lodFrame = requestAnimationFrame(lodSlice);
    else finishLodBatch(true);
  }

  function finishLodBatch(changed = false): void {
    lodBatchRunning = false;
    for (const id of deferred) {
      const view = views.get(id);
      if (view) view.root.visible = renderedIds.has(id);
    }
    deferred.clear();
    if (Math.abs(viewportOf(editor).zoom - lodBatchZoom) > 0.000001) scheduleLodBatch(32);
    // A node climbs one level per step and waits out its cooldown in between; without another look after
    // the cooldown it would stay simplified at a zoom that wants full detail.
    else if (changed) scheduleLodBatch(LOD_COOLDOWN_MS + 4);
  }

  function cancelLod(): void {
    if (lodTimer !== null) clearTimeout(lodTimer);
    if (lodFrame) cancelAnimationFrame(lodFrame);
    lodTimer = null;
    lodFrame = 0;
    lodQueue = [];
    lodBatchRunning = false;
  }

  // ---- text resolution, SVG levels, code re-raster ----

  function scheduleTextResolution(zoom: number): void {
    if (textResTimer !== null) clearTimeout(textResTimer);
    textResTimer = null;
    const target = textResolutionFor(zoom, dpr());
    if (target === textRes) return;
    textResTimer = setTimeout(() => {
      textResTimer = null;
      if (destroyed) return;
      perfMark("text-raster-start");
      textRes = target;
      for (const view of views.values()) if (view.visible) applyTextRes(view.root);
      perfMark("text-raster-end");
    }, 140);
  }

  function applyTextRes(root: Container): void {
    for (const t of allTextObjects(root)) if (t.label !== LABEL.frameTitle && t.resolution !== textRes) t.resolution = textRes;
  }

  function scheduleSvgLevels(): void {
    if (svgTimer !== null) clearTimeout(svgTimer);
    svgTimer = setTimeout(() => {
      svgTimer = null;
      if (destroyed) return;
      const zoom = viewportOf(editor).zoom;
      for (const view of views.values()) {
        const n = view.lastNode;
        if (!n || n.type !== "image" || view.lodLevel > 0) continue;
        if (!String(n.props.mimeType ?? "").includes("svg") || typeof n.props.assetId !== "string") continue;
        media().loadSvgTextureLevel(n.props.assetId, svgTextureLevel(n.width, n.height, zoom, dpr()));
      }
    }, 140);
  }

  function scheduleCodeReraster(zoom: number): void {
    if (Math.abs(zoom - codeZoom) < 0.0001) return;
    if (codeTimer !== null) clearTimeout(codeTimer);
    codeTimer = setTimeout(() => {
      codeTimer = null;
      if (destroyed) return;
      codeZoom = viewportOf(editor).zoom;
      const ids = editor.getScene().nodes.filter((n) => n.type === "code").map((n) => n.id);
      if (ids.length > 0) redraw(ids);
    }, 140);
  }

  // ---- reset ----

  function reset(): void {
    reveal = null;
    farPicture.drop();
    for (const t of [textResTimer, svgTimer, codeTimer]) if (t !== null) clearTimeout(t);
    textResTimer = svgTimer = codeTimer = null;
    cancelLod();
    const detach = (c: Container) => {
      c.parent?.removeChild(c);
      destroyQueue.push(c);
    };
    for (const v of views.values()) detach(v.root);
    for (const v of exiting.values()) detach(v.root);
    for (const r of held.values()) detach(r);
    for (const r of retiring.values()) detach(r.root);
    for (const r of stack.clear()) detach(r);
    views.clear();
    exiting.clear();
    entering.clear();
    held.clear();
    retiring.clear();
    pendingRelayout.clear();
    textScroll.clear();
    scrollFade.clear();
    scrollInteractions.clear();
    kanbanPositions.clear();
    kanbanSizes.clear();
    cardSizes.clear();
    cardResizes.clear();
    cardMoves.clear();
    pendingEnters.clear();
    lod = createLodState();
    visibleIds = new Set();
    visibleRect = null;
    titleZoom = Number.NaN;
    renderRect = null;
    renderedIds = new Set();
    deferred.clear();
    overlays.reset();
    Object.assign(deps.overlayValues, emptyOverlayValues());
    last = { ...last, sceneRev: -1, viewportKey: "", zoom: Number.NaN, mutation: null, editingId: null, paletteRev: -1 };
    textRes = 1;
    codeZoom = viewportOf(editor).zoom;
    media().dropAllVideos();
    media().dropAllPdfs();
    const start = now();
    while (destroyQueue.length > 0 && now() - start < 3) safeDestroy(destroyQueue.pop()!);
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
    if (!node || node.type === "fileLink" || id === deps.editingId()) return false;
    return nodeLevel(lod.level.get(id) ?? 0, zoom, nodeThresholds(node, getLodPixels())) > view.lodLevel;
  }

  /** Anything on the content layer beside the root chunks, the drop line and the preview is a leftover. */
  function removeStrays(line: Container | null, preview: Container | null): void {
    if (content.children.length === 0) return;
    for (const child of [...content.children]) {
      if (child === line || child === preview || child.label === CHUNK_LABEL) continue;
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
    for (const view of views.values()) if (view.lastNode?.type === "frame") rescaleFrameTitle(view.root, view.lastNode, zoom, dpr());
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
    if (stack.count() !== views.size + exiting.size + retiring.size) {
      const keep = new Set<Container>();
      for (const view of views.values()) keep.add(view.root);
      for (const view of exiting.values()) keep.add(view.root);
      for (const r of retiring.values()) keep.add(r.root);
      for (const root of stack.roots()) if (!keep.has(root)) safeDestroy(root);
    }
    removeStrays(line, preview);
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
        if (view.lastNode?.type === "video") media().pauseVideo(view.lastNode);
      }
    }
    for (const id of seen.entered) {
      visibleIds.add(id);
      const view = views.get(id);
      if (!view) continue;
      if (!view.visible) applyTextRes(view.root);
      view.visible = true;
    }
    const nextRender = nextRenderRect(renderRect, rect);
    if (nextRender !== renderRect) {
      const shown = rectChange(nodes, renderedIds, renderRect, nextRender);
      renderRect = nextRender;
      for (const id of shown.left) {
        renderedIds.delete(id);
        deferred.delete(id);
        const view = views.get(id);
        if (view) view.root.visible = false;
      }
      for (const id of shown.entered) {
        addRendered(id);
        const view = views.get(id);
        if (!view) continue;
        if (levelAhead(id, view, v.zoom)) deferred.add(id);
        else view.root.visible = true;
      }
    }
    // A pan keeps every title's size; only titles coming into view may have been sized for another zoom.
    const titles = v.zoom === titleZoom ? seen.entered : visibleIds;
    titleZoom = v.zoom;
    for (const id of titles) {
      const view = views.get(id);
      if (view?.lastNode?.type === "frame") rescaleFrameTitle(view.root, view.lastNode, v.zoom, dpr());
    }
    for (const view of exiting.values()) view.root.visible = !!view.lastNode && isVisibleNode(view.lastNode, rect);
    paintOverlays(v);
    scheduleTextResolution(v.zoom);
    scheduleCodeReraster(v.zoom);
    scheduleSvgLevels();
  }

  // ---- the redraw ----

  /** Draw-order position of every node id, kept per cached draw order. */
  const orderPositions = new WeakMap<readonly BoardNode[], Map<string, number>>();
  function positionsOf(order: readonly BoardNode[]): Map<string, number> {
    let m = orderPositions.get(order);
    if (!m) {
      m = new Map(order.map((n, i) => [n.id, i]));
      orderPositions.set(order, m);
    }
    return m;
  }

  /**
   * `revealed` names nodes the reveal step has just marked as built: when nothing else changed they are built
   * and slotted into the stack by draw-order position, without walking the board.
   */
  function redraw(ids?: readonly string[], revealed?: readonly string[]): void {
    perfMark("redraw-start");
    if (destroyed) return;
    const scene = editor.getScene();
    const nodes = scene.nodes;
    let resetThisRedraw = false;
    if (editor.loadSerial !== last.loadSerial) {
      last.loadSerial = editor.loadSerial;
      reset();
      resetThisRedraw = true;
      suppressEnterThisRedraw = editor.consumeSuppressNodeEnter();
      if (!suppressEnterThisRedraw) startReveal(drawOrder(nodes, editor.sceneRev));
    } else suppressEnterThisRedraw = editor.consumeSuppressNodeEnter() || false;
    const bg = editor.getMeta().background ?? "grid";
    if (deps.host.dataset.bg !== bg) deps.host.dataset.bg = bg;

    const v = viewportOf(editor);
    const viewportKey = `${v.x.toFixed(2)}|${v.y.toFixed(2)}|${v.zoom.toFixed(4)}`;
    const sceneRev = editor.sceneRev;
    const editingId = deps.editingId();
    const paletteRev = paletteRevision();
    const mutation = editor.lastMutation;
    const first = last.sceneRev < 0;
    const { sameScene, incremental } = classifyRedraw({
      lastSceneRev: last.sceneRev, sceneRev, lastMutation: mutation, seenMutation: last.mutation,
      editingChanged: !first && editingId !== last.editingId, paletteChanged: !first && paletteRev !== last.paletteRev,
    });
    const everything = !incremental;
    const dirty = new Set<string>();
    if (incremental && !sameScene && mutation) for (const id of mutation.ids) dirty.add(id);
    if (ids) for (const id of ids) dirty.add(id);
    const viewportChanged = viewportKey !== last.viewportKey;
    const zoomChanged = v.zoom !== last.zoom;

    stats = { ...emptyStats(), lodBatches: stats.lodBatches, sceneRev, lastSceneRev: last.sceneRev, incremental, sameScene, patchIds: mutation?.ids.length ?? 0 };

    let skipLod = false;
    if (viewportChanged && sameScene && incremental && !first) {
      scheduleLodBatch();
      skipLod = true;
    }
    let levelChanged = false;
    if (!skipLod && !lodApplying && !lodBatchRunning && lodTimer === null) {
      const t = now();
      const all = first || zoomChanged || everything;
      const check = (n: BoardNode) => {
        stats.lodChecks++;
        if (checkNodeLevel(lod, n, v.zoom, t) !== null) {
          dirty.add(n.id);
          levelChanged = true;
        }
      };
      if (all) for (const n of nodes) check(n);
      else for (const id of dirty) {
        const n = editor.getNode(id);
        if (n) check(n);
      }
    }

    stats.dirtyCount = everything ? nodes.length : dirty.size;
    const o = deps.overlayValues;
    if (!resetThisRedraw && last.sceneRev >= 0 && sceneRev === last.sceneRev && viewportChanged && !levelChanged && !ids && !reveal && !o.marquee && !o.connectorPreview && !o.drawPreview) {
      applyViewport();
      last.viewportKey = viewportKey;
      last.zoom = v.zoom;
      publishStats();
      return;
    }

    const revealOnly =
      !!revealed && !ids && sameScene && incremental && !viewportChanged && !resetThisRedraw && !o.moving && exiting.size === 0 &&
      dirty.size === 0 && !levelChanged && !o.marquee && !o.connectorPreview && !o.drawPreview;
    const targetedIds =
      ids && ids.length > 0 && sameScene && incremental && !viewportChanged && !reveal && !resetThisRedraw && !o.moving &&
      ids.every((id) => views.has(id) && !!editor.getNode(id)) && [...dirty].every((id) => ids.includes(id))
        ? [...new Set(ids)]
        : null;

    // Full synchronisation (or one of the targeted ones above it).
    applyViewportTransform(v);
    if (!targetedIds && !revealOnly) paintGrid(v, "grid-full");
    const order = drawOrder(nodes, sceneRev);
    if (!targetedIds && !revealOnly) recordKanban(order, o.moving);
    const resolution = Math.max(textRes, textResolutionFor(v.zoom, dpr()));
    const suppressEnter = suppressEnterThisRedraw;
    const rect = currentRect();
    const lastRender = renderRect;
    renderRect = nextRenderRect(renderRect, rect);
    const renderChanged = renderRect !== lastRender;
    const newRendered = new Set<string>();
    let byIdMap: Map<string, BoardNode> | null = null;
    const byIdOf = () => (byIdMap ??= new Map(order.map((n) => [n.id, n])));
    const visited = new Set<string>();
    const desired: Container[] = [];
    const nowMs = now();
    let newCount = 0;
    const manyNodes = nodes.length > 40;
    perfMark("nodes-start");
    const newVisible = new Set<string>();
    const selectionKey = editor.getSelection().join(",");
    const selectionChanged = selectionKey !== lastSelectionKey;
    lastSelectionKey = selectionKey;
    const syncNode = (node: BoardNode): Container | null => {
      stats.nodeVisits++;
      const id = node.id;
      if (reveal && reveal.startAt.has(id) && !reveal.built.has(id)) return null;
      visited.add(id);
      const gone = exiting.get(id);
      if (gone) {
        exiting.delete(id);
        disposeView(gone);
      }
      const editing = editingId === id;
      const level: LodLevel = editing || node.type === "fileLink" ? 0 : (lod.level.get(id) ?? 0);
      let view = views.get(id);
      const resizing = cardResizes.get(id);
      if (view && resizing) {
        applyCardResize(view.root, resizing, now());
        view.visible = true;
        view.root.visible = true;
        newVisible.add(id);
        newRendered.add(id);
        return view.root;
      }
      const isDirty = everything || dirty.has(id) || !view;
      const scrollY = textScroll.get(id) ?? 0;
      let contentSig: string, layoutSig: string, textSig: string, inkSig: string, gifSig: string, videoSig: string;
      if (view && !isDirty) {
        stats.signatureReuses++;
        ({ contentSig, layoutSig, textSig, inkSig, gifSig, videoSig } = view);
      } else {
        stats.signatureComputations++;
        const c = getChromePalette();
        contentSig = contentSignature(node, { editing, level, paletteRev, zoom: v.zoom, assetStatus: assetStatus(node), fileNamesRev: fileNamesRevision(), chromeCanvas: c.canvas, chromeMuted: c.muted });
        layoutSig = layoutSignature(node, scrollY);
        textSig = textSignature(node);
        inkSig = inkSignature(node);
        gifSig = gifSignature(node);
        videoSig = videoSignature(node);
      }
      const existed = !!view;
      if (!view || view.contentSig !== contentSig) {
        if (view) handOver(id, node, view, level, "content", editing);
        const root = buildNodeRoot(node, { resolution, editingId, allNodes: order, scrollY, level, zoom: v.zoom, kanbanEditField: deps.kanbanEditField() });
        root.label = id;
        const heldRoot = held.get(id);
        if (heldRoot && !editing) {
          held.delete(id);
          layoutNodeRoot(heldRoot, node, { resolution, scrollY, zoom: v.zoom });
          placeRootAtRest(heldRoot, node);
          heldRoot.alpha = 1;
          heldRoot.visible = true;
          retire(id, heldRoot);
        }
        view = { root, contentSig, layoutSig, textSig, inkSig, gifSig, videoSig, lodLevel: level, phase: "idle", motionStartedAt: 0, cx: 0, cy: 0, lastNode: node, visible: true };
        views.set(id, view);
        if (hasHtmlText(root)) pendingRelayout.set(id, { deadline: nowMs + RELAYOUT_MS, res: resolution });
        if (!existed && !suppressEnter) {
          const inPlan = reveal?.startAt.get(id);
          if (inPlan !== undefined) {
            if (reveal!.animate && isVisibleNode(node, rect)) startEnter(view, node, inPlan - nowMs);
            else placeRoot(view, node);
          } else if ((node.type === "kanbanCard" || node.type === "kanbanGroup") && typeof node.props.parentId === "string") {
            placeRoot(view, node);
            view.root.alpha = 0;
            pendingEnters.set(id, nowMs + kanbanEnterDelay(node, byIdOf()));
          } else {
            startEnter(view, node, manyNodes ? Math.min(320, 12 * newCount) : 0);
            newCount++;
          }
        } else placeRoot(view, node);
        updateScrollFade(id, view, true);
      } else {
        if (view.textSig !== textSig) updateNodeText(view.root, node, resolution);
        // A text node keeps its root while edited in place; only its main text hides under the editor.
        if (node.type === "text" && (isDirty || editingId !== last.editingId)) {
          const main = findLabel(view.root, LABEL.mainText);
          if (main) main.visible = !editing;
        }
        if (view.layoutSig !== layoutSig) {
          if (rebuildsOnResize(node.type)) {
            const old = view;
            handOver(id, node, old, level, "layout", editing);
            const root = buildNodeRoot(node, { resolution, editingId, allNodes: order, scrollY, level, zoom: v.zoom, kanbanEditField: deps.kanbanEditField() });
            root.label = id;
            view = { ...old, root, phase: "idle" };
            views.set(id, view);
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
        if (!cardMoves.has(id)) placeRoot(view, node);
        view.contentSig = contentSig;
        view.layoutSig = layoutSig;
        view.textSig = textSig;
        view.inkSig = inkSig;
        view.gifSig = gifSig;
        view.videoSig = videoSig;
        view.lodLevel = level;
        if ((isDirty || selectionChanged) && (node.type === "sticky" || node.type === "text" || node.type === "kanbanCard")) updateScrollFade(id, view, false);
      }
      view.lastNode = node;
      if (node.type !== "sticky" && node.type !== "text" && node.type !== "kanbanCard") scrollFade.delete(id);
      const visible = isDirty || viewportChanged ? isVisibleNode(node, rect) : view.visible;
      if (visible && !view.visible) applyTextRes(view.root);
      view.visible = visible;
      const rendered = isDirty || renderChanged || !existed ? boxesMeet(nodeBox(node), renderRect!) : renderedIds.has(id);
      view.root.visible = rendered;
      deferred.delete(id);
      if (rendered) newRendered.add(id);
      if (visible) {
        newVisible.add(id);
        const assets = nodeAssetIds(node);
        if (assets.length > 0) media().prefetchAssetBytes(assets);
      } else if (node.type === "video") media().pauseVideo(node);
      return view.root;
    };
    // Named nodes only, in a scene that did not change and a view that did not move (asset arrivals,
    // level-of-detail batches): re-sign those nodes and swap their roots in place instead of walking the board.
    if (targetedIds) {
      for (const id of targetedIds) {
        const node = editor.getNode(id)!;
        const oldRoot = views.get(id)!.root;
        const place = stack.placeOf(oldRoot);
        const root = syncNode(node);
        if (newRendered.has(id)) addRendered(id);
        else renderedIds.delete(id);
        if (!root || root === oldRoot) continue;
        if (held.get(id) === oldRoot) stack.remove(oldRoot);
        // A retired old root is still in that place and so ends up directly above its successor.
        stack.insertAt(place, root);
      }
      perfMark("nodes-end");
      finishRedraw(v, sceneRev, viewportKey, mutation, editingId, paletteRev, targetedIds);
      return;
    }
    if (revealOnly) {
      const pos = positionsOf(order);
      const key = (c: Container) => pos.get(c.label.endsWith("\u0000retiring") ? c.label.slice(0, -9) : c.label);
      let placed = true;
      for (const id of revealed!) {
        const node = editor.getNode(id);
        if (!node || views.has(id)) continue;
        const root = syncNode(node);
        if (!root) continue;
        if (newVisible.has(id)) visibleIds.add(id);
        if (newRendered.has(id)) addRendered(id);
        if (placed && !stack.insertByKey(root, key)) placed = false;
      }
      perfMark("nodes-end");
      if (placed) {
        finishRedraw(v, sceneRev, viewportKey, mutation, editingId, paletteRev, revealed!);
        return;
      }
      // A root without a place in the draw order is on the stack: put everything in order the long way.
      return redraw();
    }
    for (const node of order) {
      const root = syncNode(node);
      if (root) desired.push(root);
    }
    perfMark("nodes-end");
    visibleIds = newVisible;
    visibleRect = rect;
    renderedIds = newRendered;
    renderedRev++;

    const byId = byIdOf();
    // Views whose nodes are gone leave, animated unless this redraw came with a load.
    for (const [id, view] of views) {
      if (visited.has(id)) continue;
      if (reveal && reveal.startAt.has(id) && !reveal.built.has(id) && byId.has(id)) continue;
      views.delete(id);
      textScroll.delete(id);
      scrollFade.delete(id);
      pendingRelayout.delete(id);
      const h = held.get(id);
      if (h) {
        held.delete(id);
        safeDestroy(h);
      }
      if (!view.lastNode || suppressEnter || byId.has(id)) {
        if (byId.has(id)) continue;
        disposeView(view);
      } else {
        startExit(view);
        exiting.set(id, view);
      }
    }
    for (const id of lod.level.keys()) if (!byId.has(id)) lod.level.delete(id);
    for (const id of lod.cooldownUntil.keys()) if (!byId.has(id)) lod.cooldownUntil.delete(id);

    // Kanban drop line and raised cards during a move.
    const selection = new Set(editor.getSelection());
    const drag = o.moving ? o.kanbanDrag : null;
    overlays.showKanbanLine(drag?.drop ?? null, v.zoom);
    for (const id of selection) {
      const view = views.get(id);
      if (view?.lastNode?.type !== "kanbanCard") continue;
      view.root.alpha = drag && drag.cardId === id && drag.drop ? 0.72 : 1;
      if (!o.moving) continue;
      const i = desired.indexOf(view.root);
      if (i >= 0) {
        desired.splice(i, 1);
        desired.push(view.root);
      }
    }
    for (const view of exiting.values()) {
      view.root.visible = !!view.lastNode && isVisibleNode(view.lastNode, rect);
      desired.push(view.root);
    }
    for (const [id, r] of retiring) {
      const current = views.get(id);
      const i = current ? desired.indexOf(current.root) : -1;
      if (i >= 0) desired.splice(i + 1, 0, r.root);
      else desired.push(r.root);
    }

    // The stack moves only the roots whose place changed, so a commit on a large board re-stacks nothing.
    const heldRoots = new Set(held.values());
    for (const gone of stack.sync(desired)) if (!heldRoots.has(gone)) safeDestroy(gone);
    removeStrays(overlays.kanbanLineGraphic(), overlays.previewGraphic());

    finishRedraw(v, sceneRev, viewportKey, mutation, editingId, paletteRev, null);
  }

  function finishRedraw(v: Viewport, sceneRev: number, viewportKey: string, mutation: UndoPatch | null, editingId: string | null, paletteRev: number, onlyIds: readonly string[] | null): void {
    scheduleTextResolution(v.zoom);
    codeZoom = v.zoom;
    if (codeTimer !== null) clearTimeout(codeTimer);
    codeTimer = null;
    scheduleSvgLevels();
    if (onlyIds) {
      for (const id of onlyIds) {
        const view = views.get(id);
        if (view?.lastNode?.type === "frame") rescaleFrameTitle(view.root, view.lastNode, v.zoom, dpr());
      }
    } else {
      rescaleTitles(v.zoom);
      titleZoom = v.zoom;
    }
    paintOverlays(v);
    last = { ...last, sceneRev, viewportKey, zoom: v.zoom, mutation, editingId, paletteRev };
    publishStats();
    perfMark("redraw-end");
  }

  // A fault in one frame's work is logged and the next frame tries again; it must not stop the ticker.
  const guarded = (name: string, fn: () => void) => () => {
    try {
      fn();
    } catch (err) {
      console.warn(`[nookpane] canvas ${name} failed:`, err);
    }
  };
  const tickers = [guarded("motion", motionTick), guarded("kanban moves", kanbanMoveTick), guarded("kanban resizes", kanbanResizeTick), guarded("reveal", revealTick)];
  for (const fn of tickers) app.ticker.add(fn);
  // After every other change of the frame and just before the application draws it.
  const pictureTick = guarded("far picture", farPicture.beforeRender);
  app.ticker.add(pictureTick, undefined, UPDATE_PRIORITY.LOW + 1);

  function destroy(): void {
    destroyed = true;
    for (const fn of tickers) app.ticker.remove(fn);
    app.ticker.remove(pictureTick);
    farPicture.drop();
    for (const t of [textResTimer, svgTimer, codeTimer]) if (t !== null) clearTimeout(t);
    cancelLod();
    media().dropAllVideos();
    media().dropAllPdfs();
    for (const v of views.values()) safeDestroy(v.root);
    for (const v of exiting.values()) safeDestroy(v.root);
    for (const r of held.values()) safeDestroy(r);
    for (const r of retiring.values()) safeDestroy(r.root);
    for (const c of destroyQueue) safeDestroy(c);
    stack.clear();
    views.clear();
    exiting.clear();
    held.clear();
    retiring.clear();
    destroyQueue.length = 0;
  }

  return {
    redraw,
    applyViewport,
    destroy,
    views,
    textScroll,
    setScrollInteraction,
    textResolution: () => textRes,
    /** Whether the content layer is being drawn from one picture (see farPicture). */
    farPictureShowing: () => farPicture.showing(),
    /** Roots on the content layer in stacking order. */
    stackedRoots: () => stack.roots(),
    overlays,
    scrollBarMetrics,
  };
}

export type SceneRenderer = ReturnType<typeof createSceneRenderer>;
