// What a press on each left-toolbar button does to the tool and the flyouts, as one pure function, so the
// rules can be read in one place and checked as a table.

import type { ShellTool } from "../../actions";

export type ToolId = ShellTool;

export type ToolbarButton =
  | "select"
  | "sticky"
  | "text"
  | "code"
  | "shapes"
  | "pen"
  | "frame"
  | "kanban"
  | "web"
  | "image"
  | "video";

export interface Flyouts {
  sticky: boolean;
  shapes: boolean;
  pen: boolean;
  frames: boolean;
  web: boolean;
}

export type ToolbarAction = "frameAroundSelection" | "addKanban" | "pickImage" | "pickVideo";

export interface ButtonPress {
  tool: string;
  flyouts: Flyouts;
  /** The board has a selection and the shell can frame it. */
  canFrameSelection: boolean;
}

export interface ButtonOutcome {
  /** The tool afterwards; absent when the press leaves it alone. */
  tool?: ToolId;
  flyouts: Flyouts;
  action?: ToolbarAction;
}

export const NO_FLYOUTS: Readonly<Flyouts> = Object.freeze({ sticky: false, shapes: false, pen: false, frames: false, web: false });

const PEN_FAMILY = new Set(["pen", "highlighter", "eraser", "precisionEraser"]);

export function isPenFamily(tool: string): boolean {
  return PEN_FAMILY.has(tool);
}

export function anyFlyoutOpen(f: Flyouts): boolean {
  return f.sticky || f.shapes || f.pen || f.frames || f.web;
}

export function pressToolButton(button: ToolbarButton, state: ButtonPress): ButtonOutcome {
  const { tool, flyouts } = state;
  switch (button) {
    case "select":
      return { tool: tool === "select" ? "hand" : "select", flyouts: { ...NO_FLYOUTS } };
    case "sticky":
      return { tool: "sticky", flyouts: { ...flyouts, shapes: false, pen: false, frames: false, sticky: true } };
    case "text":
    case "code":
      return { tool: button, flyouts: { ...NO_FLYOUTS } };
    case "shapes": {
      const next = { ...flyouts, sticky: false, pen: false, frames: false, shapes: !flyouts.shapes };
      return flyouts.shapes ? { flyouts: next } : { tool: "shape", flyouts: next };
    }
    case "pen": {
      const next = { ...NO_FLYOUTS, pen: !flyouts.pen };
      if (flyouts.pen) return { flyouts: next };
      // Opening the tray keeps an eraser or the highlighter the user had; anything else becomes the pen.
      return { tool: tool !== "pen" && isPenFamily(tool) ? (tool as ToolId) : "pen", flyouts: next };
    }
    case "frame": {
      const rest = { ...flyouts, sticky: false, shapes: false, pen: false };
      if (state.canFrameSelection) return { flyouts: { ...rest, frames: false }, action: "frameAroundSelection" };
      const next = { ...rest, frames: !flyouts.frames };
      return flyouts.frames ? { flyouts: next } : { tool: "frame", flyouts: next };
    }
    case "kanban":
      return { flyouts, action: "addKanban" };
    case "web":
      return { flyouts: { ...NO_FLYOUTS, web: !flyouts.web } };
    case "image":
      return { flyouts: { ...NO_FLYOUTS }, action: "pickImage" };
    case "video":
      return { flyouts: { ...NO_FLYOUTS }, action: "pickVideo" };
  }
}

/** A preset's width as typed into its field: a number clamped to 1..64, and 1 for anything that is not one. */
export function presetWidthFromInput(text: string): number {
  const n = Number(text);
  if (Number.isNaN(n)) return 1;
  return Math.min(64, Math.max(1, n));
}

export type WebAddress = { kind: "empty" } | { kind: "invalid" } | { kind: "ok"; url: string };

/** A typed web address: trimmed, "https://" put in front unless it names http or https, then parsed. */
export function normalizeWebAddress(text: string): WebAddress {
  const trimmed = text.trim();
  if (!trimmed) return { kind: "empty" };
  const candidate = /^https?:\/\//i.test(trimmed) ? trimmed : `https://${trimmed}`;
  // The card keeps the address as typed; parsing only proves that it is a valid absolute one.
  try {
    new URL(candidate);
  } catch {
    return { kind: "invalid" };
  }
  return { kind: "ok", url: candidate };
}
