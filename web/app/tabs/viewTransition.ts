/** The longest a caller waits for a transition beyond its update. */
export const VIEW_TRANSITION_CAP_MS = 600;
const PAINT_FALLBACK_MS = 80;

interface TransitionDocument {
  startViewTransition?: (update: () => Promise<void>) => { finished: Promise<unknown> };
}

/** Resolves after two animation frames or 80 ms, whichever comes first. */
function afterPaint(): Promise<void> {
  return new Promise((resolve) => {
    const timer = setTimeout(resolve, PAINT_FALLBACK_MS);
    const done = () => {
      clearTimeout(timer);
      resolve();
    };
    if (typeof requestAnimationFrame !== "function") return;
    requestAnimationFrame(() => requestAnimationFrame(done));
  });
}

function reducedMotion(): boolean {
  return typeof matchMedia === "function" && matchMedia("(prefers-reduced-motion: reduce)").matches;
}

/**
 * Runs `update` inside a view transition where the page offers one. The update runs exactly once, and the
 * caller waits at most about 600 ms beyond it, however the transition ends.
 */
export async function runWithViewTransition(update: () => Promise<void>): Promise<void> {
  const doc = typeof document !== "undefined" ? (document as unknown as TransitionDocument) : null;
  if (!doc || typeof doc.startViewTransition !== "function" || reducedMotion()) {
    await update();
    return;
  }
  let step: Promise<void> | null = null;
  const runStep = () => (step ??= update().then(afterPaint));
  let transition: { finished: Promise<unknown> } | null = null;
  try {
    transition = doc.startViewTransition(runStep);
  } catch {
    await runStep();
    return;
  }
  let timer: ReturnType<typeof setTimeout> | undefined;
  await Promise.race([
    transition.finished.catch(() => undefined),
    new Promise<void>((resolve) => (timer = setTimeout(resolve, VIEW_TRANSITION_CAP_MS))),
  ]);
  clearTimeout(timer);
  await runStep();
}
