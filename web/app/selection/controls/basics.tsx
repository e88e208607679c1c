// The small pieces every toolbar control is built from: the button, separators, flyouts, a slider whose drag
// is one undo step, and the star icons.

import { useEffect, useLayoutEffect, useMemo, useRef, useState } from "react";
import type { CSSProperties, MouseEvent as ReactMouseEvent, ReactNode, RefObject } from "react";
import { createPortal } from "react-dom";
import type { BoardEditor } from "../../../board/editor/BoardEditor";
import { sliderGesture, type SliderGesture } from "../writes";

/** Panel state the toolbar hands to its controls: one open flyout at a time. */
export interface PanelProps {
  panel: string | null;
  setPanel: (id: string | null) => void;
}

/** The open flag and toggle of one flyout, derived from the toolbar's panel. */
export function panelToggle({ panel, setPanel }: PanelProps, id: string): { open: boolean; onToggle: () => void } {
  return { open: panel === id, onToggle: () => setPanel(panel === id ? null : id) };
}

const keepFocus = (e: ReactMouseEvent) => e.preventDefault();

export interface SelButtonProps {
  title?: string;
  active?: boolean;
  onClick?: () => void;
  children?: ReactNode;
  className?: string;
  style?: CSSProperties;
  disabled?: boolean;
  ariaLabel?: string;
  /** Code and flip buttons let the press take the focus; everything else keeps the text editor's. */
  keepsFocus?: boolean;
}

/** A toolbar button. Pressing it leaves the focus (and the text selection) in the in-place editor. */
export function SelButton(props: SelButtonProps) {
  const cls = `nookpane-sel-btn${props.active ? " active" : ""}${props.className ? ` ${props.className}` : ""}`;
  return (
    <button
      type="button"
      className={cls}
      title={props.title}
      aria-label={props.ariaLabel}
      aria-pressed={props.active === undefined ? undefined : props.active}
      disabled={props.disabled}
      style={props.style}
      onMouseDown={props.keepsFocus === false ? undefined : keepFocus}
      onClick={props.onClick}
    >
      {props.children}
    </button>
  );
}

export function Sep() {
  return <span className="nookpane-sel-sep" aria-hidden="true" />;
}

/** A control's button with its flyout below it, inside the toolbar. */
export function WithFlyout(props: { open: boolean; button: ReactNode; children: ReactNode; className?: string }) {
  return (
    <span className="nookpane-sel-ctl">
      {props.button}
      {props.open ? <div className={`nookpane-flyout nookpane-sel-flyout${props.className ? ` ${props.className}` : ""}`}>{props.children}</div> : null}
    </span>
  );
}

/** A toolbar button that opens and closes its flyout, showing as pressed while it is open. */
export function FlyoutButton(props: { open: boolean; onToggle: () => void; title: string; label: ReactNode; className?: string; buttonClass?: string; children: ReactNode }) {
  return (
    <WithFlyout
      open={props.open}
      className={props.className}
      button={
        <SelButton className={props.buttonClass} title={props.title} active={props.open} onClick={props.onToggle}>
          {props.label}
        </SelButton>
      }
    >
      {props.children}
    </WithFlyout>
  );
}

/**
 * A flyout placed in the page body, 6 pixels below its button's lower left corner as measured when it opened,
 * so the toolbar's own box never clips it. Presses inside it stay inside it.
 */
export function BodyFlyout(props: { anchor: RefObject<HTMLElement | null>; className: string; children: ReactNode }) {
  const [at, setAt] = useState<{ left: number; top: number } | null>(null);
  useLayoutEffect(() => {
    const r = props.anchor.current?.getBoundingClientRect();
    setAt(r ? { left: r.left, top: r.bottom + 6 } : { left: 0, top: 0 });
  }, [props.anchor]);
  if (!at || typeof document === "undefined") return null;
  const stop = (e: { stopPropagation(): void }) => e.stopPropagation();
  return createPortal(
    <div
      className={`nookpane-flyout nookpane-sel-flyout nookpane-body-flyout ${props.className}`}
      style={{ position: "fixed", left: at.left, top: at.top, zIndex: 30 }}
      onPointerDown={stop}
      onMouseDown={stop}
    >
      {props.children}
    </div>,
    document.body,
  );
}

/** A gesture per control, ended when the control goes away mid-drag. */
export function useSliderGesture(editor: BoardEditor): SliderGesture {
  const gesture = useMemo(() => sliderGesture(editor), [editor]);
  useEffect(() => () => gesture.end(), [gesture]);
  return gesture;
}

export interface SliderProps {
  min: number;
  max: number;
  step?: number;
  value: number;
  label: string;
  className?: string;
  gesture: SliderGesture;
  /** `live` is true while a pointer drags the slider: the writes then join one undo step. */
  onValue: (value: number, live: boolean) => void;
}

/** A range input whose pointer drag is one undo step; keys on it make one step per value. */
export function Slider(props: SliderProps) {
  const { gesture } = props;
  return (
    <input
      type="range"
      className={props.className}
      min={props.min}
      max={props.max}
      step={props.step ?? 1}
      value={props.value}
      title={props.label}
      aria-label={props.label}
      onPointerDown={(e) => {
        e.stopPropagation();
        gesture.begin();
        // The release may land outside the slider; the window hears it wherever it is.
        const end = () => {
          window.removeEventListener("pointerup", end, true);
          window.removeEventListener("pointercancel", end, true);
          gesture.end();
        };
        window.addEventListener("pointerup", end, true);
        window.addEventListener("pointercancel", end, true);
      }}
      onBlur={() => gesture.end()}
      onChange={(e) => props.onValue(Number(e.currentTarget.value), gesture.live())}
    />
  );
}

/** A swatch that shows a colour, or stripes when the nodes disagree. */
export function ColorChip({ color, mixed, alpha }: { color: string; mixed?: boolean; alpha?: number }) {
  return <span className={`nookpane-sel-swatch${mixed ? " is-mixed" : ""}`} style={{ background: color, opacity: alpha }} />;
}

/** The element ref a body flyout measures against. */
export function useAnchor<T extends HTMLElement>() {
  return useRef<T | null>(null);
}
