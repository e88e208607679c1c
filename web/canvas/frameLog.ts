// A record of where each frame's time went, kept only while a caller (the automation seam) asks for it: a long
// frame in a pan is one of many, and a median hides it, so each frame's parts are timed and what it did besides
// (pictures taken, nodes built, batches rebuilt) is noted with it.

export interface FrameRecord {
  /** Time the frame began, in the renderer's clock. */
  at: number;
  /** Milliseconds between the start of the previous frame run and this one's. */
  interval: number;
  /** Milliseconds each named part of the frame took. */
  spans: Record<string, number>;
  /** Counts of what the frame did, by name. */
  counts: Record<string, number>;
}

export interface FrameLog {
  /** Whether frames are being recorded: parts of the frame time themselves only then. */
  on(): boolean;
  start(limit: number): void;
  /** Hands out the frames recorded since `start` and stops recording. */
  stop(): FrameRecord[];
  begin(at: number): void;
  span(name: string, ms: number): void;
  count(name: string, n?: number): void;
}

export function createFrameLog(): FrameLog {
  let frames: FrameRecord[] | null = null;
  let limit = 0;
  let current: FrameRecord | null = null;
  let lastAt = Number.NaN;
  return {
    on: () => frames !== null,
    start(max) {
      frames = [];
      limit = max;
      current = null;
      lastAt = Number.NaN;
    },
    stop() {
      const out = frames ?? [];
      frames = null;
      current = null;
      return out;
    },
    begin(at) {
      if (!frames) return;
      current = { at, interval: Number.isNaN(lastAt) ? 0 : at - lastAt, spans: {}, counts: {} };
      lastAt = at;
      frames.push(current);
      if (frames.length > limit) frames.shift();
    },
    span(name, ms) {
      if (current) current.spans[name] = (current.spans[name] ?? 0) + ms;
    },
    count(name, n = 1) {
      if (current) current.counts[name] = (current.counts[name] ?? 0) + n;
    },
  };
}
