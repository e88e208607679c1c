/** The one agent tool host of a window, kept up to date with its editor. */

import type { BoardEditor } from "../board";
import { createAgentToolHost, overlaps, type AgentToolHost, type Screenshot, type ScreenshotRequest } from "./toolHost";

let attached: AgentToolHost | null = null;

/** The board, its selection or the nodes overlapping a rectangle, drawn at scale 1 with the background. */
export async function boardScreenshot(editor: BoardEditor, req: ScreenshotRequest): Promise<Screenshot | null> {
  const all = editor.getScene().nodes;
  const selected = new Set(editor.getSelection());
  const nodes =
    req.mode === "selection"
      ? all.filter((n) => selected.has(n.id))
      : req.mode === "bounds" && req.bounds
        ? all.filter((n) => overlaps(n, req.bounds!))
        : all;
  if (!nodes.length) return null;
  // The renderer and the media caches load with the first picture, not with the page.
  const [{ renderNodesToPng }, { liveVideoElement }, { assetBytes, assetExt }] = await Promise.all([
    import("../canvas/export/render"),
    import("../canvas/media/videoCache"),
    import("../canvas/media/assetStore"),
  ]);
  const r = await renderNodesToPng(nodes, 1, {
    includeBackground: true,
    background: editor.getBackground(),
    maxEdge: req.maxEdge ?? 2048,
    getImageSource: (id) => {
      const bytes = assetBytes(id);
      return bytes ? { bytes, ext: assetExt(id) || ".png" } : null;
    },
    getVideoElement: liveVideoElement,
  });
  return { mimeType: "image/png", bytes: new Uint8Array(await r.blob.arrayBuffer()), width: r.width, height: r.height };
}

export function attachAgentToolHost(editor: BoardEditor): AgentToolHost {
  attached?.dispose();
  attached = createAgentToolHost(editor, {
    capabilities: ["read", "edit"],
    confirm: async (action) => action !== "save_document",
    getScreenshot: (req) => boardScreenshot(editor, req),
  });
  return attached;
}
