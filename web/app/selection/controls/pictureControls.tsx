// The image and video adjustments of the selection toolbar.

import { useEffect, useReducer, useRef, useState } from "react";
import type { BoardEditor } from "../../../board/editor/BoardEditor";
import type { BoardNode } from "../../../board/types";
import { imageTextureSize, subscribeTextureChanges } from "../../../canvas/media/textureCache";
import { useT } from "../../../settings/messages";
import {
  applyAspect, applyScale, ASPECT_PRESETS, aspectLabel, aspectLocked, CHANNEL_KEYS, currentRatio, dragRange, nearerHandle,
  nodeRange, originalRatio, parseScaleText, scaleRange, shownChannels, toggleAspectLock, toggleChannel, toggleFlag,
  trackValue, writeRange, type TextureSizeOf, type ToneRange,
} from "../pictureValues";
import { str } from "../writes";
import { SelButton, useSliderGesture, WithFlyout, FlyoutButton } from "./basics";

const idsOf = (nodes: readonly BoardNode[]) => nodes.map((n) => n.id);
const stop = (e: { stopPropagation(): void }) => e.stopPropagation();

/** The decoded size of an image's picture, as the texture cache has it now. */
export const textureSizeOf: TextureSizeOf = (node) => {
  const asset = str(node.props.assetId);
  return asset ? imageTextureSize(asset) : null;
};

/** Renders again whenever a picture finishes decoding, so a scale shows as soon as its size is known. */
function useTextureChanges(): void {
  const [, bump] = useReducer((n: number) => n + 1, 0);
  useEffect(() => subscribeTextureChanges(bump), []);
}

export function ImageScaleControl(props: { editor: BoardEditor; nodes: readonly BoardNode[] }) {
  const t = useT();
  useTextureChanges();
  const range = scaleRange(props.nodes, textureSizeOf);
  const key = `${idsOf(props.nodes).join(",")}|${range ? `${range.min}-${range.max}` : ""}`;
  const [draft, setDraft] = useState<{ key: string; text: string } | null>(null);
  // Applying disarms: the focus loss after Enter must not apply a second time.
  const armed = useRef(false);
  const text = draft && draft.key === key ? draft.text : null;
  const shown = range && range.min === range.max ? String(range.min) : "";
  const placeholder = !range ? t("sel.imageScaleUnknown") : range.min === range.max ? "" : t("sel.imageScaleRange", { min: range.min, max: range.max });
  const apply = (value: string) => {
    armed.current = false;
    setDraft(null);
    const pct = parseScaleText(value);
    if (pct !== null) applyScale(props.editor, idsOf(props.nodes), pct, textureSizeOf);
  };
  return (
    <span className="nookpane-img-scale" title={t("sel.imageScaleTitle")}>
      <input
        className="nookpane-img-scale-num"
        inputMode="decimal"
        disabled={!range}
        value={text ?? shown}
        placeholder={placeholder}
        aria-label={t("sel.imageScaleTitle")}
        onPointerDown={stop}
        onChange={(e) => {
          armed.current = true;
          setDraft({ key, text: e.currentTarget.value });
        }}
        onKeyDown={(e) => {
          if (e.key === "Enter") {
            e.preventDefault();
            apply(text ?? shown);
            e.currentTarget.blur();
          } else if (e.key === "Escape") {
            e.preventDefault();
            e.stopPropagation();
            armed.current = false;
            setDraft(null);
            e.currentTarget.blur();
          }
        }}
        onBlur={() => {
          if (armed.current && text !== null) apply(text);
        }}
        onDoubleClick={(e) => {
          e.preventDefault();
          e.stopPropagation();
          apply("100");
        }}
      />
      <span>%</span>
    </span>
  );
}

export function AspectRatioControl(props: { editor: BoardEditor; nodes: readonly BoardNode[]; open: boolean; onToggle: () => void }) {
  const t = useT();
  const first = props.nodes[0];
  if (!first) return null;
  const ids = idsOf(props.nodes);
  const locked = aspectLocked(first);
  const ratio = currentRatio(first);
  const label = aspectLabel(ratio);
  const choose = (fn: () => void) => {
    fn();
    props.onToggle();
  };
  return (
    <FlyoutButton
      open={props.open}
      onToggle={props.onToggle}
      title={`${t("sel.aspect")} ${label}`}
      label={locked ? "🔒" : `🔓 ${label}`}
      className="nookpane-aspect-flyout"
      buttonClass="nookpane-aspect-btn"
    >
      <SelButton className="nookpane-aspect-item" onClick={() => choose(() => applyAspect(props.editor, ids, null))}>
        {t("sel.aspectFree")}
      </SelButton>
      <SelButton className="nookpane-aspect-item" onClick={() => choose(() => applyAspect(props.editor, ids, originalRatio(first)))}>
        {t("sel.aspectOriginal")}
      </SelButton>
      {ASPECT_PRESETS.map((p) => (
        <SelButton key={p.label} className="nookpane-aspect-item" active={Math.abs(p.ratio - ratio) <= 0.01} onClick={() => choose(() => applyAspect(props.editor, ids, p.ratio))}>
          {p.label}
        </SelButton>
      ))}
      <SelButton className="nookpane-aspect-item" onClick={() => choose(() => toggleAspectLock(props.editor, ids))}>
        {t(locked ? "sel.aspectUnlock" : "sel.aspectLock")}
      </SelButton>
    </FlyoutButton>
  );
}

export function FlipControl(props: { editor: BoardEditor; nodes: readonly BoardNode[] }) {
  const t = useT();
  const ids = idsOf(props.nodes);
  const any = (key: "flipX" | "flipY") => props.nodes.some((n) => n.props[key] === true);
  return (
    <>
      <SelButton keepsFocus={false} title={t("sel.flipH")} ariaLabel={t("sel.flipH")} active={any("flipX")} onClick={() => toggleFlag(props.editor, ids, "flipX")}>
        ↔
      </SelButton>
      <SelButton keepsFocus={false} title={t("sel.flipV")} ariaLabel={t("sel.flipV")} active={any("flipY")} onClick={() => toggleFlag(props.editor, ids, "flipY")}>
        ↕
      </SelButton>
    </>
  );
}

export function LuminanceToggle(props: { editor: BoardEditor; node: BoardNode }) {
  const t = useT();
  return (
    <SelButton title={t("sel.luminanceTitle")} active={props.node.props.luminance === true} onClick={() => toggleFlag(props.editor, [props.node.id], "luminance")}>
      {t("sel.luminance")}
    </SelButton>
  );
}

const CHANNEL_COLORS = { r: "#E53935", g: "#43A047", b: "#1E88E5", a: "#455A64" } as const;

export function ChannelToggles(props: { editor: BoardEditor; nodes: readonly BoardNode[] }) {
  const t = useT();
  if (!props.nodes.length) return null;
  const shown = shownChannels(props.nodes[0]);
  return (
    <>
      {CHANNEL_KEYS.map((k) => (
        <SelButton
          key={k}
          active={shown[k]}
          title={t("sel.channel", { name: t(`sel.channel.${k}`), state: t(shown[k] ? "sel.channelOn" : "sel.channelOff") })}
          onClick={() => toggleChannel(props.editor, idsOf(props.nodes), k)}
        >
          <span className={`nookpane-ch-letter${shown[k] ? "" : " off"}`} style={{ color: CHANNEL_COLORS[k] }}>
            {k.toUpperCase()}
          </span>
        </SelButton>
      ))}
    </>
  );
}

function RangeField(props: { value: number; label: string; onApply: (v: number) => void }) {
  const [draft, setDraft] = useState<string | null>(null);
  const apply = () => {
    if (draft === null) return;
    const v = Number(draft.trim());
    setDraft(null);
    if (draft.trim() !== "" && Number.isFinite(v)) props.onApply(v);
  };
  return (
    <input
      className="nookpane-img-range-num"
      type="text"
      inputMode="decimal"
      aria-label={props.label}
      value={draft ?? props.value.toFixed(4)}
      onPointerDown={stop}
      onChange={(e) => setDraft(e.currentTarget.value)}
      onKeyDown={(e) => {
        if (e.key === "Enter") {
          e.preventDefault();
          apply();
          e.currentTarget.blur();
        }
      }}
      onBlur={apply}
    />
  );
}

export function LuminanceRangeControl(props: { editor: BoardEditor; nodes: readonly BoardNode[] }) {
  const t = useT();
  const gesture = useSliderGesture(props.editor);
  const track = useRef<HTMLDivElement | null>(null);
  const drag = useRef<"min" | "max" | null>(null);
  const first = props.nodes[0];
  if (!first || (first.type !== "image" && first.type !== "video")) return null;
  const ids = idsOf(props.nodes);
  const range = nodeRange(first);
  const write = (r: ToneRange, live: boolean) => writeRange(props.editor, ids, r.min, r.max, live);
  const valueAt = (clientX: number) => {
    const r = track.current?.getBoundingClientRect();
    return r ? trackValue(clientX, r.left, r.width) : 0;
  };
  const moveTo = (handle: "min" | "max", clientX: number) => write(dragRange(nodeRange(props.editor.getNode(first.id)), handle, valueAt(clientX)), gesture.live());
  const start = (e: React.PointerEvent, handle: "min" | "max") => {
    e.preventDefault();
    e.stopPropagation();
    drag.current = handle;
    try {
      track.current?.setPointerCapture(e.pointerId);
    } catch {
      // A synthetic or already released pointer cannot be captured; the drag still follows the track.
    }
    gesture.begin();
    moveTo(handle, e.clientX);
  };
  const end = () => {
    if (drag.current === null) return;
    drag.current = null;
    gesture.end();
  };
  return (
    <span className="nookpane-img-range" title={t("sel.rangeTitle")}>
      <span>{t("sel.range")}</span>
      <RangeField value={range.min} label={t("sel.rangeMin")} onApply={(v) => write({ min: v, max: range.max }, false)} />
      <div
        ref={track}
        className="nookpane-img-range-track"
        onPointerDown={(e) => start(e, nearerHandle(range, valueAt(e.clientX)))}
        onPointerMove={(e) => drag.current && moveTo(drag.current, e.clientX)}
        onPointerUp={end}
        onPointerCancel={end}
        onLostPointerCapture={end}
        onDoubleClick={() => write({ min: 0, max: 1 }, false)}
      >
        <div className="nookpane-img-range-fill" style={{ left: `${range.min * 100}%`, width: `${(range.max - range.min) * 100}%` }} />
        <div className="nookpane-img-range-handle nookpane-img-range-handle-min" aria-label={t("sel.rangeMin")} style={{ left: `${range.min * 100}%` }} onPointerDown={(e) => start(e, "min")} />
        <div className="nookpane-img-range-handle nookpane-img-range-handle-max" aria-label={t("sel.rangeMax")} style={{ left: `${range.max * 100}%` }} onPointerDown={(e) => start(e, "max")} />
      </div>
      <RangeField value={range.max} label={t("sel.rangeMax")} onApply={(v) => write({ min: range.min, max: v }, false)} />
      <button type="button" className="nookpane-sel-btn nookpane-img-range-reset" title={t("sel.rangeReset")} aria-label={t("sel.rangeReset")} onPointerDown={stop} onClick={() => write({ min: 0, max: 1 }, false)}>
        ↺
      </button>
    </span>
  );
}
