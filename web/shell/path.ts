// Folders the host knows, and POSIX path text functions. The text functions run here (same rules as the
// host's path plug-in): `join` never lets a later absolute part replace the earlier ones.

import { invoke } from "./bridge";

export type BaseDirectory =
  | "temp"
  | "appData"
  | "appLocalData"
  | "appConfig"
  | "appCache"
  | "appLog"
  | "home"
  | "document"
  | "desktop"
  | "download"
  | "resource";

export function resolveDirectory(directory: BaseDirectory): Promise<string> {
  return invoke<string>("plugin:path|resolve_directory", { directory });
}

/** The program's private temporary folder. */
export const tempDir = (): Promise<string> => resolveDirectory("temp");
/** The profile folder (app data and app local data are the same folder here). */
export const appDataDir = (): Promise<string> => resolveDirectory("appData");
export const appLocalDataDir = (): Promise<string> => resolveDirectory("appLocalData");
export const homeDir = (): Promise<string> => resolveDirectory("home");

/** "" → "."; "." and ".." resolved; keeps a leading "/", drops a trailing one. */
export function normalize(path: string): string {
  if (path === "") return ".";
  const absolute = path.startsWith("/");
  const out: string[] = [];
  for (const name of path.split("/")) {
    if (name === "" || name === ".") continue;
    if (name === "..") {
      if (out.length > 0 && out[out.length - 1] !== "..") out.pop();
      else if (!absolute) out.push(name);
      continue;
    }
    out.push(name);
  }
  const joined = (absolute ? "/" : "") + out.join("/");
  return joined === "" ? "." : joined;
}

export function join(...parts: string[]): string {
  return normalize(parts.filter((p) => p !== "").join("/"));
}

function trimTrailingSlashes(path: string): string {
  let end = path.length;
  while (end > 1 && path[end - 1] === "/") end--;
  return path.slice(0, end);
}

/** "/a/b" → "/a", "/a" → "/", "a" → ".". */
export function dirname(path: string): string {
  if (path === "") return ".";
  const trimmed = trimTrailingSlashes(path);
  const cut = trimmed.lastIndexOf("/");
  if (cut < 0) return ".";
  const parent = trimTrailingSlashes(trimmed.slice(0, cut));
  return parent === "" ? "/" : parent;
}

export function basename(path: string, ext?: string): string {
  const trimmed = trimTrailingSlashes(path);
  if (trimmed === "/") return "";
  const name = trimmed.slice(trimmed.lastIndexOf("/") + 1);
  if (ext && name.length > ext.length && name.endsWith(ext)) return name.slice(0, -ext.length);
  return name;
}

/** ".c" of "a.b.c"; "" for ".bashrc" and names without a dot. */
export function extname(path: string): string {
  const name = basename(path);
  const dot = name.lastIndexOf(".");
  return dot <= 0 ? "" : name.slice(dot);
}

export function isAbsolute(path: string): boolean {
  return path.startsWith("/");
}
