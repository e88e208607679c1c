import { createContext, useContext } from "react";

/**
 * What the canvas input tells the board shell beyond editor changes: how a selection came about (for the
 * plain-selection rule), where the pointer is on the board (paste position), that a one-shot tool has placed
 * its node, and that a right-button drag should move the window. The shell provides it around the canvas host.
 */
export interface CanvasReports {
  /** A press on an unselected node made it the selection. */
  onPlainSelect(): void;
  /** A click without movement on a node that was already selected. */
  onClickSelected(): void;
  onPointerWorld(x: number, y: number): void;
  onToolUsed(): void;
  /** A right-button drag past its threshold (`first` once), then each further move until release. */
  onRightDragWindow(dx: number, dy: number, first: boolean): void;
}

const noop = () => {};
const NO_REPORTS: CanvasReports = {
  onPlainSelect: noop,
  onClickSelected: noop,
  onPointerWorld: noop,
  onToolUsed: noop,
  onRightDragWindow: noop,
};

export const CanvasReportsContext = createContext<CanvasReports>(NO_REPORTS);

export function useCanvasReports(): CanvasReports {
  return useContext(CanvasReportsContext);
}
