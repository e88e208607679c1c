// What the video and PDF caches share: listeners told of every change with the canvas told once a frame, and
// reading a referenced file from the first of its paths that gives bytes.

export type SourceReader = (path: string) => Promise<Uint8Array | null>;

/** Listeners hear every change at once; `notify` (the canvas) runs at most once per frame however many came. */
export function changeAnnouncer(notify: () => void, nextFrame: () => ((fn: () => void) => void) | null) {
  const listeners = new Set<() => void>();
  let queued = false;
  return {
    /** Listens for any change; answers the function that stops listening. */
    listen(listener: () => void): () => void {
      listeners.add(listener);
      return () => void listeners.delete(listener);
    },
    announce(): void {
      for (const l of [...listeners]) l();
      const schedule = nextFrame();
      if (queued || !schedule) return;
      queued = true;
      schedule(() => {
        queued = false;
        notify();
      });
    },
  };
}

/**
 * The paths resolved against the board's folder, read in turn until one gives bytes; `wanted` answers whether the
 * caller still waits (a dropped entry stops the reading). Null when none gives bytes or the caller gave up.
 */
export async function readFirstSource(
  reader: SourceReader,
  candidates: readonly string[],
  wanted: () => boolean,
): Promise<{ path: string; bytes: Uint8Array } | null> {
  for (const path of candidates) {
    let bytes: Uint8Array | null = null;
    try {
      bytes = await reader(path);
    } catch {
      bytes = null;
    }
    if (!wanted()) return null;
    if (bytes && bytes.length > 0) return { path, bytes };
  }
  return null;
}
