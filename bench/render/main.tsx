// The render benchmark page: mounts the real canvas on a generated board and exposes the editor to the
// driver, which pans and zooms and reads the frame times.

import { createRoot } from "react-dom/client";
import { BoardEditor } from "../../web/board/editor/BoardEditor";
import { defaultMeta } from "../../web/board/model";
import { BoardCanvas, type CanvasShared } from "../../web/canvas/BoardCanvas";
import { everyKindScene, mixedScene } from "./scenes";

const errors: string[] = [];
(window as unknown as { __errors: string[] }).__errors = errors;
window.addEventListener("error", (e) => errors.push(String(e.message)));
const warn = console.warn.bind(console);
console.warn = (...args: unknown[]) => {
  errors.push(args.map(String).join(" "));
  warn(...args);
};

const params = new URLSearchParams(location.search);
const mode = params.get("scene") ?? "kinds";
const n = Number(params.get("n") ?? "1000");
const editor = new BoardEditor();
const scene = mode === "kinds" ? everyKindScene() : mixedScene(n);
const meta = { ...defaultMeta("bench"), viewport: { x: 40, y: 60, zoom: 1 } };
const animate = params.get("animate") === "1";

const w = window as unknown as { __editor: BoardEditor; __shared?: CanvasShared; __ready?: boolean };
w.__editor = editor;
editor.load(scene, meta, { animate });

createRoot(document.getElementById("root")!).render(
  <BoardCanvas editor={editor} width={1280} height={800} onShared={(s) => (w.__shared = s)} />,
);
