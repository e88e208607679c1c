// File references and links. A file reference is a list of path candidates (board-relative first, then
// absolute) so that a board moved together with its files still finds them. Paths are pure strings: drive
// letters and UNC roots of boards made on Windows are understood as well as POSIX paths.

import type { EditorPort } from "./editor/port";
import type { BoardNode, Scene } from "./types";

// ---- the board folder ----

let boardFolder: string | null = null;

/** The folder of the open board; none without a saved board. */
export function setBoardFolder(folder: string | null | undefined): void {
  boardFolder = folder && folder.trim() ? normalizePath(folder) : null;
}

export function getBoardFolder(): string | null {
  return boardFolder;
}

// ---- path text ----

const DRIVE_ABS = /^[A-Za-z]:[\\/]/;

export function isAbsolutePath(p: string): boolean {
  return DRIVE_ABS.test(p) || p.startsWith("\\\\") || p.startsWith("/");
}

/** With "\" read as "/": the part before the last "/" ("/" when that is empty). */
export function parentFolder(path: string | null | undefined): string | null {
  if (!path) return null;
  const p = path.replace(/\\/g, "/");
  const cut = p.lastIndexOf("/");
  if (cut < 0) return null;
  return cut === 0 ? "/" : p.slice(0, cut);
}

type Root = { kind: "drive" | "unc" | "posix"; text: string };

function splitRoot(p: string): { root: Root | null; rest: string } {
  const drive = /^([A-Za-z]):(\/|$)/.exec(p);
  if (drive) return { root: { kind: "drive", text: drive[1].toUpperCase() + ":" }, rest: p.slice(2) };
  const unc = /^\/\/([^/]+)\/([^/]+)(\/.*)?$/.exec(p);
  if (unc) return { root: { kind: "unc", text: `//${unc[1]}/${unc[2]}`.toLowerCase() }, rest: unc[3] ?? "" };
  if (p.startsWith("/")) return { root: { kind: "posix", text: "/" }, rest: p };
  return { root: null, rest: p };
}

function normalParts(p: string): { root: Root | null; segments: string[] } {
  const { root, rest } = splitRoot(p.replace(/\\/g, "/").trim());
  const segments: string[] = [];
  for (const s of rest.split("/")) {
    if (s === "" || s === ".") continue;
    if (s === "..") {
      if (segments.length && segments[segments.length - 1] !== "..") segments.pop();
      else if (!root) segments.push(s);
      continue;
    }
    segments.push(s);
  }
  return { root, segments };
}

/** "/" separators, "." and ".." resolved, a drive letter in upper case and a UNC host and share in lower case. */
export function normalizePath(p: string): string {
  if (p.replace(/\\/g, "/").trim() === "") return "";
  const { root, segments } = normalParts(p);
  const rest = segments.join("/");
  if (!root) return rest || ".";
  if (root.kind === "posix") return "/" + rest;
  if (root.kind === "unc") return rest ? `${root.text}/${rest}` : root.text;
  return `${root.text}/${rest}`;
}

/** The path of `to` seen from the folder `from`; none unless both are absolute and share a root. */
export function relativePath(from: string, to: string): string | null {
  if (!isAbsolutePath(from) || !isAbsolutePath(to)) return null;
  const a = normalParts(normalizePath(from));
  const b = normalParts(normalizePath(to));
  if (!a.root || !b.root || a.root.kind !== b.root.kind || a.root.text !== b.root.text) return null;
  // Windows file systems ignore case; POSIX ones do not.
  const fold = a.root.kind === "posix" ? (s: string) => s : (s: string) => s.toLowerCase();
  let common = 0;
  while (common < a.segments.length && common < b.segments.length && fold(a.segments[common]) === fold(b.segments[common])) common++;
  const parts = [...a.segments.slice(common).map(() => ".."), ...b.segments.slice(common)];
  return parts.length ? parts.join("/") : ".";
}

export function resolvePath(p: string, folder: string | null = getBoardFolder()): string | null {
  const t = p.trim();
  if (!t) return null;
  if (isAbsolutePath(t)) return normalizePath(t);
  return folder ? normalizePath(`${normalizePath(folder)}/${t}`) : null;
}

export function pathCandidates(p: string, folder: string | null = getBoardFolder()): string[] {
  const q = normalizePath(p);
  if (!isAbsolutePath(q)) return [p];
  const r = folder ? relativePath(folder, q) : null;
  return r && r !== "." ? [r, q] : [q];
}

export function resolveCandidates(list: readonly string[], folder: string | null = getBoardFolder()): string[] {
  const seen = new Set<string>();
  const out: string[] = [];
  for (const entry of list) {
    const r = resolvePath(entry, folder);
    if (!r || seen.has(r)) continue;
    seen.add(r);
    out.push(r);
  }
  return out;
}

export function primaryPath(list: readonly string[], folder: string | null = getBoardFolder()): string | null {
  const abs = list.find((p) => isAbsolutePath(p.trim()));
  if (abs !== undefined) return normalizePath(abs);
  const first = list.find((p) => p.trim() !== "");
  if (first === undefined) return null;
  return resolvePath(first, folder) ?? first;
}

// ---- candidates of nodes ----

function pathKeys(node: BoardNode): { list: "srcPaths" | "paths"; one: "srcPath" | "path" } | null {
  if (node.type === "video" || node.type === "pdf") return { list: "srcPaths", one: "srcPath" };
  if (node.type === "fileLink" || node.type === "nestedBoard") return { list: "paths", one: "path" };
  return null;
}

export function nodePaths(node: BoardNode): string[] {
  const keys = pathKeys(node);
  if (!keys) return [];
  const list = node.props[keys.list];
  if (Array.isArray(list) && list.length) return list.filter((p): p is string => typeof p === "string" && p.trim() !== "");
  const one = node.props[keys.one];
  return typeof one === "string" && one ? [one] : [];
}

/** The node with the path relative to `folder` put in front of its candidates, or the same node. */
function withRelativeCandidate(node: BoardNode, folder: string): BoardNode {
  const keys = pathKeys(node);
  if (!keys) return node;
  const list = nodePaths(node);
  const abs = list.find((p) => isAbsolutePath(p));
  const r = abs ? relativePath(folder, abs) : null;
  if (!r || r === "." || list.includes(r)) return node;
  return { ...node, props: { ...node.props, [keys.list]: [r, ...list] } };
}

export function addRelativeCandidates(scene: Scene, folder: string | null): Scene {
  if (!folder) return scene;
  let changed = false;
  const nodes = scene.nodes.map((n) => {
    const m = withRelativeCandidate(n, folder);
    if (m !== n) changed = true;
    return m;
  });
  return changed ? { ...scene, nodes } : scene;
}

/** The same for the open scene after a save to a new place; not an undo step. */
export function addRelativeCandidatesInEditor(editor: Pick<EditorPort, "getScene" | "commit">, folder: string | null): void {
  const before = editor.getScene();
  const next = addRelativeCandidates(before, folder);
  if (next === before) return;
  const changed = next.nodes.filter((n, i) => n !== before.nodes[i]);
  editor.commit((_d, tools) => {
    for (const n of changed) {
      const keys = pathKeys(n)!;
      tools.node(n.id)!.props[keys.list] = [...(n.props[keys.list] as string[])];
    }
  }, false);
}

// ---- links ----

export type LinkKind = "url" | "mailto" | "file" | "relative";

function stripLink(text: string): string {
  return text.trim().replace(/^[<"']+/, "").replace(/[>"']+$/, "").trim();
}

export function detectLink(text: string): { href: string; kind: LinkKind } | null {
  const t = stripLink(text);
  if (!t) return null;
  if (/^(https?:\/\/|mailto:|tel:)/i.test(t)) return { href: t, kind: /^mailto:/i.test(t) ? "mailto" : "url" };
  if (/^file:\/\//i.test(t)) return { href: t, kind: "file" };
  if (DRIVE_ABS.test(t) || t.startsWith("\\\\")) return { href: t, kind: "file" };
  if (/^\/(?!\/)/.test(t)) return { href: t, kind: "file" };
  if (/^www\./i.test(t)) return { href: "https://" + t, kind: "url" };
  if (/^\.\.?[\\/]/.test(t) || /[\\/]/.test(t) || /\.[A-Za-z0-9]{1,8}([?#].*)?$/.test(t)) return { href: t, kind: "relative" };
  return null;
}

// The schemes a link may carry; anything else with a scheme (script, data, other programs) is refused.
const ALLOWED_SCHEME = /^(https?|mailto|tel|file):/i;
const ANY_SCHEME = /^[A-Za-z][A-Za-z0-9+.-]*:/;

/**
 * A link cleaned for storing and writing out, or "" when refused. Control characters are dropped first, as an
 * address parser would drop them, so "java\tscript:" is seen for what it is.
 */
export function sanitizeHref(text: string): string {
  // eslint-disable-next-line no-control-regex
  const t = stripLink(text.replace(/[\u0000-\u001f\u007f]/g, ""));
  if (!t) return "";
  if (/^www\./i.test(t)) return "https://" + t;
  if (ANY_SCHEME.test(t) && !ALLOWED_SCHEME.test(t) && !DRIVE_ABS.test(t)) return "";
  return t;
}

/** "\" separators, "." and ".." resolved, a drive or UNC root kept. */
export function normalizeWindowsPath(p: string): string {
  const s = p.replace(/\//g, "\\");
  let root = "";
  let rest = s;
  if (/^[A-Za-z]:/.test(s)) {
    root = s.slice(0, 2);
    rest = s.slice(2);
  } else if (s.startsWith("\\\\")) {
    root = "\\\\";
    rest = s.slice(2);
  }
  const segments: string[] = [];
  for (const seg of rest.split("\\")) {
    if (seg === "" || seg === ".") continue;
    if (seg === "..") segments.pop();
    else segments.push(seg);
  }
  if (root === "\\\\") return root + segments.join("\\");
  return root ? root + "\\" + segments.join("\\") : segments.join("\\");
}

const isPosixPath = (p: string) => /^\/(?!\/)/.test(p);

/** Where a link leads: an address for the opener, or a file path; none when refused or not resolvable. */
export function resolveLinkTarget(link: string, boardPath: string | null): { kind: "url" | "file"; target: string } | null {
  const s = sanitizeHref(link);
  if (!s) return null;
  if (/^(https?:|mailto:|tel:)/i.test(s)) return { kind: "url", target: s };
  const file = /^file:\/\//i.exec(s);
  if (file) {
    let rest = s.slice(file[0].length);
    try {
      rest = decodeURIComponent(rest);
    } catch {
      // kept as written
    }
    if (/^\/[A-Za-z]:/.test(rest)) return { kind: "file", target: rest.slice(1).replace(/\//g, "\\") };
    if (isPosixPath(rest)) return { kind: "file", target: rest };
    // file://server/share names a share of another machine.
    return { kind: "file", target: "\\\\" + rest.replace(/\//g, "\\") };
  }
  if (isPosixPath(s)) return { kind: "file", target: s };
  if (DRIVE_ABS.test(s) || s.startsWith("\\\\") || s.startsWith("//")) return { kind: "file", target: s.replace(/\//g, "\\") };
  if (!boardPath) return null;
  if (isPosixPath(boardPath)) return { kind: "file", target: normalizePath(`${parentFolder(boardPath)}/${s.replace(/\\/g, "/")}`) };
  const win = boardPath.replace(/\//g, "\\");
  return { kind: "file", target: normalizeWindowsPath(win.slice(0, win.lastIndexOf("\\")) + "\\" + s) };
}
