// The vertical tool strip over the board. It keeps no tool state of its own: the board shell passes the tool,
// the creation choices and four flyout flags in and takes every change back through callbacks. Only the web
// form and the preset being edited live here.

import { useEffect, useRef, useState } from "react";
import type { ContentPalette } from "../../board/palette";
import { shapeTitle } from "../../board/shapes";
import { swatchSlot } from "../../board/palette";
import type { DrawingPresets, InkKind } from "../../settings/drawingPresets";
import { useLocale } from "../../settings/messages";
import { FrameMenu, PenTray, ShapesMenu, StickyPalette, WebForm, type PresetRef } from "./Flyouts";
import {
  anyFlyoutOpen,
  isPenFamily,
  pressToolButton,
  type Flyouts,
  type ToolbarButton,
  type ToolId,
} from "./toolbarRules";

export interface LeftToolbarProps {
  tool: string;
  stickyFill: string;
  shapeKind: string;
  framePreset: string;
  drawingPresets: DrawingPresets;
  /** The sticky swatches come from here. */
  palette: ContentPalette;
  stickyOpen: boolean;
  shapesOpen: boolean;
  penOpen: boolean;
  framesOpen: boolean;
  hasSelection?: boolean;
  onToolChange(tool: ToolId): void;
  onStickyFillChange(fill: string, slot?: string): void;
  onShapeKindChange(kind: string): void;
  onFramePresetChange(id: string): void;
  onStickyOpenChange(open: boolean): void;
  onShapesOpenChange(open: boolean): void;
  onPenOpenChange(open: boolean): void;
  onFramesOpenChange(open: boolean): void;
  onDrawingPresetsChange(presets: DrawingPresets): void;
  onCreateFrameAroundSelection?(): void;
  /** The three buttons that act at once are disabled while their callback is missing. */
  onAddKanban?(): void;
  onAddWebRemote(address: string): void;
  onPickLocalWeb?(): void;
  onPickImage?(): void;
  onPickVideo?(): void;
}

const INK_LABELS: Readonly<Record<string, string>> = {
  highlighter: "tool.highlighter",
  eraser: "tool.eraser",
  precisionEraser: "tool.precisionEraser",
};

export function LeftToolbar(props: LeftToolbarProps) {
  const { locale, t } = useLocale();
  const { tool } = props;
  const [webOpen, setWebOpen] = useState(false);
  const [webDraft, setWebDraft] = useState("");
  const [editing, setEditing] = useState<PresetRef | null>(null);
  const aside = useRef<HTMLElement | null>(null);
  const flyouts: Flyouts = {
    sticky: props.stickyOpen,
    shapes: props.shapesOpen,
    pen: props.penOpen,
    frames: props.framesOpen,
    web: webOpen,
  };

  const latest = useRef(props);
  latest.current = props;
  const setFlyouts = (next: Flyouts) => {
    const p = latest.current;
    if (next.sticky !== p.stickyOpen) p.onStickyOpenChange(next.sticky);
    if (next.shapes !== p.shapesOpen) p.onShapesOpenChange(next.shapes);
    if (next.pen !== p.penOpen) p.onPenOpenChange(next.pen);
    if (next.frames !== p.framesOpen) p.onFramesOpenChange(next.frames);
    setWebOpen(next.web);
    if (!next.pen) setEditing(null);
  };

  // A press anywhere outside the toolbar closes every flyout; the press itself goes on to its target.
  const open = anyFlyoutOpen(flyouts);
  useEffect(() => {
    if (!open) return;
    const onPress = (e: PointerEvent) => {
      if (aside.current && e.target instanceof Node && aside.current.contains(e.target)) return;
      setFlyouts({ sticky: false, shapes: false, pen: false, frames: false, web: false });
      setEditing(null);
    };
    window.addEventListener("pointerdown", onPress, true);
    return () => window.removeEventListener("pointerdown", onPress, true);
  }, [open]); // eslint-disable-line react-hooks/exhaustive-deps

  const press = (button: ToolbarButton) => {
    const p = latest.current;
    const outcome = pressToolButton(button, {
      tool,
      flyouts,
      canFrameSelection: !!p.hasSelection && !!p.onCreateFrameAroundSelection,
    });
    setFlyouts(outcome.flyouts);
    if (outcome.tool) p.onToolChange(outcome.tool);
    switch (outcome.action) {
      case "frameAroundSelection":
        p.onCreateFrameAroundSelection?.();
        break;
      case "addKanban":
        p.onAddKanban?.();
        break;
      case "pickImage":
        p.onPickImage?.();
        break;
      case "pickVideo":
        p.onPickVideo?.();
        break;
    }
  };

  const choosePreset = (kind: InkKind, index: number) => {
    const presets = props.drawingPresets;
    props.onDrawingPresetsChange(kind === "pen" ? { ...presets, activePen: index } : { ...presets, activeHighlighter: index });
    props.onToolChange(kind);
  };

  const button = (
    id: ToolbarButton,
    label: string,
    title: string,
    active: boolean,
    extra: { className?: string; disabled?: boolean; attrs?: Record<string, string> } = {},
  ) => (
    <button type="button" title={title} aria-label={label} aria-pressed={active} disabled={extra.disabled}
      className={`nookpane-tool${extra.className ? ` ${extra.className}` : ""}${active ? " active" : ""}`}
      data-tool-button={id} onClick={() => press(id)} {...extra.attrs}>
      {label}
    </button>
  );

  const handLabel = tool === "hand";
  const shapesLabel =
    tool === "connector" ? t("tool.connector") : tool === "shape" ? shapeTitle(props.shapeKind, locale) : t("tool.shapes");
  const shapesTitle = tool === "connector" || tool === "shape" ? shapesLabel : t("tool.shapesTitle");
  const penLabel = t(INK_LABELS[tool] ?? "tool.pen");

  return (
    <aside ref={aside} className="nookpane-leftbar" aria-label={t("tool.toolbar")}>
      {button("select", t(handLabel ? "tool.hand" : "tool.select"), t(handLabel ? "tool.handTitle" : "tool.selectTitle"),
        tool === "select" || tool === "hand")}
      <div className="nookpane-tool-wrap">
        {button("sticky", t("tool.sticky"), t("tool.stickyTitle"), tool === "sticky")}
        {props.stickyOpen && tool === "sticky" ? (
          <StickyPalette palette={props.palette} fill={props.stickyFill} onPick={(hex, name) => {
            props.onStickyFillChange(hex, swatchSlot(name));
            props.onStickyOpenChange(false);
            props.onToolChange("sticky");
          }} />
        ) : null}
      </div>
      {button("text", t("tool.text"), t("tool.textTitle"), tool === "text")}
      {button("code", t("tool.code"), t("tool.codeTitle"), tool === "code")}
      <div className="nookpane-tool-wrap">
        {button("shapes", shapesLabel, shapesTitle, tool === "shape" || tool === "connector", { className: "nookpane-tool-shape" })}
        {props.shapesOpen ? (
          <ShapesMenu tool={tool} shapeKind={props.shapeKind}
            onPickShape={(kind) => {
              props.onShapeKindChange(kind);
              props.onToolChange("shape");
              props.onShapesOpenChange(false);
            }}
            onPickConnector={() => {
              props.onToolChange("connector");
              props.onShapesOpenChange(false);
            }} />
        ) : null}
      </div>
      <div className="nookpane-tool-wrap">
        {button("pen", penLabel, t("tool.penTitle"), isPenFamily(tool), { className: "nookpane-tool-pen" })}
        {props.penOpen ? (
          <PenTray tool={tool} presets={props.drawingPresets} editing={editing}
            onMode={(mode) => {
              setFlyouts({ ...flyouts, sticky: false, shapes: false, frames: false, web: false, pen: true });
              props.onToolChange(mode);
              setEditing(null);
            }}
            onChoose={(kind, index) => {
              choosePreset(kind, index);
              setEditing(null);
            }}
            onEdit={(kind, index) => {
              setEditing({ kind, index });
              choosePreset(kind, index);
            }}
            onWidth={(ref, width) => {
              const presets = props.drawingPresets;
              const list = presets[ref.kind].map((p, i) => (i === ref.index ? { ...p, width } : p));
              props.onDrawingPresetsChange({ ...presets, [ref.kind]: list });
            }}
            onDone={() => setEditing(null)} />
        ) : null}
      </div>
      <div className="nookpane-tool-wrap">
        {button("frame", t("tool.frame"), t(props.hasSelection ? "tool.frameWrapTitle" : "tool.frameTitle"), tool === "frame")}
        {props.framesOpen && tool === "frame" ? (
          <FrameMenu framePreset={props.framePreset} onPick={(id) => {
            props.onFramePresetChange(id);
            props.onToolChange("frame");
            props.onFramesOpenChange(false);
          }} />
        ) : null}
      </div>
      {button("kanban", t("tool.kanban"), t("tool.kanbanTitle"), false, { disabled: !props.onAddKanban })}
      <div className="nookpane-tool-wrap">
        {button("web", "网页", "网页 / Web card", webOpen, { attrs: { "data-nookpane-web-tool": "" } })}
        {webOpen ? (
          <WebForm draft={webDraft} onDraft={setWebDraft} onAdd={(address) => props.onAddWebRemote(address)} onPickLocal={props.onPickLocalWeb}
            onClose={() => setWebOpen(false)} />
        ) : null}
      </div>
      {button("image", t("tool.image"), t("tool.imageTitle"), false, { disabled: !props.onPickImage })}
      {button("video", t("tool.video"), t("tool.videoTitle"), false, { disabled: !props.onPickVideo })}
    </aside>
  );
}
