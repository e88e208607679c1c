// Board file names and the paths derived from them. Pure string functions: Windows-made paths ("\") are
// understood wherever a component is split off.

export const BOARD_EXT = "nook";
export const LEGACY_BOARD_EXT = "vemlo";
export const DEFAULT_BOARD_FILE_NAME = "board.nook";

const endsWithCI = (path: string, suffix: string) => path.toLowerCase().endsWith(suffix.toLowerCase());

export function isBoardFilePath(path: string): boolean {
  return endsWithCI(path, "." + BOARD_EXT);
}

export function isLegacyBoardPath(path: string): boolean {
  return endsWithCI(path, "." + LEGACY_BOARD_EXT);
}

export function toBoardExtension(path: string): string {
  return isLegacyBoardPath(path) ? path.slice(0, -(LEGACY_BOARD_EXT.length + 1)) + "." + BOARD_EXT : path;
}

export function ensureBoardExtension(path: string): string {
  return isBoardFilePath(path) ? path : path + "." + BOARD_EXT;
}

function stripBoardSuffix(name: string): string {
  if (endsWithCI(name, ".nookpane")) return name.slice(0, -".nookpane".length);
  if (endsWithCI(name, ".nook")) return name.slice(0, -".nook".length);
  return name;
}

export function lastPathComponent(path: string): string {
  const parts = path.split(/[\\/]/);
  return parts[parts.length - 1] ?? "";
}

/** The board's title as its file name gives it; undefined for an unsaved board or a browser file. */
export function titleFromPath(path: string): string | undefined {
  if (!path || path.startsWith("blob:")) return undefined;
  const component = lastPathComponent(path).trim();
  const title = stripBoardSuffix(component).trim();
  return title || component || undefined;
}

/**
 * A title made fit for a file name in the board's own folder: no separators, reserved or control characters, and
 * no leading dots (a hidden file, or "..") or trailing dots and blanks.
 */
export function sanitizeBoardTitle(title: string): string {
  let t = stripBoardSuffix(title).trim();
  // eslint-disable-next-line no-control-regex
  t = t.replace(/[<>:"/\\|?*\u0000-\u001f\u007f]/g, "");
  t = t.replace(/\s+/g, " ");
  t = t.replace(/^[. ]+/, "").replace(/[. ]+$/, "").trim();
  return t || "Untitled";
}

function trimTrailingSeparators(path: string): string {
  const trimmed = path.replace(/[\\/]+$/, "");
  return trimmed || path;
}

export function lockFilePath(path: string): string {
  if (isBoardFilePath(path)) return path + ".lock";
  return trimTrailingSeparators(path) + ".nook.lock";
}

export function conflictCopyPath(path: string, now: Date = new Date()): string {
  const time = now.toISOString().replace(/[:.]/g, "-");
  if (isBoardFilePath(path)) return path.slice(0, -(BOARD_EXT.length + 1)) + ".conflict-" + time + "." + BOARD_EXT;
  return trimTrailingSeparators(path) + ".conflict-" + time;
}

/** The folder that holds a path ("/" separators), or "" when it has none. */
export function parentFolder(path: string): string {
  const p = trimTrailingSeparators(path.replace(/\\/g, "/"));
  const cut = p.lastIndexOf("/");
  if (cut < 0) return "";
  return cut === 0 ? "/" : p.slice(0, cut);
}

export function joinPath(folder: string, name: string): string {
  if (!folder) return name;
  return folder.endsWith("/") ? folder + name : folder + "/" + name;
}

/**
 * The form in which two paths are compared: "\" read as "/" and trailing separators dropped. Case is kept, as
 * Linux file systems tell "Plan.nook" and "plan.nook" apart.
 */
export function normalizeBoardPath(path: string): string {
  return path.replace(/\\/g, "/").replace(/\/+$/, "");
}

/** True when two paths name the same board by their normalised form. */
export function samePath(a: string, b: string): boolean {
  return normalizeBoardPath(a) === normalizeBoardPath(b);
}

/** The recovery slot of a board: by its normalised path (letter case kept), or by the page's instance when untitled. */
export function recoverySlotKey(path: string, instanceId: string): string {
  const p = path.trim();
  return p ? "path:" + normalizeBoardPath(p) : "untitled:" + instanceId;
}

/** The board's name as lists show it: the file name without its board extension; null when unsaved. */
export function boardNameFromPath(path: string): string | null {
  return titleFromPath(path) ?? null;
}
