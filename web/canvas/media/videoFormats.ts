// Which video files a board takes, and the checks an import passes before anything is probed or stored: the
// container by its first bytes, the size of one embedded file and the embedded video of the whole board.

export const VIDEO_EXT_MIME: Readonly<Record<string, string>> = {
  ".mp4": "video/mp4",
  ".m4v": "video/mp4",
  ".mov": "video/quicktime",
  ".webm": "video/webm",
};

export const MAX_VIDEO_EMBED_BYTES = 64 * 1024 * 1024;
export const MAX_VIDEO_BOARD_BYTES = 256 * 1024 * 1024;

export type VideoEmbedCode = "video-unsupported-container" | "video-too-large" | "video-board-budget";

/** A refused import; its message is its code, which the import choice turns into a text. */
export class VideoEmbedError extends Error {
  readonly code: VideoEmbedCode;
  constructor(code: VideoEmbedCode) {
    super(code);
    this.name = "VideoEmbedError";
    this.code = code;
  }
}

const dotted = (ext: string) => (ext.startsWith(".") ? ext : "." + ext).toLowerCase();

export function isVideoExt(ext: string): boolean {
  return Object.hasOwn(VIDEO_EXT_MIME, dotted(ext));
}

export function isVideoPath(path: string): boolean {
  const m = /\.([A-Za-z0-9]+)$/.exec(path);
  return m !== null && isVideoExt(m[1]);
}

export function mimeFromVideoExt(ext: string): string {
  return VIDEO_EXT_MIME[dotted(ext)] ?? "video/mp4";
}

export function videoFileAcceptAttr(): string {
  return [...Object.values(VIDEO_EXT_MIME), Object.keys(VIDEO_EXT_MIME).join(",")].join(",");
}

export type VideoContainer = "mp4" | "mov" | "webm" | "avi" | "none";

const ascii = (b: Uint8Array, at: number, text: string) => [...text].every((c, i) => b[at + i] === c.charCodeAt(0));

export function sniffVideoContainer(bytes: Uint8Array): VideoContainer {
  if (bytes.length < 12) return "none";
  if (ascii(bytes, 4, "ftyp")) return ascii(bytes, 8, "qt") ? "mov" : "mp4";
  if (bytes[0] === 0x1a && bytes[1] === 0x45 && bytes[2] === 0xdf && bytes[3] === 0xa3) return "webm";
  if (ascii(bytes, 0, "RIFF") && ascii(bytes, 8, "AVI")) return "avi";
  return "none";
}

/** The stored extension and MIME type of an imported file: its own when it names a video, else ".mp4". */
export function videoExtOf(fileName: string): { ext: string; mimeType: string } {
  const m = /\.([A-Za-z0-9]+)$/.exec(fileName);
  const ext = m && isVideoExt(m[1]) ? dotted(m[1]) : ".mp4";
  return { ext, mimeType: mimeFromVideoExt(ext) };
}

/**
 * The checks before probing. `boardBytes` is the embedded video already on the board; references skip the
 * limits (only their poster is stored). An AVI passes here and fails when the web view cannot play it.
 */
export function checkVideoImport(
  bytes: Uint8Array,
  fileName: string,
  embed: boolean,
  boardBytes: number,
): { ext: string; mimeType: string } {
  if (sniffVideoContainer(bytes) === "none") throw new VideoEmbedError("video-unsupported-container");
  if (embed && bytes.length > MAX_VIDEO_EMBED_BYTES) throw new VideoEmbedError("video-too-large");
  const kind = videoExtOf(fileName);
  if (embed && boardBytes + bytes.length > MAX_VIDEO_BOARD_BYTES) throw new VideoEmbedError("video-board-budget");
  return kind;
}
