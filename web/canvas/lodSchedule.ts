// When the roots are rebuilt for the zoom: level-of-detail batches (after the view settles, largest nodes first, a
// few milliseconds of rebuilding per frame) and the raster resolution of text, SVG images and code that follows
// the zoom a moment after it stops.

import type { Container } from "pixi.js";
import type { BoardEditor } from "../board/editor/BoardEditor";
import type { BoardNode } from "../board/types";
import {
  LOD_COOLDOWN_MS, type LodLevel, type LodState, createLodState, getLodPixels, planLodBatch, setNodeLevel, svgTextureLevel,
  textResolutionFor,
} from "./lod";
import { kindDisplay } from "./kindDisplay";
import { media } from "./media/hooks";
import { LABEL } from "./nodes/common";
import { type ViewMap, allTextObjects, devicePixelRatio } from "./nodeView";
import { perfMark } from "./perf";
import { viewportOf } from "./viewport";

const BATCH_DELAY_MS = 48;
const CHAINED_DELAY_MS = 32;
const SLICE_MS = 5;
const SETTLE_MS = 140;

export interface LodScheduleDeps {
  editor: BoardEditor;
  views: ViewMap;
  now(): number;
  /** Ids of the nodes whose roots are on the GPU, and a count that changes whenever that set gains ids. */
  rendered(): { ids: ReadonlySet<string>; rev: number };
  /** Rebuilds the named nodes at their new levels now. */
  redraw(ids: readonly string[]): void;
  /** Asks for a frame to be run; the batch's slices run in frames. */
  requestFrame(): void;
  onBatchSlice(): void;
}

export function createLodSchedule(deps: LodScheduleDeps) {
  const { editor, views, now } = deps;
  let state: LodState = createLodState();
  let timer: ReturnType<typeof setTimeout> | null = null;
  let queue: { id: string; level: LodLevel }[] = [];
  let running = false;
  let applying = false;
  let batchZoom = Number.NaN;
  /**
   * Roots that came into the render rectangle at a zoom that is about to simplify them. They stay hidden until
   * their level-of-detail batch rebuilds them (or the batch ends): zooming a large board out would otherwise
   * rasterise the full text of every node it uncovers, only to throw it away a few frames later.
   */
  const deferred = new Set<string>();
  let textRes = 1;
  let textResTimer: ReturnType<typeof setTimeout> | null = null;
  let svgTimer: ReturnType<typeof setTimeout> | null = null;
  let codeTimer: ReturnType<typeof setTimeout> | null = null;
  let codeZoom = Number.NaN;
  let stopped = false;

  function schedule(delay = BATCH_DELAY_MS): void {
    if (timer !== null || running) return;
    timer = setTimeout(() => {
      timer = null;
      if (stopped) return;
      batchZoom = viewportOf(editor).zoom;
      // Only nodes on the GPU are brought to the zoom's level: the others are looked at again when they come into
      // the render rectangle, so a zoom across a threshold rebuilds what can be seen, not the whole board. Read
      // lazily: a batch that would repeat a quiet one returns without reading them.
      const rendered = deps.rendered();
      function* nodes(): Generator<BoardNode> {
        for (const id of rendered.ids) {
          // A node without a root is built at its zoom's level when it is built.
          const n = views.has(id) ? editor.getNode(id) : undefined;
          if (n) yield n;
        }
      }
      queue = planLodBatch(state, nodes(), batchZoom, now(), getLodPixels(), `${editor.sceneRev}:${rendered.rev}`);
      if (queue.length === 0) return finish();
      running = true;
      deps.requestFrame();
    }, delay);
  }

  /** One frame's share of a running batch: doubling chunks until the slice's time is used. */
  function frame(): void {
    if (!running) return;
    const start = now();
    let chunk = 1;
    while (queue.length > 0) {
      const ids: string[] = [];
      for (let i = 0; i < chunk && queue.length > 0; i++) {
        const e = queue.shift()!;
        setNodeLevel(state, e.id, e.level);
        ids.push(e.id);
      }
      applying = true;
      try {
        deps.redraw(ids);
      } finally {
        applying = false;
      }
      deps.onBatchSlice();
      if (now() - start >= SLICE_MS) break;
      chunk *= 2;
    }
    if (queue.length === 0) finish(true);
  }

  function finish(changed = false): void {
    running = false;
    const rendered = deps.rendered().ids;
    for (const id of deferred) {
      const view = views.get(id);
      if (view) view.root.visible = rendered.has(id);
    }
    deferred.clear();
    if (Math.abs(viewportOf(editor).zoom - batchZoom) > 0.000001) schedule(CHAINED_DELAY_MS);
    // A node climbs one level per step and waits out its cooldown in between; without another look after
    // the cooldown it would stay simplified at a zoom that wants full detail.
    else if (changed) schedule(LOD_COOLDOWN_MS + 4);
  }

  function cancel(): void {
    if (timer !== null) clearTimeout(timer);
    timer = null;
    queue = [];
    running = false;
  }

  // ---- text resolution, SVG levels, code re-raster ----

  /** Gives the root's texts the current raster resolution; returns whether any changed. */
  function applyTextRes(root: Container): boolean {
    let changed = false;
    for (const t of allTextObjects(root)) {
      if (t.label === LABEL.frameTitle || t.resolution === textRes) continue;
      t.resolution = textRes;
      changed = true;
    }
    return changed;
  }

  function scheduleTextResolution(zoom: number): void {
    if (textResTimer !== null) clearTimeout(textResTimer);
    textResTimer = null;
    const target = textResolutionFor(zoom, devicePixelRatio());
    if (target === textRes) return;
    textResTimer = setTimeout(() => {
      textResTimer = null;
      if (stopped) return;
      perfMark("text-raster-start");
      textRes = target;
      for (const view of views.values()) if (view.visible) applyTextRes(view.root);
      perfMark("text-raster-end");
      deps.requestFrame();
    }, SETTLE_MS);
  }

  function scheduleSvgLevels(): void {
    if (svgTimer !== null) clearTimeout(svgTimer);
    svgTimer = setTimeout(() => {
      svgTimer = null;
      if (stopped) return;
      const zoom = viewportOf(editor).zoom;
      for (const view of views.values()) {
        const n = view.lastNode;
        const svg = n && view.lodLevel === 0 ? kindDisplay(n.type).vectorAsset(n) : null;
        if (n && svg) media().loadSvgTextureLevel(svg, svgTextureLevel(n.width, n.height, zoom, devicePixelRatio()));
      }
    }, SETTLE_MS);
  }

  function scheduleCodeReraster(zoom: number): void {
    if (Math.abs(zoom - codeZoom) < 0.0001) return;
    if (codeTimer !== null) clearTimeout(codeTimer);
    codeTimer = setTimeout(() => {
      codeTimer = null;
      if (stopped) return;
      codeZoom = viewportOf(editor).zoom;
      const ids = editor.getScene().nodes.filter((n) => kindDisplay(n.type).rasterAtSize).map((n) => n.id);
      if (ids.length > 0) deps.redraw(ids);
    }, SETTLE_MS);
  }

  /** A redraw that re-signed code blocks at this zoom makes a pending re-raster moot. */
  function codeDrawnAt(zoom: number): void {
    codeZoom = zoom;
    if (codeTimer !== null) clearTimeout(codeTimer);
    codeTimer = null;
  }

  function clearTimers(): void {
    for (const t of [textResTimer, svgTimer, codeTimer]) if (t !== null) clearTimeout(t);
    textResTimer = svgTimer = codeTimer = null;
    cancel();
  }

  return {
    state: () => state,
    deferred,
    schedule,
    frame,
    /** Whether a batch is waiting, running or being applied: the redraw leaves levels to it then. */
    busy: () => timer !== null || running || applying,
    /** Whether slices are still to run in coming frames. */
    running: () => running,
    textResolution: () => textRes,
    applyTextRes,
    scheduleTextResolution,
    scheduleSvgLevels,
    scheduleCodeReraster,
    codeDrawnAt,
    reset(): void {
      clearTimers();
      state = createLodState();
      deferred.clear();
      textRes = 1;
      codeZoom = viewportOf(editor).zoom;
    },
    destroy(): void {
      stopped = true;
      clearTimers();
    },
  };
}

export type LodSchedule = ReturnType<typeof createLodSchedule>;
