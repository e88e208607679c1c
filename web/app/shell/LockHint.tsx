import { useEffect, useLayoutEffect, useRef, useState } from "react";
import type { ScreenRect } from "../../canvas/overlays";
import { popupPlacement } from "../../canvas/viewport";
import { useT } from "../../settings/messages";
import { observeResize } from "./observeResize";

export const UNLOCK_HOLD_MS = 800;

interface Placement {
  left: number;
  top: number;
  below: boolean;
}

export interface LockHintProps {
  rect: ScreenRect;
  view: { w: number; h: number };
  /** The keyboard's hold of L shows the same progress as a pointer press. */
  keyboardPressing: boolean;
  onUnlock: () => void;
}

/** Shown instead of the selection toolbar over locked nodes: holding it for 800 ms unlocks them. */
export function LockHint(props: LockHintProps) {
  const t = useT();
  const ref = useRef<HTMLDivElement | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const [pressing, setPressing] = useState(false);
  const [placement, setPlacement] = useState<Placement | null>(null);
  const [ownSize, setOwnSize] = useState<{ w: number; h: number } | null>(null);
  const onUnlock = useRef(props.onUnlock);
  onUnlock.current = props.onUnlock;
  const { rect, view } = props;

  const stop = () => {
    if (timer.current !== null) clearTimeout(timer.current);
    timer.current = null;
    setPressing(false);
  };

  useEffect(() => () => {
    if (timer.current !== null) clearTimeout(timer.current);
  }, []);

  useLayoutEffect(() => {
    const el = ref.current;
    if (!el) return;
    return observeResize(el, () => {
      const r = el.getBoundingClientRect();
      setOwnSize((prev) => (prev && prev.w === r.width && prev.h === r.height ? prev : { w: r.width, h: r.height }));
    });
  }, []);

  useLayoutEffect(() => {
    if (!ownSize) return;
    const p = popupPlacement(rect, { width: view.w, height: view.h }, { width: ownSize.w, height: ownSize.h });
    const next = { left: p.centerX, top: p.top, below: p.below };
    setPlacement((prev) =>
      prev && Math.abs(prev.left - next.left) < 0.5 && Math.abs(prev.top - next.top) < 0.5 && prev.below === next.below ? prev : next,
    );
  }, [rect.x, rect.y, rect.w, rect.h, view.w, view.h, ownSize]); // eslint-disable-line react-hooks/exhaustive-deps

  const style = placement
    ? { left: placement.left, top: placement.top, transform: "translateX(-50%)", maxWidth: Math.max(120, view.w - 16) }
    : { left: rect.x + rect.w / 2, top: Math.max(8, rect.y - 56), transform: "translateX(-50%)", maxWidth: Math.max(120, view.w - 16) };
  const shownPressing = pressing || props.keyboardPressing;

  return (
    <div
      ref={ref}
      className={`nookpane-lockhint${shownPressing ? " is-pressing" : ""}${placement?.below ? " is-below" : ""}`}
      style={style}
      onPointerDown={(e) => {
        e.preventDefault();
        e.stopPropagation();
        if (timer.current !== null) return;
        setPressing(true);
        try {
          e.currentTarget.setPointerCapture(e.pointerId);
        } catch {
          // Without capture a release outside still ends the press through pointerleave.
        }
        timer.current = setTimeout(() => {
          timer.current = null;
          setPressing(false);
          onUnlock.current();
        }, UNLOCK_HOLD_MS);
      }}
      onPointerUp={stop}
      onPointerCancel={stop}
      onPointerLeave={stop}
      onLostPointerCapture={stop}
      onContextMenu={(e) => e.preventDefault()}
    >
      <svg width="16" height="16" viewBox="0 0 16 16" aria-hidden="true" fill="none" stroke="currentColor" strokeWidth="1.5">
        <rect x="3" y="7" width="10" height="7" rx="1.5" />
        <path d="M5.5 7V5a2.5 2.5 0 0 1 5 0v2" />
      </svg>
      <span>{t("sel.longPressUnlock")}</span>
      <div className="nookpane-lockhint-progress" />
    </div>
  );
}
