// Motion of node roots: enter and exit fades, the hand-over of rich-text roots while their successor rasterises,
// and kanban cards gliding to a new place or size. Owns the roots that are on their way in or out.

import type { Container } from "pixi.js";
import { kanbanPart } from "../board/kinds/registry";
import type { BoardNode } from "../board/types";
import { easeIn, easeOut } from "./easing";
import { kindDisplay } from "./kindDisplay";
import type { LodLevel } from "./lod";
import { layoutNodeRoot, placeRootAtRest } from "./nodeRoot";
import { LABEL, findAllLabel } from "./nodes/common";
import { type NodeView, type ViewMap, hasHtmlText, safeDestroy } from "./nodeView";

const MOTION_MS = 100;
const RETIRE_MS = 1500;
export const RELAYOUT_MS = 2500;
/**
 * Milliseconds a frame may spend laying out roots whose rich text has arrived (one at least). The texts of the
 * nodes a pan builds arrive together, and laying them all out in one frame made it the longest of the pan.
 */
const RELAYOUT_SLICE_MS = 4;
const KANBAN_MOVE_MS = 180;
const KANBAN_RESIZE_MS = 160;

type Rect = { x: number; y: number; w: number; h: number };
type Size = { w: number; h: number };

export interface ContainerChange {
  node: BoardNode;
  from: Size;
  to: Size;
}

/**
 * When each board or list that changed size starts easing, so that room is made before it is filled and taken
 * away after it is emptied: growing boards at once and their lists when the board has grown; shrinking lists
 * after the cards have gone or narrowed, and their boards when the lists have shrunk.
 */
export function kanbanContainerDelays(changes: readonly ContainerChange[], o: { nodeGone: boolean; cardNarrower: boolean }): Map<string, number> {
  const grows = (c: ContainerChange) => c.to.w * c.to.h >= c.from.w * c.from.h;
  const boardOf = (c: ContainerChange) => (typeof c.node.props?.parentId === "string" ? c.node.props.parentId : null);
  // A list sits in a board; a board sits in nothing.
  const isList = (c: ContainerChange) => kanbanPart(c.node.type)?.listedIn != null;
  const growing = new Set(changes.filter((c) => !isList(c) && grows(c)).map((c) => c.node.id));
  const shrinkingListsOf = new Set(changes.filter((c) => isList(c) && !grows(c)).map(boardOf));
  const base = Math.max(o.nodeGone ? 120 : 0, o.cardNarrower ? KANBAN_RESIZE_MS : 0);
  const out = new Map<string, number>();
  for (const c of changes) {
    const list = isList(c);
    if (grows(c)) out.set(c.node.id, list && growing.has(boardOf(c) ?? "") ? KANBAN_RESIZE_MS : 0);
    else out.set(c.node.id, base + (!list && shrinkingListsOf.has(c.node.id) ? KANBAN_RESIZE_MS : 0));
  }
  return out;
}

export interface CardResize {
  from: Rect;
  to: Rect;
  builtW: number;
  builtH: number;
  start: number;
}

export interface MotionDeps {
  views: ViewMap;
  now(): number;
  /** Whether every rich text under the root has its texture. */
  htmlReady(root: Container): boolean;
  disposeView(view: NodeView): void;
  /** Scroll offset of a node's text. */
  scrollY(id: string): number;
  forgetScroll(id: string): void;
  zoom(): number;
  /** Re-signs the given nodes now (a card whose resize ended gets its real size). */
  redraw(ids: readonly string[]): void;
  /** Eases a board or list that changed size from its old size to its new one after a delay (unless it is easing already). */
  animateContainer?(id: string, from: Size, to: Size, delayMs: number): void;
  /** Changes when the editor cancels its size animations (undo, redo): sizes seen before then do not animate. */
  kanbanGeneration?(): number;
}

export function createMotion(deps: MotionDeps) {
  const { views, now } = deps;
  const exiting = new Map<string, NodeView>();
  /** Views in their enter motion, so a frame need not walk every view. */
  const entering = new Set<NodeView>();
  /** Old roots of nodes being edited, kept until the edit ends so the editor's text has something under it. */
  const held = new Map<string, Container>();
  const retiring = new Map<string, { root: Container; deadline: number }>();
  const pendingRelayout = new Map<string, { deadline: number; res: number }>();
  const kanbanPositions = new Map<string, { x: number; y: number }>();
  const kanbanSizes = new Map<string, { w: number; h: number; changedAt: number }>();
  const cardMoves = new Map<string, { dx: number; dy: number; start: number }>();
  const cardSizes = new Map<string, Rect>();
  const cardResizes = new Map<string, CardResize>();
  const pendingEnters = new Map<string, number>(); // id → time the enter starts
  let kanbanGeneration = 0;

  function setCentre(view: NodeView, node: BoardNode): void {
    if (kindDisplay(node.type).drawnFromOrigin) {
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
      kindDisplay(node.type).rootOpacity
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

  /** Lets a view whose node is gone fade out; it stays on the stack until then. */
  function startExit(id: string, view: NodeView): void {
    view.phase = "out";
    view.motionStartedAt = now();
    if (view.lastNode) view.lastNode = structuredClone(view.lastNode);
    if (view.lastNode) setCentre(view, view.lastNode);
    if (view.root.alpha >= 0.999) view.root.alpha = 1;
    if (Math.abs(view.root.scale.x - 1) < 0.001) view.root.scale.set(1);
    exiting.set(id, view);
  }

  /** Ends the exit of a node that came back (an undone deletion): the new view takes over at once. */
  function cancelExit(id: string): void {
    const gone = exiting.get(id);
    if (!gone) return;
    exiting.delete(id);
    deps.disposeView(gone);
  }

  function retire(id: string, root: Container): void {
    const prev = retiring.get(id);
    if (prev) safeDestroy(prev.root);
    root.label = `${id}\u0000retiring`;
    retiring.set(id, { root, deadline: now() + RETIRE_MS });
  }

  /** Takes an old root off a view that is rebuilt: hidden under the editor, kept until the new one has its text, or gone. */
  function handOver(id: string, node: BoardNode, old: NodeView, newLevel: LodLevel, cause: "content" | "layout", editing: boolean): void {
    if (cause === "content" && editing && !kindDisplay(node.type).keepsRootWhileEdited && !held.has(id)) {
      if (hasHtmlText(old.root) && deps.htmlReady(old.root)) {
        old.root.visible = false;
        held.set(id, old.root);
        return;
      }
      deps.disposeView(old);
      return;
    }
    const html = hasHtmlText(old.root);
    const shouldRetire = cause === "content" ? (old.lodLevel >= 1 && newLevel === 0) || html : html;
    if (!shouldRetire) return deps.disposeView(old);
    if (kindDisplay(node.type).retiresWithoutFill) for (const bg of findAllLabel(old.root, LABEL.bg)) safeDestroy(bg);
    retire(id, old.root);
  }

  /** A held root of a node no longer edited is laid out at the node's place and retires over its successor. */
  function releaseHeld(id: string, node: BoardNode, resolution: number, zoom: number): void {
    const heldRoot = held.get(id);
    if (!heldRoot) return;
    held.delete(id);
    layoutNodeRoot(heldRoot, node, { resolution, scrollY: deps.scrollY(id), zoom });
    placeRootAtRest(heldRoot, node);
    heldRoot.alpha = 1;
    heldRoot.visible = true;
    retire(id, heldRoot);
  }

  /** A node whose view left: its held root goes too. */
  function forget(id: string): void {
    pendingRelayout.delete(id);
    const h = held.get(id);
    if (h) {
      held.delete(id);
      safeDestroy(h);
    }
  }

  function tick(t: number): void {
    for (const [id, r] of retiring) {
      const current = views.get(id);
      if (t >= r.deadline || !current || deps.htmlReady(current.root)) {
        safeDestroy(r.root);
        retiring.delete(id);
      }
    }
    const relayoutFrom = pendingRelayout.size > 0 ? now() : 0;
    let laidOut = 0;
    for (const [id, p] of pendingRelayout) {
      const view = views.get(id);
      if (!view || !view.lastNode) {
        pendingRelayout.delete(id);
        continue;
      }
      // Hidden text is never rasterised, so only shown roots can become ready. A ready root put off by the
      // frame's slice is laid out in a later frame, past its deadline or not.
      if (view.visible && deps.htmlReady(view.root)) {
        if (laidOut > 0 && now() - relayoutFrom >= RELAYOUT_SLICE_MS) continue;
        layoutNodeRoot(view.root, view.lastNode, { resolution: p.res, scrollY: deps.scrollY(id), zoom: deps.zoom() });
        pendingRelayout.delete(id);
        laidOut++;
      } else if (t >= p.deadline) pendingRelayout.delete(id);
    }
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
        deps.disposeView(view);
        exiting.delete(id);
        if (!views.has(id)) deps.forgetScroll(id);
        continue;
      }
      const e = easeIn(p);
      view.root.alpha = 1 - e;
      view.root.scale.set(1 - 0.08 * e);
    }
  }

  // ---- kanban ----

  function kanbanMoveTick(t: number): void {
    for (const [id, m] of cardMoves) {
      const view = views.get(id);
      const node = view?.lastNode;
      if (!view || !node) {
        cardMoves.delete(id);
        continue;
      }
      const e = easeOut((t - m.start) / KANBAN_MOVE_MS);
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

  function resizeRect(r: CardResize, t: number): Rect {
    const e = easeOut((t - r.start) / KANBAN_RESIZE_MS);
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

  function kanbanResizeTick(t: number): void {
    if (cardResizes.size === 0) return;
    const done: string[] = [];
    for (const [id, r] of cardResizes) {
      const view = views.get(id);
      if (!view) {
        cardResizes.delete(id);
        continue;
      }
      applyCardResize(view.root, r, t);
      if (t - r.start >= KANBAN_RESIZE_MS) {
        cardResizes.delete(id);
        done.push(id);
      }
    }
    if (done.length > 0) deps.redraw(done);
  }

  /** Applies a running card resize to the view; false when the card is not resizing. */
  function holdResizing(id: string, view: NodeView): boolean {
    const resizing = cardResizes.get(id);
    if (!resizing) return false;
    applyCardResize(view.root, resizing, now());
    return true;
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

  /** A new card or list of a kanban board fades in once its container has grown to make room. */
  function enterAfterContainer(id: string, view: NodeView, node: BoardNode, byId: () => Map<string, BoardNode>): void {
    placeRoot(view, node);
    view.root.alpha = 0;
    pendingEnters.set(id, now() + kanbanEnterDelay(node, byId()));
  }

  /** Notes the kanban sizes and card places of the scene, starting the glides of cards that moved or resized. */
  function recordKanban(order: readonly BoardNode[], moving: boolean): void {
    const t = now();
    const seen = new Set<string>();
    const generation = deps.kanbanGeneration?.() ?? 0;
    if (generation !== kanbanGeneration) {
      kanbanGeneration = generation;
      kanbanSizes.clear();
    }
    const changes: ContainerChange[] = [];
    let cardNarrower = false;
    for (const n of order) {
      const part = kanbanPart(n.type);
      if (!part) continue;
      // Boards and lists change size as they fill; cards, which hold nothing, glide to their new places.
      if (part.members) {
        seen.add(n.id);
        const prev = kanbanSizes.get(n.id);
        if (!prev || Math.abs(prev.w - n.width) > 0.5 || Math.abs(prev.h - n.height) > 0.5) {
          kanbanSizes.set(n.id, { w: n.width, h: n.height, changedAt: prev ? t : t - 10000 });
          if (prev && !moving) changes.push({ node: n, from: { w: prev.w, h: prev.h }, to: { w: n.width, h: n.height } });
        }
        continue;
      }
      seen.add(n.id);
      const prevSize = cardSizes.get(n.id);
      if (prevSize && prevSize.w - n.width > 0.5) cardNarrower = true;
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
    const nodeGone = [...kanbanSizes.keys(), ...cardSizes.keys()].some((id) => !seen.has(id));
    if (changes.length && deps.animateContainer) {
      const delays = kanbanContainerDelays(changes, { nodeGone, cardNarrower });
      for (const c of changes) deps.animateContainer(c.node.id, c.from, c.to, delays.get(c.node.id) ?? 0);
    }
    for (const id of kanbanSizes.keys()) if (!seen.has(id)) kanbanSizes.delete(id);
    for (const id of kanbanPositions.keys()) if (!seen.has(id)) kanbanPositions.delete(id);
    for (const id of cardSizes.keys()) if (!seen.has(id)) {
      cardSizes.delete(id);
      cardResizes.delete(id);
    }
  }

  /** Hands every root this module owns to `detach` and forgets all motion. */
  function reset(detach: (root: Container) => void): void {
    for (const v of exiting.values()) detach(v.root);
    for (const r of held.values()) detach(r);
    for (const r of retiring.values()) detach(r.root);
    exiting.clear();
    entering.clear();
    held.clear();
    retiring.clear();
    pendingRelayout.clear();
    kanbanPositions.clear();
    kanbanSizes.clear();
    cardSizes.clear();
    cardResizes.clear();
    cardMoves.clear();
    pendingEnters.clear();
  }

  return {
    exiting,
    held,
    retiring,
    pendingRelayout,
    placeRoot,
    startEnter,
    startExit,
    cancelExit,
    retire,
    handOver,
    releaseHeld,
    forget,
    tick,
    kanbanMoveTick,
    kanbanResizeTick,
    holdResizing,
    enterAfterContainer,
    recordKanban,
    /** Whether anything is still fading, gliding or waiting for its text. */
    active: () =>
      entering.size + exiting.size + retiring.size + pendingRelayout.size + cardMoves.size + cardResizes.size + pendingEnters.size > 0,
    /** Whether the card glides to a new place (its root is placed by the glide, not the redraw). */
    gliding: (id: string) => cardMoves.has(id),
    reset,
  };
}

export type Motion = ReturnType<typeof createMotion>;
