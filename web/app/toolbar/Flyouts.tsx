// The left toolbar's flyouts: sticky colours, shapes, pen tray, frame presets and the web-card form. Each is a
// plain view of the props it gets; the toolbar decides when it shows.

import { useEffect, useRef } from "react";
import type { ReactNode } from "react";
import { FRAME_PRESETS, framePresetLabel } from "../../board/kinds/frame";
import type { ContentPalette } from "../../board/palette";
import { SHAPE_CATALOGUE, pathToSvg, shapeOutline, shapeTitle, type ShapeGroup } from "../../board/shapes";
import type { DrawingPresets, InkKind } from "../../settings/drawingPresets";
import { useLocale } from "../../settings/messages";
import { presetWidthFromInput, type ToolId } from "./toolbarRules";

export function StickyPalette(props: { palette: ContentPalette; fill: string; onPick: (hex: string, name: string) => void }) {
  return (
    <div className="nookpane-flyout nookpane-sticky-palette" role="menu">
      {props.palette.stickySwatches.map((s) => (
        <button key={s.name} type="button" role="menuitem" title={s.name} aria-label={s.name}
          className={`nookpane-swatch${props.fill === s.hex ? " active" : ""}`} style={{ background: s.hex }}
          onClick={() => props.onPick(s.hex, s.name)} />
      ))}
    </div>
  );
}

const SHAPE_GROUPS: readonly [ShapeGroup, string][] = [
  ["basic", "shape.group.basic"],
  ["flowchart", "shape.group.flowchart"],
];

function ShapeIcon({ kind }: { kind: string }) {
  const outline = shapeOutline(kind, 24, 24);
  return (
    <svg width={28} height={28} viewBox="-1.2 -1.2 26.4 26.4" stroke="currentColor" strokeWidth={1.4}
      strokeLinejoin="round" strokeLinecap="round" aria-hidden="true">
      {outline.fill.map((p, i) => <path key={`f${i}`} d={pathToSvg(p)} fill="currentColor" fillOpacity={0.16} />)}
      {outline.detail.map((p, i) => <path key={`d${i}`} d={pathToSvg(p)} fill="none" />)}
    </svg>
  );
}

export function ShapesMenu(props: {
  tool: string;
  shapeKind: string;
  onPickShape: (kind: string) => void;
  onPickConnector: () => void;
}) {
  const { locale, t } = useLocale();
  return (
    <div className="nookpane-flyout nookpane-shapes-menu" role="menu">
      {SHAPE_GROUPS.map(([group, heading]) => (
        <div key={group} className="nookpane-shape-group">
          <div className="nookpane-shape-group-title">{t(heading)}</div>
          <div className="nookpane-shape-grid">
            {SHAPE_CATALOGUE.filter((e) => e.group === group).map((e) => {
              const title = shapeTitle(e.id, locale);
              const on = props.tool === "shape" && props.shapeKind === e.id;
              return (
                <button key={e.id} type="button" role="menuitem" title={title} aria-label={title} aria-pressed={on}
                  className={`nookpane-shape-cell${on ? " active" : ""}`} data-shape={e.id}
                  onClick={() => props.onPickShape(e.id)}>
                  <ShapeIcon kind={e.id} />
                </button>
              );
            })}
          </div>
        </div>
      ))}
      <button type="button" role="menuitem" onClick={props.onPickConnector}
        className={`nookpane-shape-connector${props.tool === "connector" ? " active" : ""}`}>
        {t("tool.connectorMenu")}
      </button>
    </div>
  );
}

export interface PresetRef {
  kind: InkKind;
  index: number;
}

const PEN_MODES: readonly [ToolId, string][] = [
  ["pen", "tool.pen"],
  ["highlighter", "tool.highlighter"],
  ["eraser", "tool.eraser"],
  ["precisionEraser", "tool.precisionEraser"],
];

export function PenTray(props: {
  tool: string;
  presets: DrawingPresets;
  editing: PresetRef | null;
  onMode: (tool: ToolId) => void;
  onChoose: (kind: InkKind, index: number) => void;
  onEdit: (kind: InkKind, index: number) => void;
  onWidth: (ref: PresetRef, width: number) => void;
  onDone: () => void;
}) {
  const t = useLocale().t;
  const { tool, presets, editing } = props;
  const kind: InkKind = tool === "highlighter" ? "highlighter" : "pen";
  // The erasers have no presets; every other tool shows the pen's.
  const showPresets = tool !== "eraser" && tool !== "precisionEraser";
  const active = kind === "pen" ? presets.activePen : presets.activeHighlighter;
  const edited = editing ? presets[editing.kind][editing.index] : undefined;
  const onWidth = (text: string) => editing && props.onWidth(editing, presetWidthFromInput(text));
  return (
    <div className="nookpane-flyout nookpane-pen-tray" role="menu">
      <div className="nookpane-pen-modes">
        {PEN_MODES.map(([id, label]) => (
          <button key={id} type="button" role="menuitem" className={`nookpane-pen-mode${tool === id ? " active" : ""}`}
            data-mode={id} onClick={() => props.onMode(id)}>
            {t(label)}
          </button>
        ))}
      </div>
      {showPresets ? (
        <div className="nookpane-pen-presets">
          <div className="nookpane-pen-presets-title">{t(kind === "highlighter" ? "tool.highlighterPresets" : "tool.penPresets")}</div>
          <div className="nookpane-pen-presets-row">
            {presets[kind].map((p, i) => {
              const dot = Math.min(18, 4 + p.width);
              return (
                <button key={i} type="button" role="menuitem" title={t("tool.presetHint")} data-preset={i}
                  className={`nookpane-pen-preset${i === active ? " active" : ""}`}
                  style={{ borderColor: p.color, background: p.color }}
                  onClick={() => props.onChoose(kind, i)}
                  onDoubleClick={(e) => {
                    e.preventDefault();
                    e.stopPropagation();
                    props.onEdit(kind, i);
                  }}>
                  <span className="nookpane-pen-preset-dot" style={{ width: dot, height: dot }} />
                </button>
              );
            })}
          </div>
        </div>
      ) : null}
      {editing && edited ? (
        <div className="nookpane-pen-edit">
          <span className="nookpane-pen-edit-title">{t("tool.width")}</span>
          <input type="range" min={1} max={64} value={edited.width} aria-label={t("tool.width")}
            onChange={(e) => onWidth(e.target.value)} />
          <input type="number" min={1} max={64} value={edited.width} aria-label={t("tool.width")}
            className="nookpane-pen-width" onChange={(e) => onWidth(e.target.value)} />
          <button type="button" className="nookpane-btn" onClick={props.onDone}>{t("tool.done")}</button>
        </div>
      ) : null}
    </div>
  );
}

const frameIcon = (children: ReactNode) => (
  <svg width={28} height={28} viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth={1.6}
    strokeLinecap="round" strokeLinejoin="round" aria-hidden="true">
    {children}
  </svg>
);

const FRAME_ICONS: Readonly<Record<string, ReactNode>> = {
  custom: <path d="M4 8V4h4M16 4h4v4M20 16v4h-4M8 20H4v-4" />,
  a4: <rect x={7} y={2.5} width={10} height={19} />,
  letter: <rect x={6} y={3} width={12} height={18} />,
  r16x9: <rect x={2} y={6.5} width={20} height={11} />,
  r4x3: <rect x={3} y={5.25} width={18} height={13.5} />,
  r1x1: <rect x={5} y={5} width={14} height={14} />,
  mobile: <><rect x={8} y={2} width={8} height={20} rx={1.5} /><path d="M11 19h2" /></>,
  tablet: <><rect x={5} y={3} width={14} height={18} rx={1.5} /><path d="M11 18.5h2" /></>,
  desktop: <><rect x={3} y={5} width={18} height={14} rx={1} /><path d="M5.5 7.5h.01M7.5 7.5h.01M9.5 7.5h.01" /></>,
};

export function FrameMenu(props: { framePreset: string; onPick: (id: string) => void }) {
  const { locale } = useLocale();
  return (
    <div className="nookpane-flyout nookpane-frame-menu" role="menu">
      {FRAME_PRESETS.map((p) => {
        const label = framePresetLabel(p.id, locale);
        const on = props.framePreset === p.id;
        return (
          <button key={p.id} type="button" role="menuitem" title={label} aria-pressed={on} data-frame={p.id}
            className={`nookpane-frame-cell${on ? " active" : ""}`} onClick={() => props.onPick(p.id)}>
            {frameIcon(FRAME_ICONS[p.id])}
            <span>{label}</span>
          </button>
        );
      })}
    </div>
  );
}

/** The web-card form; its texts are Chinese in every language. */
export function WebForm(props: {
  draft: string;
  onDraft: (text: string) => void;
  onAdd: (address: string) => void;
  onPickLocal?: () => void;
  onClose: () => void;
}) {
  const field = useRef<HTMLInputElement | null>(null);
  useEffect(() => field.current?.focus(), []);
  const add = () => {
    props.onAdd(props.draft);
    props.onDraft("");
    props.onClose();
  };
  return (
    <div className="nookpane-flyout nookpane-web-menu" role="dialog">
      <input ref={field} type="text" className="nookpane-field" aria-label="网页 URL" placeholder="https://example.com"
        value={props.draft} onChange={(e) => props.onDraft(e.target.value)}
        onKeyDown={(e) => {
          if (e.key === "Enter") {
            e.preventDefault();
            add();
          } else if (e.key === "Escape") {
            e.preventDefault();
            props.onClose();
          }
        }} />
      <div className="nookpane-web-menu-actions">
        <button type="button" className="nookpane-btn nookpane-btn-primary" data-nookpane-web-add="" onClick={add}>添加网页</button>
        {props.onPickLocal ? (
          <button type="button" className="nookpane-btn" onClick={() => {
            props.onPickLocal?.();
            props.onClose();
          }}>本地 HTML…</button>
        ) : null}
      </div>
      <div className="nookpane-web-menu-hint">远程站点受 X-Frame-Options 限制；本地 HTML 会存入 .nook assets。</div>
    </div>
  );
}
