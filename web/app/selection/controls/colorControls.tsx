// The colour controls shared by several kinds: fill, stroke, drawings, connectors, backgrounds, and the plain
// "button with a palette" that the sections use for text, label and title colours.

import type { ReactNode } from "react";
import type { BoardEditor } from "../../../board/editor/BoardEditor";
import { currentContentPalette } from "../../../board/palette";
import type { BoardNode } from "../../../board/types";
import { useT } from "../../../settings/messages";
import {
  backgroundState, clampWidth, connectorState, drawingState, fillState, pickBackground, pickFill, pickStroke, setBackground,
  setOpacity, strokeState, styleConnectors, styleDrawings, type DrawingStylePatch, type LineState,
} from "../styleValues";
import { isColor, type SliderGesture } from "../writes";
import { BodyFlyout, ColorChip, SelButton, Slider, useAnchor, useSliderGesture, WithFlyout, FlyoutButton } from "./basics";
import { ColorPalettePicker } from "./ColorPalettePicker";

export interface FlyoutControlProps {
  editor: BoardEditor;
  nodes: readonly BoardNode[];
  open: boolean;
  onToggle: () => void;
}

const idsOf = (nodes: readonly BoardNode[]) => nodes.map((n) => n.id);

export interface ColorButtonProps {
  editor: BoardEditor;
  title: string;
  open: boolean;
  onToggle: () => void;
  color: string;
  mixed?: boolean;
  alpha?: number;
  activeSlot?: string;
  onPick: (color: string, slot: string | null) => void;
  /** Without it the picker has no opacity row. */
  onAlpha?: (alpha: number, live: boolean) => void;
  /** Shown after the palette (a reset swatch). */
  extra?: ReactNode;
  /** The button's swatch at this opacity (frame backgrounds). */
  chipAlpha?: number;
}

/** A swatch button that opens the palette picker below it. */
export function ColorButton(props: ColorButtonProps) {
  const gesture = useSliderGesture(props.editor);
  return (
    <FlyoutButton
      open={props.open}
      onToggle={props.onToggle}
      title={props.title}
      label={<ColorChip color={props.color} mixed={props.mixed} alpha={props.chipAlpha} />}
    >
      <ColorPalettePicker
        palette={currentContentPalette()}
        current={props.color}
        alpha={props.alpha}
        activeSlot={props.activeSlot}
        onPick={props.onPick}
        onAlpha={props.onAlpha}
        showAlpha={!!props.onAlpha}
        gesture={gesture}
      />
      {props.extra}
    </FlyoutButton>
  );
}

export function FillControl(props: FlyoutControlProps) {
  const t = useT();
  const ids = idsOf(props.nodes);
  const state = fillState(props.editor, ids);
  if (!state) return null;
  return (
    <ColorButton
      editor={props.editor}
      title={t("sel.fillColor")}
      open={props.open}
      onToggle={props.onToggle}
      color={state.color}
      mixed={state.mixed}
      alpha={state.alpha}
      activeSlot={state.slot}
      onPick={(c, slot) => pickFill(props.editor, ids, c, slot)}
      onAlpha={(a, live) => setOpacity(props.editor, ids, a, live)}
    />
  );
}

export function StrokeColorControl(props: FlyoutControlProps) {
  const t = useT();
  const ids = idsOf(props.nodes);
  const state = strokeState(props.editor, ids);
  if (!state) return null;
  return (
    <ColorButton
      editor={props.editor}
      title={t("sel.strokeColor")}
      open={props.open}
      onToggle={props.onToggle}
      color={state.color}
      mixed={state.mixed}
      activeSlot={state.slot}
      onPick={(c, slot) => pickStroke(props.editor, ids, c, slot)}
    />
  );
}

/** Width as a slider and a number field; the field is empty when the nodes disagree. */
function WidthInputs(props: { state: LineState; max: number; gesture: SliderGesture; onWidth: (w: number, live: boolean) => void; className: string }) {
  const t = useT();
  const { state } = props;
  return (
    <span className={props.className} title={t("sel.strokeWidth")}>
      <Slider min={1} max={props.max} value={state.width} label={t("sel.strokeWidth")} gesture={props.gesture} onValue={props.onWidth} />
      <input
        type="number"
        min={1}
        max={props.max}
        aria-label={t("sel.strokeWidth")}
        placeholder="—"
        value={state.widthMixed ? "" : String(state.width)}
        onPointerDown={(e) => e.stopPropagation()}
        onChange={(e) => {
          const raw = e.currentTarget.value;
          if (raw.trim() === "") return;
          props.onWidth(clampWidth(Number(raw), 1, props.max), false);
        }}
      />
    </span>
  );
}

export interface PanelControlProps {
  editor: BoardEditor;
  nodes: readonly BoardNode[];
  panel: string | null;
  setPanel: (id: string | null) => void;
}

/** Colour, opacity and width of drawings or connectors; each kind has its own width range and panel. */
function lineStyleControl(kind: {
  panelId: string;
  maxWidth: number;
  widthClass: string;
  state: (editor: BoardEditor, ids: readonly string[]) => LineState | null;
  style: (editor: BoardEditor, ids: readonly string[], patch: DrawingStylePatch, live?: boolean) => void;
}) {
  return function LineStyleControl(props: PanelControlProps) {
    const t = useT();
    const gesture = useSliderGesture(props.editor);
    const ids = idsOf(props.nodes);
    const state = kind.state(props.editor, ids);
    if (!state) return null;
    const id = kind.panelId;
    return (
      <>
        <ColorButton
          editor={props.editor}
          title={t("sel.strokeColor")}
          open={props.panel === id}
          onToggle={() => props.setPanel(props.panel === id ? null : id)}
          color={state.color}
          mixed={state.mixed}
          alpha={state.alpha}
          activeSlot={state.slot}
          onPick={(c, slot) => kind.style(props.editor, ids, { stroke: c, strokeSlot: slot })}
          onAlpha={(a, live) => kind.style(props.editor, ids, { opacity: a }, live)}
        />
        <WidthInputs
          state={state}
          max={kind.maxWidth}
          gesture={gesture}
          className={kind.widthClass}
          onWidth={(w, live) => kind.style(props.editor, ids, { strokeWidth: w }, live)}
        />
      </>
    );
  };
}

export const DrawingStyleControl = lineStyleControl({
  panelId: "draw-color",
  maxWidth: 64,
  widthClass: "nookpane-draw-width nookpane-draw-width-inline",
  state: drawingState,
  style: styleDrawings,
});

export const ConnectorStyleControl = lineStyleControl({
  panelId: "conn-multi-color",
  maxWidth: 12,
  widthClass: "nookpane-conn-width",
  state: connectorState,
  style: styleConnectors,
});

/** Background of images and file-link cards, shown in a flyout in the page body. */
export function BackgroundControl(props: FlyoutControlProps) {
  const t = useT();
  const anchor = useAnchor<HTMLSpanElement>();
  const gesture = useSliderGesture(props.editor);
  const state = backgroundState(props.nodes);
  if (!state) return null;
  const ids = idsOf(props.nodes);
  const title = t(state.fileLink ? "sel.cardBg" : "sel.imageBg");
  const clear = state.alpha <= 0;
  const palette = currentContentPalette();
  return (
    <span className="nookpane-sel-ctl" ref={anchor}>
      <SelButton title={title} ariaLabel={title} active={props.open} onClick={props.onToggle}>
        {clear ? <span className="nookpane-sel-swatch nookpane-checker" /> : <ColorChip color={state.color} />}
      </SelButton>
      {props.open ? (
        <BodyFlyout anchor={anchor} className="nookpane-bg-flyout">
          <div className="nookpane-sticky-palette">
            <button
              type="button"
              className={`nookpane-swatch nookpane-swatch-clear${clear ? " active" : ""}`}
              title={t("sel.transparent")}
              aria-label={t("sel.transparent")}
              onClick={() => setBackground(props.editor, ids, state.color, 0)}
            />
            {palette.stickySwatches.map((s) => (
              <button
                key={s.name}
                type="button"
                className={`nookpane-swatch${!clear && s.hex.toLowerCase() === state.color.toLowerCase() ? " active" : ""}`}
                style={{ background: s.hex }}
                title={s.name}
                aria-label={s.name}
                onClick={() => pickBackground(props.editor, ids, state, s.hex)}
              />
            ))}
            <span className="nookpane-swatch nookpane-swatch-custom" title={t("sel.customColor")}>
              ＋
              <input
                type="color"
                aria-label={t("sel.customColor")}
                value={isColor(state.color) ? state.color.toLowerCase() : "#ffffff"}
                onChange={(e) => pickBackground(props.editor, ids, state, e.currentTarget.value.toUpperCase())}
              />
            </span>
          </div>
          <div className="nookpane-color-alpha">
            <Slider
              className="nookpane-img-bg-alpha"
              min={0}
              max={100}
              value={Math.round(state.alpha * 100)}
              label={t("sel.opacity")}
              gesture={gesture}
              onValue={(v, live) => setBackground(props.editor, ids, state.color, v / 100, live)}
            />
            <span>{Math.round(state.alpha * 100)}%</span>
          </div>
        </BodyFlyout>
      ) : null}
    </span>
  );
}
