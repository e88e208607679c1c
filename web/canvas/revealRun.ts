// The progressive reveal of a freshly opened board as it runs: the plan (see reveal.ts) and the frames that build
// its next nodes.

import type { BoardEditor } from "../board/editor/BoardEditor";
import type { BoardNode } from "../board/types";
import { media } from "./media/hooks";
import { viewportOf } from "./nodeView";
import { type RevealPlan, adaptQuota, makeRevealPlan, revealDone, takeRevealStep } from "./reveal";
import { nodeAssetIds } from "../board/kinds/registry";

export interface RevealRunDeps {
  editor: BoardEditor;
  size(): { width: number; height: number };
  now(): number;
  reducedMotion?: () => boolean;
  /** Builds the nodes the step marked as built. */
  build(ids: readonly string[]): void;
  /** Called once the last node is built. */
  done(): void;
}

export interface RevealStats {
  revealActive: boolean;
  revealBuilt: number;
  revealTotal: number;
  revealVisible: number;
  revealFirstId: string | null;
  revealFrames: number;
  revealFirstBuilt: number;
}

export function emptyRevealStats(): RevealStats {
  return { revealActive: false, revealBuilt: 0, revealTotal: 0, revealVisible: 0, revealFirstId: null, revealFrames: 0, revealFirstBuilt: 0 };
}

export function createRevealRun(deps: RevealRunDeps) {
  const { editor, now } = deps;
  let plan: RevealPlan | null = null;
  let lastTick = 0;

  /** Plans the reveal of a loaded board; `isVisible` tells the nodes in the view at the load. */
  function start(order: BoardNode[], isVisible: (node: BoardNode) => boolean): void {
    const { width, height } = deps.size();
    const animate = !(deps.reducedMotion?.() ?? (typeof matchMedia === "function" && matchMedia("(prefers-reduced-motion: reduce)").matches));
    plan = makeRevealPlan(order, viewportOf(editor), width, height, isVisible, animate, now());
    lastTick = 0;
    if (plan) {
      const firstVisible = plan.ids.slice(0, plan.visibleCount);
      const byId = new Map(order.map((n) => [n.id, n]));
      const assets = firstVisible.slice(0, 40).flatMap((id) => (byId.get(id) ? nodeAssetIds(byId.get(id)!) : []));
      if (assets.length > 0) media().prefetchAssetBytes(assets);
    }
  }

  function frame(): void {
    if (!plan) return;
    const t = now();
    const frameMs = lastTick === 0 ? 16.7 : t - lastTick;
    lastTick = t;
    const taken = takeRevealStep(plan, t);
    if (taken.length > 0) {
      deps.build(taken);
      if (!plan) return;
      plan.frames++;
      plan.quota = adaptQuota(plan.quota, frameMs);
    }
    if (revealDone(plan)) {
      plan = null;
      deps.done();
    }
  }

  return {
    start,
    frame,
    plan: () => plan,
    /** Whether the node is in the plan and not built yet: it has no view until its step. */
    waiting: (id: string) => !!plan && plan.startAt.has(id) && !plan.built.has(id),
    stop(): void {
      plan = null;
    },
    /** The plan's figures; null once it ended (the last figures stand). */
    stats(): RevealStats | null {
      if (!plan) return null;
      return {
        revealActive: true, revealBuilt: plan.built.size, revealTotal: plan.ids.length, revealVisible: plan.visibleCount,
        revealFirstId: plan.firstId, revealFrames: plan.frames, revealFirstBuilt: plan.firstBuilt,
      };
    },
  };
}

export type RevealRun = ReturnType<typeof createRevealRun>;
