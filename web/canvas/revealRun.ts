// The progressive reveal of a freshly opened board as it runs: the plan (see reveal.ts) and the frames that build
// its next nodes.

import type { BoardEditor } from "../board/editor/BoardEditor";
import type { BoardNode } from "../board/types";
import { media } from "./media/hooks";
import { nodeAssetIds } from "../board/kinds/registry";
import { type RevealPlan, makeRevealPlan, revealBehind, revealBudget, revealDone, revealQuota, takeRevealStep } from "./reveal";
import { viewportOf } from "./viewport";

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

  /**
   * Plans the reveal of a loaded board: `order` holds the nodes near the view in draw order (the others are
   * built when they come near it), `isVisible` tells those in the view.
   */
  function start(order: BoardNode[], isVisible: (node: BoardNode) => boolean): void {
    const { width, height } = deps.size();
    const animate = !(deps.reducedMotion?.() ?? (typeof matchMedia === "function" && matchMedia("(prefers-reduced-motion: reduce)").matches));
    plan = makeRevealPlan(order, viewportOf(editor), width, height, isVisible, animate, now());
    lastFrame = null;
    if (plan) {
      const firstVisible = plan.ids.slice(0, plan.visibleCount);
      const byId = new Map(order.map((n) => [n.id, n]));
      const assets = firstVisible.slice(0, 40).flatMap((id) => (byId.get(id) ? nodeAssetIds(byId.get(id)!) : []));
      if (assets.length > 0) media().prefetchAssetBytes(assets);
    }
  }

  /** When the last reveal frame began, how many nodes it built and how long that took. */
  let lastFrame: { at: number; built: number; buildMs: number } | null = null;

  function frame(): void {
    if (!plan) return;
    const at = now();
    // Sized here rather than after the build: the rest of the last frame (its drawing) is known only now.
    if (lastFrame && lastFrame.built > 0)
      plan.quota = revealQuota(lastFrame.built, lastFrame.buildMs, revealBudget(at - lastFrame.at - lastFrame.buildMs, revealBehind(plan, at)));
    lastFrame = { at, built: 0, buildMs: 0 };
    const taken = takeRevealStep(plan, at);
    if (taken.length > 0) {
      const start = now();
      deps.build(taken);
      if (!plan) return;
      plan.frames++;
      lastFrame.built = taken.length;
      lastFrame.buildMs = now() - start;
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
