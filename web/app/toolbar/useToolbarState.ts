// The board shell's share of the left toolbar: the four flyout flags (so the keyboard can open them too), the
// colour of the next sticky, the next shape kind and frame preset, and the drawing presets with the brush the
// canvas draws with.

import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { PALETTES, highlighterSlot, penSlot, swatchSlot } from "../../board/palette";
import type { ContentPalette } from "../../board/palette";
import {
  inkBrushFromPresets,
  loadDrawingPresets,
  resolveDrawingPresetColors,
  saveDrawingPresets,
  type DrawingPresets,
} from "../../settings/drawingPresets";
import type { CreationProps } from "../../tools/creation";
import { useOverlayRegistration } from "../overlays";

export interface ToolbarState {
  stickyOpen: boolean;
  shapesOpen: boolean;
  penOpen: boolean;
  framesOpen: boolean;
  setStickyOpen(open: boolean): void;
  setShapesOpen(open: boolean): void;
  setPenOpen(open: boolean): void;
  setFramesOpen(open: boolean): void;
  /** Closes the sticky palette, shapes menu, pen tray and frame menu. */
  closeFlyouts(): void;
  stickyFill: string;
  setStickyFill(fill: string, slot?: string): void;
  shapeKind: string;
  setShapeKind(kind: string): void;
  framePreset: string;
  setFramePreset(id: string): void;
  /** The presets with the theme's ink colours, as shown and drawn with. */
  drawingPresets: DrawingPresets;
  onDrawingPresetsChange(presets: DrawingPresets): void;
  /** What the creating tools read at each press. */
  creation: CreationProps;
}

/** Widths and the two active indices of an edit merged into the stored presets; colours stay as stored. */
export function mergePresetEdit(stored: DrawingPresets, edited: DrawingPresets): DrawingPresets {
  const widths = (list: DrawingPresets["pen"], from: DrawingPresets["pen"]) =>
    list.map((p, i) => ({ ...p, width: from[i]?.width ?? p.width }));
  return {
    pen: widths(stored.pen, edited.pen),
    highlighter: widths(stored.highlighter, edited.highlighter),
    activePen: edited.activePen,
    activeHighlighter: edited.activeHighlighter,
  };
}

const DEFAULT_STICKY_FILLS = new Set(Object.values(PALETTES).map((p) => p.content.stickyDefault.toLowerCase()));

/** A sticky colour left at a theme's default follows the new default; a colour the user chose stays. */
export function stickyFillForPalette(fill: string, palette: ContentPalette): string {
  return DEFAULT_STICKY_FILLS.has(fill.toLowerCase()) ? palette.stickyDefault : fill;
}

export function useToolbarState(tool: string, palette: ContentPalette): ToolbarState {
  const [stickyOpen, setStickyOpen] = useState(false);
  const [shapesOpen, setShapesOpen] = useState(false);
  const [penOpen, setPenOpen] = useState(false);
  const [framesOpen, setFramesOpen] = useState(false);
  useOverlayRegistration("left:sticky", stickyOpen, () => setStickyOpen(false));
  useOverlayRegistration("left:shapes", shapesOpen, () => setShapesOpen(false));
  useOverlayRegistration("left:pen", penOpen, () => setPenOpen(false));
  useOverlayRegistration("left:frames", framesOpen, () => setFramesOpen(false));
  const closeFlyouts = useCallback(() => {
    setStickyOpen(false);
    setShapesOpen(false);
    setPenOpen(false);
    setFramesOpen(false);
  }, []);

  const [sticky, setSticky] = useState(() => ({ fill: palette.stickyDefault, slot: swatchSlot("Light Yellow") }));
  const setStickyFill = useCallback((fill: string, slot?: string) => {
    setSticky((prev) => ({ fill, slot: slot ?? prev.slot }));
  }, []);
  useEffect(() => {
    setSticky((prev) => {
      const fill = stickyFillForPalette(prev.fill, palette);
      return fill === prev.fill ? prev : { ...prev, fill };
    });
  }, [palette.stickyDefault]); // eslint-disable-line react-hooks/exhaustive-deps

  const [shapeKind, setShapeKind] = useState("rect");
  const [framePreset, setFramePreset] = useState("custom");

  const [stored, setStored] = useState(loadDrawingPresets);
  const storedRef = useRef(stored);
  storedRef.current = stored;
  const onDrawingPresetsChange = useCallback((edited: DrawingPresets) => {
    const next = mergePresetEdit(storedRef.current, edited);
    storedRef.current = next;
    setStored(next);
    saveDrawingPresets(next);
  }, []);
  const drawingPresets = useMemo(() => resolveDrawingPresetColors(stored, palette), [stored, palette]);

  const creation = useMemo<CreationProps>(() => {
    const kind = tool === "highlighter" ? "highlighter" : "pen";
    const index = kind === "pen" ? drawingPresets.activePen : drawingPresets.activeHighlighter;
    const brush = inkBrushFromPresets(drawingPresets, kind);
    return {
      stickyFill: sticky.fill,
      stickyFillSlot: sticky.slot,
      shapeKind,
      framePreset,
      inkBrush: { ...brush, strokeSlot: kind === "pen" ? penSlot(index) : highlighterSlot(index) },
    };
  }, [drawingPresets, tool, sticky, shapeKind, framePreset]);

  return {
    stickyOpen,
    shapesOpen,
    penOpen,
    framesOpen,
    setStickyOpen,
    setShapesOpen,
    setPenOpen,
    setFramesOpen,
    closeFlyouts,
    stickyFill: sticky.fill,
    setStickyFill,
    shapeKind,
    setShapeKind,
    framePreset,
    setFramePreset,
    drawingPresets,
    onDrawingPresetsChange,
    creation,
  };
}
