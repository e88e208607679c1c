// Test doubles shared by the drop tests: a board that records what an import made of a drop, and the toast and
// status line the imports talk to.

import { vi } from "vitest";
import type { ToastOptions } from "../app/Toast";
import type { VideoImportRequest } from "../app/video/importChoice";
import { dropImports } from "./dropProgress";
import { type DropBoard, type WorldPoint, dropGate } from "./dropImport";

export function dropKit() {
  let now = 1000;
  let next = 0;
  const made: { id: string; kind: "image" | "board" | "link"; what: string; at: WorldPoint }[] = [];
  const arranged: { ids: string[]; at: WorldPoint }[] = [];
  const offered: VideoImportRequest[] = [];
  const toasts: [string | null, ToastOptions | undefined][] = [];
  const statuses: string[] = [];
  const make = (kind: "image" | "board" | "link") => async (what: string, at: WorldPoint) => {
    const id = `n${++next}`;
    made.push({ id, kind, what, at });
    return id;
  };
  const board = {
    embedImage: vi.fn((_bytes: Uint8Array, name: string, at: WorldPoint) => make("image")(name, at)),
    addNestedBoard: vi.fn(make("board")),
    addFileLink: vi.fn(make("link")),
    readFile: vi.fn(async (_path: string) => new Uint8Array([1, 2, 3])),
    migrateLegacyBoardPath: vi.fn(async (path: string) => path.replace(/\.vemlo$/, ".nook")),
    legacyRenameFailed: vi.fn(),
    arrange: vi.fn((ids: string[], at: WorldPoint) => void arranged.push({ ids: [...ids], at })),
    offerImport: vi.fn((request: VideoImportRequest) => void offered.push(request)),
    status: vi.fn((text: string) => void statuses.push(text)),
  } satisfies DropBoard;
  const ui = {
    setToast: (text: string | null, options?: ToastOptions) => void toasts.push([text, options]),
    setStatus: (text: string) => void statuses.push(text),
    t: (key: string, params?: Record<string, string | number>) => (params ? `${key} ${JSON.stringify(params)}` : key),
    cancelFetch: vi.fn(async (_token: string) => {}),
  };
  return {
    board,
    ui,
    made,
    arranged,
    offered,
    toasts,
    statuses,
    imports: dropImports(() => ui),
    gate: dropGate(() => now),
    at: (ms: number) => void (now = ms),
    /** Presses the Cancel of the progress toast shown last. */
    cancel: () => toasts.findLast(([, o]) => o?.action)![1]!.action!.run(),
    lastToast: () => toasts.at(-1)?.[0] ?? null,
  };
}
