import { useCallback, useLayoutEffect, useMemo, useRef, useState, useSyncExternalStore } from "react";
import { PALETTES } from "../board";
import type { BoardEditor, ThemeName } from "../board";
import type { ChromePalette } from "../canvas/colors";
import type { SceneRenderer } from "../canvas/renderer";
import { clampLodCharPct, clampLodRowPct } from "../settings/appSettings";
import { openUrl } from "../shell/opener";
import type { CanvasInputCallbacks } from "../tools/canvasInput";
import { BoardCanvas } from "./lateParts";
import { exposeCanvas, publishRenderStats, underAutomation } from "./testSeam";

export interface CanvasHostProps {
  editor: BoardEditor;
  theme: ThemeName;
  lodCharPct: unknown;
  lodRowPct: unknown;
}

interface Size {
  width: number;
  height: number;
}

/** The canvas's share of a theme's chrome colours. */
export function canvasChrome(theme: ThemeName): ChromePalette {
  const { canvas, grid, gridDot, gridLine, selection, muted } = PALETTES[theme].chrome;
  return { canvas, grid, gridDot, gridLine, selection, muted };
}

function measure(el: HTMLElement): Size {
  const r = el.getBoundingClientRect();
  return { width: Math.round(r.width), height: Math.round(r.height) };
}

/** Follows the element's size; null until it has been measured. */
function useElementSize(ref: React.RefObject<HTMLElement | null>): Size | null {
  const [size, setSize] = useState<Size | null>(null);
  useLayoutEffect(() => {
    const el = ref.current;
    if (!el) return;
    const update = () => {
      const next = measure(el);
      setSize((prev) => (prev && prev.width === next.width && prev.height === next.height ? prev : next));
    };
    update();
    if (typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(update);
    observer.observe(el);
    return () => observer.disconnect();
  }, [ref]);
  return size;
}

/**
 * The element the canvas of the open board fills. Its data-bg attribute carries the board's background so the
 * style sheet can paint the matching pattern behind the canvas while it starts.
 */
export function CanvasHost(props: CanvasHostProps) {
  const { editor, theme } = props;
  const hostRef = useRef<HTMLDivElement | null>(null);
  const size = useElementSize(hostRef);
  const subscribe = useCallback((onChange: () => void) => editor.subscribe(onChange), [editor]);
  const background = useSyncExternalStore(subscribe, () => editor.getBackground());
  const chrome = useMemo(() => canvasChrome(theme), [theme]);
  const charPct = clampLodCharPct(props.lodCharPct);
  const rowPct = clampLodRowPct(props.lodRowPct);
  const lod = useMemo(() => ({ charPct, rowPct }), [charPct, rowPct]);
  const onRenderer = useCallback((renderer: SceneRenderer | null) => exposeCanvas(editor, renderer), [editor]);
  const input = useMemo<CanvasInputCallbacks>(
    () => ({ onOpenLink: (href) => void openUrl(href).catch((error) => console.warn("[nookpane] opening a link failed", error)) }),
    [],
  );
  return (
    <div ref={hostRef} className="nookpane-canvas-host" data-bg={background}>
      {size ? (
        <BoardCanvas
          editor={editor}
          width={size.width}
          height={size.height}
          tool="select"
          chrome={chrome}
          lod={lod}
          onRenderer={onRenderer}
          onRenderStats={underAutomation() ? publishRenderStats : undefined}
          input={input}
        />
      ) : null}
    </div>
  );
}
