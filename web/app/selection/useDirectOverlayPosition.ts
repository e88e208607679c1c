import { useEffect, useLayoutEffect, useRef } from "react";
import type { RefObject } from "react";
import type { BoardEditor } from "../../board/editor/BoardEditor";
import type { ScreenRect } from "../../canvas/overlays";

/**
 * Runs `place` in a layout pass when its inputs change, and on the next animation frame after any editor change
 * (one per frame), so a floating element follows pans, zooms and drags without a render.
 */
export function useFramePlacement(editor: BoardEditor, active: boolean, place: () => void, deps: readonly unknown[]): void {
  const latest = useRef(place);
  latest.current = place;
  useLayoutEffect(() => {
    if (active) latest.current();
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [active, ...deps]);
  useEffect(() => {
    if (!active) return;
    let frame = 0;
    const off = editor.subscribe(() => {
      if (frame) return;
      frame = requestAnimationFrame(() => {
        frame = 0;
        latest.current();
      });
    });
    return () => {
      off();
      if (frame) cancelAnimationFrame(frame);
    };
  }, [editor, active]);
}

/** Places a bar below a screen rectangle, centred (the style sheet shifts it left by half its width). */
export function useDirectOverlayPosition(
  editor: BoardEditor,
  element: RefObject<HTMLElement | null>,
  active: boolean,
  getScreenRect: (() => ScreenRect | null) | undefined,
  screenRect: ScreenRect | null,
  options: { gap: number },
): void {
  const place = () => {
    const el = element.current;
    const rect = getScreenRect?.() ?? screenRect;
    if (!el || !rect) return;
    el.style.top = `${rect.y + Math.max(rect.h, 1) + options.gap}px`;
    el.style.left = `${rect.x + rect.w / 2}px`;
  };
  useFramePlacement(editor, active, place, [screenRect, getScreenRect, options.gap]);
}
