// Progressive reveal of a freshly opened board: nearest the view centre first, containers before their
// children, as many nodes a frame as a few milliseconds of building hold. Pure: no PixiJS here.

import { containerOf } from "../board/containment";
import type { BoardNode, Viewport } from "../board/types";

export interface RevealPlan {
  ids: string[];
  startAt: Map<string, number>;
  built: Set<string>;
  next: number;
  quota: number;
  visibleCount: number;
  firstId: string | null;
  animate: boolean;
  frames: number;
  firstBuilt: number;
}

export const REVEAL_BASE_DELAY_MS = 48;
export const REVEAL_START_QUOTA = 8;

/** Key of a node: squared distance of its centre from the view centre. */
function revealKey(node: BoardNode, cx: number, cy: number): number {
  const x = node.x + Math.max(1, node.width) / 2 - cx;
  const y = node.y + Math.max(1, node.height) / 2 - cy;
  return x * x + y * y;
}

/** Visible nodes by distance from the view centre, then invisible ones; ties by draw order. */
export function revealOrder(
  order: readonly BoardNode[],
  viewport: Viewport,
  viewW: number,
  viewH: number,
  isVisible: (node: BoardNode) => boolean,
): { visible: BoardNode[]; invisible: BoardNode[] } {
  const z = Math.max(0.01, viewport.zoom);
  const cx = (viewW / 2 - viewport.x) / z;
  const cy = (viewH / 2 - viewport.y) / z;
  const keyed = order.map((node, i) => ({ node, i, key: revealKey(node, cx, cy), vis: isVisible(node) }));
  const byKey = (a: (typeof keyed)[number], b: (typeof keyed)[number]) => a.key - b.key || a.i - b.i;
  return {
    visible: keyed.filter((k) => k.vis).sort(byKey).map((k) => k.node),
    invisible: keyed.filter((k) => !k.vis).sort(byKey).map((k) => k.node),
  };
}

export function makeRevealPlan(
  order: readonly BoardNode[],
  viewport: Viewport,
  viewW: number,
  viewH: number,
  isVisible: (node: BoardNode) => boolean,
  animate: boolean,
  now: number,
): RevealPlan | null {
  if (order.length === 0) return null;
  const { visible, invisible } = revealOrder(order, viewport, viewW, viewH, isVisible);
  const base = now + REVEAL_BASE_DELAY_MS;
  const startAt = new Map<string, number>();
  let ids: string[];
  if (!animate) {
    ids = [...visible, ...invisible].map((n) => n.id);
    for (const id of ids) startAt.set(id, base);
  } else {
    const V = visible.length;
    const s = V === 0 ? 0 : Math.min(14, Math.max(0.1, 420 / V));
    visible.forEach((n, k) => startAt.set(n.id, base + k * s));
    // A child is never revealed before its container; draw order puts containers first, so chains settle.
    for (const n of order) {
      const mine = startAt.get(n.id);
      const c = containerOf(n);
      if (mine === undefined || !c) continue;
      const theirs = startAt.get(c);
      if (theirs !== undefined && theirs > mine) startAt.set(n.id, theirs);
    }
    let B = base;
    for (const n of visible) B = Math.max(B, startAt.get(n.id)!);
    const I = invisible.length;
    const t = I === 0 ? 0 : Math.min(2, Math.max(0.2, 240 / I));
    invisible.forEach((n, k) => startAt.set(n.id, B + 80 + k * t));
    const drawIndex = new Map(order.map((n, i) => [n.id, i]));
    ids = order.map((n) => n.id).sort((a, b) => startAt.get(a)! - startAt.get(b)! || drawIndex.get(a)! - drawIndex.get(b)!);
  }
  return {
    ids,
    startAt,
    built: new Set(),
    next: 0,
    quota: REVEAL_START_QUOTA,
    visibleCount: visible.length,
    firstId: ids[0] ?? null,
    animate,
    frames: 0,
    firstBuilt: 0,
  };
}

/** Milliseconds of building a reveal step may take per frame. */
export const REVEAL_BUILD_BUDGET_MS = 8;
/** Share of the rest of a slow frame that building may add to it. */
export const REVEAL_SLOW_FRAME_SHARE = 0.1;
/** The same share while nodes whose start has come are still waiting to be built. */
export const REVEAL_BEHIND_SHARE = 0.5;

/**
 * The build budget of the next step, given what the last frame spent on everything but the reveal: a few
 * milliseconds, and on a machine where the rest of every frame is slow (software GL, a loaded machine) a tenth of
 * that rest, so the view fills in a couple of frames instead of a few nodes per slow frame. `behind`: nodes whose
 * start has come wait to be built; then building may take half the rest, since on a dense view a tenth builds
 * fewer nodes a frame than the stagger starts and the view would fill in long after its last node's start.
 */
export function revealBudget(restMs: number, behind = false): number {
  const share = behind ? REVEAL_BEHIND_SHARE : REVEAL_SLOW_FRAME_SHARE;
  return Math.max(REVEAL_BUILD_BUDGET_MS, Number.isFinite(restMs) ? share * restMs : 0);
}

/** Whether the next node of the plan should have started by `now`: the reveal is late. */
export function revealBehind(plan: RevealPlan, now: number): boolean {
  if (plan.next >= plan.ids.length) return false;
  return (plan.startAt.get(plan.ids[plan.next]) ?? now) <= now;
}
export const REVEAL_MIN_QUOTA = 4;
export const REVEAL_MAX_QUOTA = 96;

/**
 * Nodes for the next reveal step, from what building the last one cost: as many as the build budget holds at
 * that cost a node, within 4..96. The frame interval does not shrink it: without a GPU every frame is slow,
 * however little the reveal builds in it.
 */
export function revealQuota(built: number, buildMs: number, budgetMs = REVEAL_BUILD_BUDGET_MS): number {
  if (built <= 0) return REVEAL_START_QUOTA;
  const perNode = Math.max(buildMs, 0) / built;
  const fits = perNode > 0 ? Math.floor(budgetMs / perNode + 1e-9) : REVEAL_MAX_QUOTA;
  return Math.min(REVEAL_MAX_QUOTA, Math.max(REVEAL_MIN_QUOTA, fits));
}

/**
 * Marks up to `quota` further ids as built, stopping at the first whose start lies more than 120 ms ahead.
 * Returns the ids marked in this step.
 */
export function takeRevealStep(plan: RevealPlan, now: number): string[] {
  const taken: string[] = [];
  while (taken.length < plan.quota && plan.next < plan.ids.length) {
    const id = plan.ids[plan.next];
    if ((plan.startAt.get(id) ?? now) > now + 120) break;
    plan.built.add(id);
    taken.push(id);
    plan.next++;
  }
  if (taken.length > 0 && plan.firstBuilt === 0) plan.firstBuilt = taken.length;
  return taken;
}

export function revealDone(plan: RevealPlan): boolean {
  return plan.next >= plan.ids.length;
}
