// What the video playback bar shows, apart from React and the canvas.

/** Minutes and two-digit seconds; negative or unknown times read as 0. */
export function formatVideoTime(seconds: number): string {
  const s = Number.isFinite(seconds) && seconds > 0 ? Math.floor(seconds) : 0;
  return `${Math.floor(s / 60)}:${String(s % 60).padStart(2, "0")}`;
}

/** The message key of an entry's error, by its code. */
export function videoErrorKey(code: string | undefined): string {
  if (code === "unsupported") return "vid.errorUnsupported";
  if (code === "missing") return "vid.errorMissing";
  return "vid.errorDecode";
}
