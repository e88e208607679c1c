// With BENCH_FRAME_LOG=1, the dense pans record where each frame's time went (the canvas's own spans, taken with
// performance.now() around each part of the frame, and what the frame did: pictures taken, roots built, draw
// lists rebuilt) and print the long frames and each part's share of the pan.

export const frameLogOn = process.env.BENCH_FRAME_LOG === "1";

export async function startFrameLog(browser) {
  if (frameLogOn) await browser.execute(() => window.__nookpaneTest.canvas.recordFrames(5000));
}

const round = (x) => Math.round(x * 10) / 10;

function describe(f) {
  const spans = Object.entries(f.spans).filter(([, ms]) => ms >= 1).map(([k, ms]) => `${k} ${round(ms)}`);
  const counts = Object.entries(f.counts).filter(([k, n]) => n !== 0 && k !== "batch-floats").map(([k, n]) => `${k} ${n}`);
  const inside = Object.values(f.spans).reduce((a, b) => a + b, 0);
  return `${round(f.interval)} ms (frame work ${round(inside)}): ${spans.join(", ")}${counts.length ? ` | ${counts.join(", ")}` : ""}`;
}

export async function printFrameLog(browser, label) {
  if (!frameLogOn) return;
  printFrames(await browser.execute(() => window.__nookpaneTest.canvas.recordedFrames()), label);
}

// Prints frames recorded by the canvas (recordedFrames), the first, begun before the measurement, left out.
export function printFrames(log, label) {
  const frames = log.slice(1);
  if (frames.length === 0) return console.log(`${label}: no frames recorded`);
  const intervals = frames.map((f) => f.interval).sort((a, b) => a - b);
  const median = intervals[Math.floor(intervals.length / 2)];
  const totals = {};
  const counts = {};
  for (const f of frames) {
    for (const [k, ms] of Object.entries(f.spans)) totals[k] = (totals[k] ?? 0) + ms;
    for (const [k, n] of Object.entries(f.counts)) counts[k] = (counts[k] ?? 0) + n;
  }
  const perFrame = Object.entries(totals).map(([k, ms]) => `${k} ${round(ms / frames.length)}`).join(", ");
  const perCount = Object.entries(counts).map(([k, n]) => `${k} ${n}`).join(", ");
  console.log(`${label}: ${frames.length} frames, median ${round(median)} ms; mean per frame: ${perFrame}; in all: ${perCount}`);
  const long = frames.filter((f) => f.interval > 1.6 * median);
  console.log(`${label}: ${long.length} frames over 1.6 × the median`);
  for (const f of long) console.log(`  +${round(f.at - frames[0].at)} ${describe(f)}`);
}
