// The component that shows the open board: one PixiJS application with the grid, content and overlay layers,
// kept in step with the editor by the scene renderer.

// The page runs under a policy without eval; this swaps the shader and uniform code generation of PixiJS for
// precompiled functions.
import "pixi.js/unsafe-eval";
import { type Application, Container } from "pixi.js";
import { useEffect, useRef } from "react";
import type { BoardEditor } from "../board/editor/BoardEditor";
import { type ChromePalette, hexOr, setChromePalette, getChromePalette } from "./colors";
import { kindDisplay } from "./kindDisplay";
import { setLodSettings } from "./lod";
import {
  onAssetBytesLoaded, setCodeTokensCallback, setPdfChangeCallback, setSvgTextureReadyCallback,
  setTextureChangeCallback, setVideoChangeCallback,
} from "./media/hooks";
import { emptyOverlayValues, type OverlayValues, type ScreenRect } from "./overlays";
import { textOverflow } from "./nodeRoot";
import { takeCanvasApp } from "./canvasApp";
import { type RenderStats, type SceneRenderer, createSceneRenderer } from "./renderer";
import { trackSpatialIndex } from "./spatial/editorIndex";
import { attachCanvasInput, type CanvasInput, type CanvasInputCallbacks } from "../tools/canvasInput";
import type { CreationProps } from "../tools/creation";

export interface BoardCanvasProps {
  editor: BoardEditor;
  width: number;
  height: number;
  /** The active tool's id; it picks the pointer's cursor. */
  tool?: string;
  editingId?: string | null;
  kanbanEditField?: "summary" | "body";
  lod?: { charPct?: number; rowPct?: number };
  chrome?: Partial<ChromePalette>;
  onSelectionScreenRect?: (rect: ScreenRect | null) => void;
  /** What the pointer, wheel and keys on the canvas report to its owner. */
  input?: CanvasInputCallbacks;
  /** The brush, sticky colour, shape kind and frame preset of the creation and drawing tools. */
  creation?: CreationProps;
  /** Hands the scene renderer to input handling and diagnostics once it exists, and null when it goes. */
  onRenderer?: (renderer: SceneRenderer | null) => void;
  /** Hears the statistics of every redraw; for diagnostics under automation only. */
  onRenderStats?: (stats: RenderStats) => void;
}

export function BoardCanvas(props: BoardCanvasProps) {
  const hostRef = useRef<HTMLDivElement | null>(null);
  const propsRef = useRef(props);
  propsRef.current = props;
  // The overlay state lives as long as the component; the renderer draws it and the cursor reads it.
  const overlayValues = useRef<OverlayValues>(emptyOverlayValues()).current;
  const rendererRef = useRef<SceneRenderer | null>(null);
  const appRef = useRef<Application | null>(null);

  // Module-wide settings follow every render.
  setLodSettings(props.lod?.charPct, props.lod?.rowPct);
  const prevChrome = getChromePalette();
  setChromePalette(props.chrome);
  const chromeKey = JSON.stringify(getChromePalette());
  const prevChromeKey = useRef(JSON.stringify(prevChrome));

  useEffect(() => {
    const host = hostRef.current;
    if (!host) return;
    const editor = props.editor;
    let cancelled = false;
    let renderer: SceneRenderer | null = null;
    let unsubscribe: (() => void) | null = null;
    let input: CanvasInput | null = null;
    // Subscribed ahead of the renderer, so the index is current when the renderer and the input search it.
    const stopIndex = trackSpatialIndex(editor);
    let stopBytes: (() => void) | null = null;
    let firstFrame = 0;
    let dprQuery: MediaQueryList | null = null;
    let live: Application | null = null;
    host.dataset.bg = editor.getMeta().background ?? "grid";

    const onResize = () => {
      const app = live;
      if (!renderer || !app?.renderer) return;
      const ratio = Math.max(1, window.devicePixelRatio || 1);
      if (Math.abs(app.renderer.resolution - ratio) > 0.001) app.renderer.resolution = ratio;
      const { width, height } = propsRef.current;
      app.renderer.resize(Math.max(1, width), Math.max(1, height));
      renderer.requestRedraw();
    };
    const onDprChange = () => {
      onResize();
      watchDpr();
    };
    const watchDpr = () => {
      dprQuery?.removeEventListener("change", onDprChange);
      dprQuery = window.matchMedia(`(resolution: ${window.devicePixelRatio || 1}dppx)`);
      dprQuery.addEventListener("change", onDprChange);
    };

    (async () => {
      let app: Application;
      try {
        app = await takeCanvasApp({ width: props.width, height: props.height, background: hexOr(getChromePalette().canvas, 0xf2f3f5) });
      } catch (err) {
        console.warn("Pixi init failed:", err);
        return;
      }
      if (cancelled) {
        app.destroy(true, { children: true });
        return;
      }
      live = app;
      appRef.current = app;
      host.replaceChildren(app.canvas);
      app.canvas.style.opacity = "0";
      app.canvas.style.imageRendering = "auto";
      const grid = new Container({ label: "nookpane-grid-layer" });
      const content = new Container({ label: "nookpane-content-layer", isRenderGroup: true });
      const overlay = new Container({ label: "nookpane-overlay-layer" });
      app.stage.addChild(grid, content, overlay);
      renderer = createSceneRenderer({
        app,
        host,
        grid,
        content,
        overlay,
        editor,
        size: () => ({ width: Math.max(1, propsRef.current.width), height: Math.max(1, propsRef.current.height) }),
        editingId: () => propsRef.current.editingId ?? null,
        kanbanEditField: () => propsRef.current.kanbanEditField ?? "body",
        overlayValues,
        onSelectionScreenRect: (r) => propsRef.current.onSelectionScreenRect?.(r),
        onRenderStats: propsRef.current.onRenderStats,
      });
      rendererRef.current = renderer;
      const shown = renderer;
      input = attachCanvasInput({
        host,
        editor,
        overlays: overlayValues,
        repaint: () => shown.requestRedraw(),
        viewSize: () => ({ width: Math.max(1, propsRef.current.width), height: Math.max(1, propsRef.current.height) }),
        toolId: () => propsRef.current.tool ?? "select",
        editingId: () => propsRef.current.editingId ?? null,
        callbacks: () => propsRef.current.input ?? {},
        creationProps: () => propsRef.current.creation ?? {},
        textScroll: {
          overflow: (id) => {
            const view = shown.views.get(id);
            return view?.lastNode ? textOverflow(view.root, view.lastNode) : 0;
          },
          offset: (id) => shown.textScroll.get(id) ?? 0,
          set: (id, offset) => {
            shown.textScroll.set(id, offset);
            shown.requestRedraw([id]);
          },
          bar: (id) => {
            const view = shown.views.get(id);
            return view?.lastNode ? shown.scrollBarMetrics(view.root, view.lastNode, shown.textScroll.get(id) ?? 0) : null;
          },
          interact: (id) => {
            shown.setScrollInteraction(id);
            shown.requestRedraw(id ? [id] : []);
          },
        },
      });
      // Editor notifications and cache arrivals ask for a redraw; those of one frame are done together.
      const redraw = (ids?: readonly string[]) => renderer?.requestRedraw(ids);
      propsRef.current.onRenderer?.(renderer);
      const assetRedraw = () => renderer?.requestAssetRedraw();
      setTextureChangeCallback(assetRedraw);
      setSvgTextureReadyCallback(assetRedraw);
      setVideoChangeCallback(assetRedraw);
      setPdfChangeCallback(assetRedraw);
      setCodeTokensCallback(() => redraw(editor.getScene().nodes.filter((n) => kindDisplay(n.type).showsCodeTokens).map((n) => n.id)));
      stopBytes = onAssetBytesLoaded(() => redraw());
      unsubscribe = editor.subscribe(() => redraw());
      window.addEventListener("resize", onResize);
      watchDpr();
      renderer.redraw();
      // The redraw above asked for the renderer's frame, which runs first and draws the board: this frame only
      // shows the canvas, instead of drawing the whole picture a second time.
      firstFrame = requestAnimationFrame(() => {
        firstFrame = 0;
        if (cancelled) return;
        app.canvas.style.opacity = "1";
      });
    })();

    return () => {
      cancelled = true;
      input?.dispose();
      stopIndex();
      unsubscribe?.();
      stopBytes?.();
      window.removeEventListener("resize", onResize);
      dprQuery?.removeEventListener("change", onDprChange);
      if (firstFrame) cancelAnimationFrame(firstFrame);
      setTextureChangeCallback(null);
      setSvgTextureReadyCallback(null);
      setVideoChangeCallback(null);
      setPdfChangeCallback(null);
      setCodeTokensCallback(null);
      if (renderer) propsRef.current.onRenderer?.(null);
      renderer?.destroy();
      rendererRef.current = null;
      if (live && appRef.current === live) {
        appRef.current = null;
        live.destroy(true, { children: true });
      }
    };
    // The application lives as long as the editor; size and colour changes are applied below.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [props.editor]);

  useEffect(() => {
    const app = appRef.current;
    const r = rendererRef.current;
    if (!app?.renderer || !r) return;
    app.renderer.resize(Math.max(1, props.width), Math.max(1, props.height));
    // Setting the viewport to itself lets viewport listeners see the new size.
    props.editor.setViewport(props.editor.getMeta().viewport);
    r.requestRedraw();
  }, [props.width, props.height, props.editor]);

  useEffect(() => {
    rendererRef.current?.requestRedraw();
  }, [props.editingId]);

  useEffect(() => {
    if (prevChromeKey.current === chromeKey) return;
    prevChromeKey.current = chromeKey;
    const app = appRef.current;
    if (app?.renderer) app.renderer.background.color = hexOr(getChromePalette().canvas, 0xf2f3f5);
    rendererRef.current?.requestRedraw();
  }, [chromeKey]);

  // The canvas input marks the host while the snap cursor shows or a frame is under the pointer (styles.css).
  const cursor = props.tool === "precisionEraser" ? "none" : props.tool === "hand" ? "grab" : "default";
  return (
    <div
      ref={hostRef}
      className="nookpane-board-canvas"
      style={{ width: props.width, height: props.height, touchAction: "none", userSelect: "none", cursor, position: "relative", overflow: "hidden" }}
    />
  );
}

export { setCanvasTexts, setShowFileNames } from "./nodes/texts";
export { prepareCanvasApp } from "./canvasApp";
export default BoardCanvas;
