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
