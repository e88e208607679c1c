// The scene renderer: keeps one display tree per node in step with the editor and runs the canvas frame by frame.
// Its parts each own their state: scene sync (sceneSync.ts), level-of-detail and raster scheduling
// (lodSchedule.ts), the reveal of an opened board (revealRun.ts), motion (motion.ts), scroll-bar fades
// (scrollFades.ts) and the nodes lifted above the board's picture while they move (liftedNodes.ts). Editor
// notifications ask for a redraw; the redraws asked for in one frame are done once, at the start of that frame's
// single entry point (`frame`). A frame is run and drawn only when something asked for one or is still moving: an
// untouched board costs nothing. The React component (BoardCanvas) owns the PixiJS application and hands it in, its
// ticker stopped.

import { type Application, CanvasPool, type Container, type RenderGroup, TexturePool, Ticker } from "pixi.js";
import type { BoardEditor } from "../board/editor/BoardEditor";
import type { Bounds } from "../board/types";
import { batchActivity } from "./batchTrim";
import { FAR_PICTURE_REACH_PX, type TitleReach, createFarPicture } from "./farPicture";
import { createFrameLog } from "./frameLog";
import { kindDisplay } from "./kindDisplay";
import { frameTitleReach } from "./nodes/frame";
import { createPictureStill } from "./pictureStill";
import { createLodSchedule } from "./lodSchedule";
import { LIFT_REST_FRAMES, createLiftedNodes } from "./liftedNodes";
import { media } from "./media/hooks";
import { nodeAssetIds } from "../board/kinds/registry";
import { easeKanbanContainer, getKanbanAnimGeneration, kanbanContainerEasing } from "../board/ops/kanban";
import { createMotion } from "./motion";
import { scrollBarMetrics } from "./nodeRoot";
import { type NodeView, type ViewMap, devicePixelRatio, disposeView, htmlReady, safeDestroy } from "./nodeView";
import { type OverlayPainter, type OverlayValues, createOverlayPainter, emptyOverlayValues, type ScreenRect } from "./overlays";
import { createRevealRun } from "./revealRun";
import { createRootStack } from "./rootStack";
import { type RenderStats, createSceneSync } from "./sceneSync";
import { createScrollFades } from "./scrollFades";
import { textureCensus } from "./textureCensus";
import { detachFromShared } from "./sharedGeometry";
import { spatialSearch } from "./spatial/index";
import { sceneWorldBounds } from "./spatial/sceneBounds";
import { viewportOf } from "./viewport";
import { chunksMeeting, createStripPainter } from "./viewStrips";

export type { NodeView } from "./nodeView";
export type { RenderStats } from "./sceneSync";

/** PixiJS 8's render group system, which does a group's pending work before drawing it; revisit when upgrading. */
interface PendingWork {
  _updateRenderGroups(group: RenderGroup): void;
}

/** Roots drawn from which one picture of the whole board is cheaper than drawing them, at any zoom. */
const CLOSER_PICTURE_ROOTS = 2000;
/** Roots drawn from which a picture of the view, moved while panning, is cheaper than drawing them each frame. */
const VIEW_PICTURE_ROOTS = 100;
/** Milliseconds of each task that builds a loaded board's spatial index or makes its draw order. */
const LOAD_TASK_SLICE_MS = 8;
/** Milliseconds a frame may spend building nodes that came near the view. */
const LATE_BUILD_MS = 8;
/** Of those, milliseconds a frame of a pan or zoom may spend on nodes in the margin around the view (one at least). */
const LATE_AHEAD_MS = 2;

const sameChildren = (a: readonly Container[], b: readonly Container[]) => a.length === b.length && a.every((c, i) => c === b[i]);

/**
 * Milliseconds a frame may spend destroying the roots of a board that was replaced: little while the new board is
 * revealed, more once it stands, so the old board's memory is given back within seconds rather than minutes.
 */
const DESTROY_SLICE_MS = 3;
const IDLE_DESTROY_SLICE_MS = 8;
/**
 * Milliseconds without a frame after which a pan or a settle is taken to be over: the picture shown lets go of
 * its multisampled buffer and of the pictures held to retake it by strips. Longer than a pause between two drags.
 */
const PICTURE_REST_MS = 1500;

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
  /** Runs the callback before the next repaint of the page (window.requestAnimationFrame by default). */
  requestAnimationFrame?: (callback: () => void) => void;
  /** Hears the statistics of every redraw (diagnostics under automation); left out, none are kept. */
  onRenderStats?: (stats: RenderStats) => void;
}

export function createSceneRenderer(deps: RendererDeps) {
  const { app, editor, content } = deps;
  const now = deps.now ?? (() => performance.now());

  const views: ViewMap = new Map<string, NodeView>();
  const frameLog = createFrameLog();
  const textScroll = new Map<string, number>();
  /** Roots of a replaced board, destroyed a few milliseconds a frame. */
  const destroyQueue: Container[] = [];
  const stack = createRootStack(content);
  const lift = createLiftedNodes(stack);
  // Drawn right above the content layer, with its transform (see liftedNodes).
  content.parent?.addChildAt(lift.layer, content.parent.getChildIndex(content) + 1);
  let destroyed = false;

  // Asked every frame while the board is far out: cached per revision, brought forward from the changed nodes.
  const sceneBounds = (): Bounds | null => sceneWorldBounds(editor.getScene().nodes, editor.sceneRev);
  /**
   * Asked when a picture of the whole board is taken. Far out a large board's picture is retaken after every
   * level-of-detail slice, which changes no node: the walk is kept until the board or the zoom changes.
   */
  let titles: { rev: number; nodes: readonly unknown[]; zoom: number; reach: TitleReach } | null = null;
  const titleReach = (zoom: number): TitleReach => {
    const nodes = editor.getScene().nodes;
    if (titles?.rev === editor.sceneRev && titles.nodes === nodes && titles.zoom === zoom) return titles.reach;
    const reach = { above: 0, around: 0 };
    for (const n of nodes) {
      if (!kindDisplay(n.type).titleAtScreenSize) continue;
      const r = frameTitleReach(n, zoom);
      if (n.rotation) reach.around = Math.max(reach.around, r);
      else reach.above = Math.max(reach.above, r);
    }
    titles = { rev: editor.sceneRev, nodes, zoom, reach };
    return reach;
  };
  const farPicture = createFarPicture({
    content, resolution: () => app.renderer?.resolution ?? devicePixelRatio(), size: deps.size, sceneBounds, titleReach,
    viewport: () => viewportOf(editor),
    // While a board is revealed its layer changes nearly every frame: a picture taken in a quiet moment between
    // two steps would be drawn once and dropped by the next step.
    closerIn: () => drawnNodes() >= CLOSER_PICTURE_ROOTS && !sync.liveInView(false) && !reveal.plan(),
    viewPicture: () => drawnNodes() >= VIEW_PICTURE_ROOTS && !sync.liveInView(false) && !reveal.plan(),
    renderRect: () => sync.renderRect(),
    allBuilt: () => !sync.lateWaiting() && lod.deferred.size === 0,
    panOnly: () =>
      sync.layerEdits() === editsAtFrameStart && !motion.active() && !scrollFades.active() && reveal.plan() === null && !lod.running(),
    chunksOnly: () => stack.chunkChanges() !== layerAtFrameStart.chunkChanges && sameChildren(otherChildren(), layerAtFrameStart.others),
    liftedOnly: () =>
      lift.changes() !== liftsAtFrameStart && sync.layerEdits() === editsAtFrameStart && !motion.active() && !scrollFades.active() &&
      reveal.plan() === null && !lod.running() && sameChildren(otherChildren(), layerAtFrameStart.others),
    liftedAreas: () => lift.areas(),
    settle: (group) => (app.renderer?.renderGroup as unknown as PendingWork | undefined)?._updateRenderGroups(group),
    painter: () => (app.renderer ? createStripPainter(app.renderer) : null),
    still: () => (app.renderer ? createPictureStill(app.renderer) : null),
    chunks: chunksMeeting((area) =>
      spatialSearch(editor.getScene().nodes, area, editor.sceneRev).map((item) => views.get(item.node.id)?.root ?? sync.batchMesh(item.node.id)),
    ),
  });
  /** Nodes drawn on the GPU: roots in the render rectangle and nodes drawn from run meshes. */
  const drawnNodes = () => sync.rendered().ids.size + sync.batchedCount();
  /** Layer edits counted when the running frame began (see SceneSync.layerEdits). */
  let editsAtFrameStart = 0;
  /** Lifts and lowerings counted when the running frame began (see LiftedNodes.changes). */
  let liftsAtFrameStart = 0;
  /** The content layer's children that are no chunk of roots (they sit above the chunks): the sketch, previews. */
  const otherChildren = () => content.children.slice(stack.chunkCount());
  /** The content layer's own list when the running frame began: which chunks it had and its other children. */
  let layerAtFrameStart = { chunkChanges: 0, others: [] as Container[] };

  const overlays: OverlayPainter = createOverlayPainter({
    stage: app.stage,
    overlay: deps.overlay,
    content,
    now,
    onSelectionScreenRect: (r) => deps.onSelectionScreenRect?.(r),
  });

  const dispose = (view: NodeView) => disposeView(editor, view);
  const motion = createMotion({
    views, now, disposeView: dispose,
    htmlReady: (root) => htmlReady(app.renderer, root),
    scrollY: (id) => textScroll.get(id) ?? 0,
    forgetScroll: (id) => void textScroll.delete(id),
    zoom: () => viewportOf(editor).zoom,
    redraw: (ids) => redraw(ids),
    // A running easing's own frames are no new change. The easing commits sizes, so it starts after this redraw
    // rather than inside it.
    animateContainer: (id, from, to, delayMs) => {
      if (!kanbanContainerEasing(id)) queueMicrotask(() => easeKanbanContainer(editor, id, from, to, delayMs));
    },
    kanbanGeneration: getKanbanAnimGeneration,
  });
  const scrollFades = createScrollFades({ views, now, isSelected: (id) => editor.getSelection().includes(id) });
  const lod = createLodSchedule({
    editor, views, now,
    rendered: () => sync.rendered(),
    redraw: (ids) => redraw(ids),
    requestFrame,
    onBatchSlice: () => sync.countLodSlice(),
  });
  const reveal = createRevealRun({
    editor, now, size: deps.size, reducedMotion: deps.reducedMotion,
    build: (taken) => redraw(undefined, taken),
    done: () => sync.publishStats(),
  });
  const sync = createSceneSync({
    app, host: deps.host, grid: deps.grid, content, editor, size: deps.size, editingId: deps.editingId, kanbanEditField: deps.kanbanEditField,
    overlayValues: deps.overlayValues, now, views, textScroll, stack, overlays, motion, scrollFades, lod, reveal,
    disposeView: dispose,
    resetAll: reset,
    publish: (stats) => deps.onRenderStats?.(stats),
    lift,
    // Above the chunks of roots the layer draws only what a gesture shows (previews, a drop line), never under a
    // lifted node.
    canLift: () => farPicture.showing() && !sync.sketching() && otherChildren().every((c) => !c.visible),
    reach: (zoom) => {
      const t = titles?.zoom === zoom ? titles.reach : titleReach(zoom);
      return Math.max(FAR_PICTURE_REACH_PX, t.above, t.around) / zoom;
    },
  });

  function drainDestroyQueue(slice: number): void {
    const start = now();
    while (destroyQueue.length > 0 && now() - start < slice) safeDestroy(destroyQueue.pop()!);
  }

  /** Drops every root and all state of the previous board; its roots are destroyed over the next frames. */
  function reset(): void {
    lift.lowerAll();
    reveal.stop();
    farPicture.drop();
    lod.reset();
    const leaving: Container[] = [];
    const detach = (c: Container) => {
      c.parent?.removeChild(c);
      leaving.push(c);
    };
    for (const v of views.values()) detach(v.root);
    motion.reset(detach);
    for (const r of stack.clear()) detach(r);
    detachFromShared(leaving);
    for (const c of leaving) destroyQueue.push(c);
    views.clear();
    textScroll.clear();
    scrollFades.reset();
    sync.reset();
    overlays.reset();
    Object.assign(deps.overlayValues, emptyOverlayValues());
    media().dropAllVideos();
    media().dropAllPdfs();
    drainDestroyQueue(DESTROY_SLICE_MS);
  }

  // ---- redraws and frames ----

  /** Synchronises now. `revealed`: see SceneSync.redraw. */
  function redraw(ids?: readonly string[], revealed?: readonly string[]): void {
    if (destroyed) return;
    sync.redraw(ids, revealed);
    // A frame's own redraws are drawn by that frame; one from a timer or a caller outside needs a frame.
    if (!inFrame) requestFrame();
  }

  /** Redraws asked for since the last frame: `all` for a change of any kind, `ids` for nodes to re-sign. */
  let pending: { all: boolean; ids: Set<string> } | null = null;

  /** Asks for a redraw in the next frame; the requests of one frame are done together. */
  function requestRedraw(ids?: readonly string[]): void {
    if (destroyed) return;
    pending ??= { all: false, ids: new Set() };
    if (ids) for (const id of ids) pending.ids.add(id);
    else pending.all = true;
    requestFrame();
  }

  /**
   * An asset's picture arrived or changed: the built nodes that show an asset are signed again. A node without a
   * root takes the asset's state when it is built, so a large board is not walked for every picture.
   */
  function requestAssetRedraw(): void {
    const ids: string[] = [];
    for (const [id, view] of views) if (view.lastNode && nodeAssetIds(view.lastNode).length > 0) ids.push(id);
    if (ids.length > 0) requestRedraw(ids);
  }

  /** Does the redraws asked for now rather than in the next frame. */
  function flush(): void {
    const p = pending;
    pending = null;
    if (!p || destroyed) return;
    if (p.all) redraw();
    if (p.ids.size > 0) redraw([...p.ids]);
  }

  const nextFrame = deps.requestAnimationFrame ?? ((cb: () => void) => void requestAnimationFrame(cb));
  let frameAsked = false;
  /** Set while the frames have stopped, until they have been stopped long enough to rest (see `rest`). */
  let restTimer: ReturnType<typeof setTimeout> | undefined;
  let inFrame = false;
  /**
   * Set while tasks are due that build a loaded board's spatial index and, for a board loaded without a walk of its
   * nodes, make its draw order (see SceneSync.warmIndex and advanceOrder).
   */
  let tasksAsked = false;
  /** Whether the last frame's overlay fades were still running. */
  let overlaysMoving = false;

  /** Asks for one frame to be run and drawn; asking again before it runs changes nothing. */
  function requestFrame(): void {
    if (destroyed || frameAsked) return;
    frameAsked = true;
    nextFrame(runFrame);
  }

  function runFrame(): void {
    frameAsked = false;
    clearTimeout(restTimer);
    if (destroyed) return;
    const logging = frameLog.on();
    const before = logging ? { takes: farPicture.takes(), strips: farPicture.stripTakes(), patches: farPicture.patchTakes(), rect: sync.renderRect(), built: views.size, batches: batchActivity() } : null;
    if (logging) frameLog.begin(now());
    inFrame = true;
    try {
      frame();
    } finally {
      inFrame = false;
    }
    if (before) {
      frameLog.count("picture-takes", farPicture.takes() - before.takes);
      frameLog.count("strip-takes", farPicture.stripTakes() - before.strips);
      frameLog.count("patch-takes", farPicture.patchTakes() - before.patches);
      frameLog.count("render-rect-moves", sync.renderRect() === before.rect ? 0 : 1);
      frameLog.count("roots-built", views.size - before.built);
      if (farPicture.showingView()) frameLog.count("view-picture");
      if (sync.lateWaiting()) frameLog.count("late-waiting");
    }
    if (app.renderer) {
      guarded("draw", () => {
        // Stopped while a canvas is shown (BoardCanvas): its texture collection runs with the frames drawn.
        if (!Ticker.system.started) Ticker.system.update(now());
        app.render();
      });
      guarded("far picture still", farPicture.afterRender);
    }
    if (before) {
      const b = batchActivity();
      frameLog.count("batch-builds", b.builds - before.batches.builds);
      frameLog.count("batch-floats", b.floats - before.batches.floats);
      frameLog.count("batch-trims", b.trims - before.batches.trims);
    }
    if ((sync.indexWanted() || sync.orderWanted()) && !tasksAsked) {
      tasksAsked = true;
      // A slice per task rather than a part of a frame: it is no frame's work. The index first: searches need it.
      const slice = () => {
        const index = sync.indexWanted();
        if (destroyed || (!index && !sync.orderWanted())) {
          tasksAsked = false;
          return;
        }
        try {
          if (index) sync.warmIndex(LOAD_TASK_SLICE_MS);
          else sync.advanceOrder(LOAD_TASK_SLICE_MS);
        } catch (err) {
          console.warn(`[nookpane] canvas ${index ? "spatial index" : "draw order"} failed:`, err);
        }
        setTimeout(slice, 0);
      };
      setTimeout(slice, 0);
    }
    if (moving()) requestFrame();
    else {
      releasePools();
      restTimer = setTimeout(rest, PICTURE_REST_MS);
    }
  }

  /** Runs when no frame was asked for PICTURE_REST_MS after the last: what only moving needs goes. */
  function rest(): void {
    restTimer = undefined;
    if (destroyed || frameAsked) return;
    let still = false;
    guarded("far picture rest", () => void (still = farPicture.rest()));
    releasePools();
    // The picture is kept still right after a frame (see farPicture).
    if (still) requestFrame();
  }

  /**
   * Lets go of the idle text textures and canvases PixiJS keeps pooled, once the frames stop. A text that goes
   * (a board replaced, nodes simplified while zooming out) hands its texture back to the pool, which keeps it
   * for good: after a large board they would hold hundreds of megabytes that nothing uses. Textures in use are
   * not in the pool; a later text makes a new one.
   */
  function releasePools(): void {
    guarded("pools", () => {
      TexturePool.clear(true);
      CanvasPool.clear();
    });
  }

  /** Whether the picture will change again without anyone asking: motion, a reveal, a batch, a playing medium. */
  function moving(): boolean {
    return (
      pending !== null || overlaysMoving || motion.active() || scrollFades.active() || reveal.plan() !== null || lod.running() ||
      destroyQueue.length > 0 || farPicture.settling() || sync.liveInView() || sync.lateWaiting() ||
      // Lifted nodes are put back once a gesture is over and they rest.
      (lift.count() > 0 && !deps.overlayValues.moving)
    );
  }

  const beforeFrame = new Set<() => void>();

  // A fault in one part of a frame's work is logged and the next frame tries again; it must not stop the frames.
  function guarded(name: string, fn: () => void): void {
    const start = frameLog.on() ? now() : Number.NaN;
    try {
      fn();
    } catch (err) {
      console.warn(`[nookpane] canvas ${name} failed:`, err);
    }
    if (!Number.isNaN(start)) frameLog.span(name, now() - start);
  }

  /**
   * The one per-frame entry point, run just before the application draws: input coalesced for the frame, the
   * redraws asked for, then every running motion, the reveal's next step, a level-of-detail slice, and last the
   * far picture, which must see everything else the frame changed.
   */
  function frame(): void {
    if (destroyed) return;
    farPicture.frameStart();
    editsAtFrameStart = sync.layerEdits();
    liftsAtFrameStart = lift.changes();
    lift.takeAreas();
    layerAtFrameStart = { chunkChanges: stack.chunkChanges(), others: otherChildren() };
    for (const fn of [...beforeFrame]) guarded("frame hook", fn);
    guarded("redraw", flush);
    const t = now();
    guarded("motion", () => motion.tick(t));
    guarded("fades and overlays", () => {
      scrollFades.tick(t);
      overlaysMoving = overlays.tick();
    });
    guarded("kanban moves", () => motion.kanbanMoveTick(now()));
    guarded("kanban resizes", () => motion.kanbanResizeTick(now()));
    guarded("reveal", () => {
      drainDestroyQueue(reveal.plan() ? DESTROY_SLICE_MS : IDLE_DESTROY_SLICE_MS);
      reveal.frame();
    });
    guarded("late builds", () => void sync.buildLate(LATE_BUILD_MS, LATE_AHEAD_MS));
    guarded("level of detail", lod.frame);
    guarded("lifted nodes", () => {
      if (lift.tick() >= LIFT_REST_FRAMES && !deps.overlayValues.moving) lift.lowerAll();
    });
    guarded("far picture", farPicture.beforeRender);
    guarded("lifted layer", () => {
      // Without the picture the layer is drawn as it stands, lifted nodes in their places.
      if (!farPicture.showing()) lift.lowerAll();
      lift.layer.position.copyFrom(content.position);
      lift.layer.scale.copyFrom(content.scale);
    });
  }

  // Rich text is rasterised off the frame; the frame after its texture arrives must draw it.
  const htmlText = (app.renderer as { htmlText?: { getTexturePromise?: (...a: unknown[]) => Promise<unknown> } } | undefined)?.htmlText;
  const rasterise = htmlText?.getTexturePromise;
  if (htmlText && rasterise) {
    // Wraps a PixiJS 8 system method; revisit when upgrading PixiJS.
    htmlText.getTexturePromise = (...args: unknown[]) => {
      const promise = rasterise.apply(htmlText, args);
      void promise.then(requestFrame, requestFrame);
      return promise;
    };
  }

  function destroy(): void {
    destroyed = true;
    clearTimeout(restTimer);
    pending = null;
    beforeFrame.clear();
    if (htmlText && rasterise) htmlText.getTexturePromise = rasterise;
    lift.lowerAll();
    lift.layer.parent?.removeChild(lift.layer);
    farPicture.drop();
    farPicture.dispose();
    lod.destroy();
    media().dropAllVideos();
    media().dropAllPdfs();
    const leaving = [...destroyQueue, ...[...views.values()].map((v) => v.root), ...sync.batchMeshes()];
    motion.reset((root) => void leaving.push(root));
    detachFromShared(leaving);
    for (const c of leaving) safeDestroy(c);
    stack.clear();
    views.clear();
    destroyQueue.length = 0;
  }

  return {
    redraw,
    requestRedraw,
    requestAssetRedraw,
    flush,
    frame,
    /** Runs `fn` at the start of every frame, before the redraws asked for; returns its removal. */
    onFrame(fn: () => void): () => void {
      beforeFrame.add(fn);
      return () => void beforeFrame.delete(fn);
    },
    requestFrame,
    /** Whether every node in the view is shown (its root built and at rest, or sketched far out), no redraw waiting. */
    viewComplete(): boolean {
      if (pending || destroyed) return false;
      const nodes = editor.getScene().nodes;
      for (const item of spatialSearch(nodes, sync.currentRect(), editor.sceneRev)) {
        const id = item.node.id;
        const view = views.get(id);
        // Far out, a node never built is shown by the sketch or its run.
        if (!view && (sync.sketching() || sync.batched(id))) continue;
        if (!view || !view.root.visible || view.phase !== "idle" || lod.deferred.has(id) || reveal.waiting(id)) return false;
      }
      return true;
    },
    destroy,
    views,
    textScroll,
    setScrollInteraction: scrollFades.setInteraction,
    textResolution: lod.textResolution,
    /** Whether the content layer is being drawn from one picture (see farPicture). */
    farPictureShowing: () => farPicture.showing(),
    /** Whether the picture shown is kept without its multisampled buffer (see pictureStill). */
    pictureStill: () => farPicture.showingStill(),
    /** Whether the content layer is drawn from a picture of the view and its margin, and how many were taken. */
    viewPicture: () => ({
      showing: farPicture.showingView(), takes: farPicture.takes(), strips: farPicture.stripTakes(), byStrips: farPicture.showingStrips(),
      patches: farPicture.patchTakes(),
    }),
    /** What the canvas's textures and the pool's idle ones hold in GL memory (see textureCensus). */
    textures: () => textureCensus(app.renderer),
    /** Starts recording where the time of each of the next frames goes (at most `limit` kept). */
    recordFrames: (limit: number) => frameLog.start(limit),
    /** The frames recorded since `recordFrames`; recording stops. */
    recordedFrames: () => frameLog.stop(),
    /** Roots on the content layer in stacking order, lifted ones in their places. */
    stackedRoots: () => lift.roots(),
    /** Display objects lifted above the content layer (see liftedNodes). */
    lifted: () => lift.count(),
    overlays,
    scrollBarMetrics,
  };
}

export type SceneRenderer = ReturnType<typeof createSceneRenderer>;
