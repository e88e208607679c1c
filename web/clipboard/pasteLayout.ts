// Where pasted things go and how large pasted text is: plain functions.

export interface Size {
  width: number;
  height: number;
}

/** A pasted text's box: about 12 units a character and 28 a line, within 160–480 by 40–400. */
export function pastedTextSize(text: string): Size {
  const lines = text.split(/\r?\n/);
  const longest = Math.max(0, ...lines.map((l) => l.length));
  return {
    width: Math.min(480, Math.max(160, longest * 12)),
    height: Math.min(400, Math.max(40, lines.length * 28 + 12)),
  };
}

export interface SortedPaths {
  boards: string[];
  images: string[];
  files: string[];
}

/** Boards (an old board extension is first renamed on disk), pictures that can be embedded, and other files. */
export async function sortPastedPaths(
  paths: readonly string[],
  migrate: (path: string) => Promise<string>,
  isImage: (path: string) => boolean,
): Promise<SortedPaths> {
  const out: SortedPaths = { boards: [], images: [], files: [] };
  for (const raw of paths) {
    if (!raw) continue;
    const path = await migrate(raw).catch(() => raw);
    if (/\.nook$/i.test(path)) out.boards.push(path);
    else if (isImage(path)) out.images.push(path);
    else out.files.push(path);
  }
  return out;
}

const COLUMNS = 3;
const GAP = 24;

/** Top-left corners of a grid of up to three columns, centred on `centre`; every cell fits the largest item. */
export function gridCells(sizes: readonly Size[], centre: { x: number; y: number }): { x: number; y: number }[] {
  if (sizes.length === 0) return [];
  const cellW = Math.max(...sizes.map((s) => s.width)) + GAP;
  const cellH = Math.max(...sizes.map((s) => s.height)) + GAP;
  const columns = Math.min(COLUMNS, sizes.length);
  const rows = Math.ceil(sizes.length / COLUMNS);
  const left = centre.x - (columns * cellW - GAP) / 2;
  const top = centre.y - (rows * cellH - GAP) / 2;
  return sizes.map((_, i) => ({ x: left + (i % COLUMNS) * cellW, y: top + Math.floor(i / COLUMNS) * cellH }));
}
