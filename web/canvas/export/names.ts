// File names that export writes. Board and frame names come from the board file, so they are cleaned to plain
// names before they reach a path: no separators, no "..", no control characters, never outside the chosen folder.

const FORBIDDEN = /[<>:"/\\|?*\u0000-\u001f\u007f-\u009f]/g;
const MAX_NAME = 80;

/** A board or frame name cleaned for use inside a file name; "" when nothing usable is left. */
export function cleanFileName(name: unknown): string {
  if (typeof name !== "string") return "";
  let out = name.replace(FORBIDDEN, "").replace(/\s+/g, " ");
  // Trailing dots also turn ".." into nothing, so a cleaned name never climbs out of the folder.
  return out.replace(/[. ]+$/, "").trim().slice(0, MAX_NAME);
}

/** `base` + `ext`, or with "-2", "-3", … before the extension while the name is taken (compared without case). */
export function uniqueFileName(base: string, ext: string, taken: Set<string>): string {
  let name = base + ext;
  for (let k = 2; taken.has(name.toLowerCase()); k++) name = `${base}-${k}${ext}`;
  taken.add(name.toLowerCase());
  return name;
}

/** The file's path inside the folder, with the folder's own separator style. */
export function joinExportPath(dir: string, name: string): string {
  const sep = dir.includes("\\") && !dir.includes("/") ? "\\" : "/";
  return dir.endsWith("/") || dir.endsWith("\\") ? dir + name : dir + sep + name;
}

/** "{board}-{frame}-{NN}", the position counted from 1 and at least two digits. */
export function pngBaseName(boardName: string, taskName: string, position: number): string {
  const board = cleanFileName(boardName) || "Board";
  const task = cleanFileName(taskName) || "Frame";
  return `${board}-${task}-${String(position).padStart(2, "0")}`;
}

/** "nookpane_YYYYMMDD_HHMMSS" in local time, the default name of a rendered picture. */
export function renderStamp(now = new Date()): string {
  const p = (n: number) => String(n).padStart(2, "0");
  return `nookpane_${now.getFullYear()}${p(now.getMonth() + 1)}${p(now.getDate())}_${p(now.getHours())}${p(now.getMinutes())}${p(now.getSeconds())}`;
}
