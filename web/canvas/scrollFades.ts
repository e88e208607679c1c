// Scroll bars of overflowing text: dim at rest, full while the node is selected or its text is being scrolled, with
// a short fade between the two and a linger after a scroll ends.

import type { Container } from "pixi.js";
import { easeOut } from "./easing";
import { LABEL, findLabel } from "./nodes/common";
import type { NodeView, ViewMap } from "./nodeView";

const FADE_MS = 160;
const LINGER_MS = 400;
const REST_ALPHA = 0.35;

export interface ScrollFadeDeps {
  views: ViewMap;
  now(): number;
  isSelected(id: string): boolean;
}

export function createScrollFades(deps: ScrollFadeDeps) {
  const { views, now } = deps;
  const fades = new Map<string, { from: number; to: number; start: number }>();
  const interactions = new Map<string, number>(); // id → linger deadline (Infinity while open)

  function target(id: string): number {
    const interaction = interactions.get(id);
    return deps.isSelected(id) || (interaction !== undefined && interaction > now()) ? 1 : REST_ALPHA;
  }

  function parts(root: Container): Container[] {
    return [findLabel(root, LABEL.scrollTrack), findLabel(root, LABEL.scrollThumb)].filter((c): c is Container => !!c);
  }

  /** Sets a fresh root's bars at once, or starts fading a kept root's bars to where they should be. */
  function update(id: string, view: NodeView, fresh: boolean): void {
    const bars = parts(view.root);
    const to = target(id);
    if (fresh || bars.length === 0) {
      for (const p of bars) p.alpha = to;
      fades.delete(id);
      return;
    }
    const current = bars[0].alpha;
    if (Math.abs(current - to) > 0.005) fades.set(id, { from: current, to, start: now() });
  }

  function tick(t: number): void {
    for (const [id, deadline] of interactions) {
      if (deadline !== Infinity && deadline <= t) {
        interactions.delete(id);
        const view = views.get(id);
        if (view) update(id, view, false);
      }
    }
    for (const [id, f] of fades) {
      const view = views.get(id);
      if (!view) {
        fades.delete(id);
        continue;
      }
      const e = easeOut((t - f.start) / FADE_MS);
      for (const p of parts(view.root)) p.alpha = f.from + (f.to - f.from) * e;
      if (e >= 1) fades.delete(id);
    }
  }

  /** Opens (id) or ends (null) a scroll interaction; ended ones linger before fading back. */
  function setInteraction(id: string | null): void {
    if (id) {
      interactions.set(id, Infinity);
      const view = views.get(id);
      if (view) for (const p of parts(view.root)) if (p.alpha < 0.995) fades.set(id, { from: p.alpha, to: 1, start: now() });
      return;
    }
    const until = now() + LINGER_MS;
    for (const key of interactions.keys()) interactions.set(key, until);
  }

  return {
    update,
    tick,
    setInteraction,
    forget: (id: string) => void fades.delete(id),
    /** Whether a fade runs or an ended interaction still lingers. */
    active: () => fades.size > 0 || [...interactions.values()].some((d) => d !== Infinity),
    reset(): void {
      fades.clear();
      interactions.clear();
    },
  };
}

export type ScrollFades = ReturnType<typeof createScrollFades>;
