import { useCallback, useEffect, useRef, useState } from "react";
import type { SetStateAction } from "react";
import { isEditableTarget } from "../../tools/editableTarget";
import { isInkTool, toolAfterUse } from "./input";

export interface ToolState {
  tool: string;
  setTool: (next: SetStateAction<string>) => void;
  /** The canvas finished placing something with the current tool. */
  onToolUsed: () => void;
  spaceHeld: boolean;
  navigating: boolean;
}

/**
 * The current tool with its two temporary forms: Alt held switches to the last ink tool and back, Space held
 * navigates like the hand. `onFlyoutsClose` runs whenever a tool change should close the toolbar's flyouts.
 */
export function useToolState(onFlyoutsClose?: () => void): ToolState {
  const [tool, setToolState] = useState("select");
  const [spaceHeld, setSpaceHeld] = useState(false);
  const lastInk = useRef<"pen" | "highlighter">("pen");
  const beforeTemporaryInk = useRef<string | null>(null);
  const closeFlyouts = useRef(onFlyoutsClose);
  closeFlyouts.current = onFlyoutsClose;

  const setTool = useCallback((next: SetStateAction<string>) => {
    setToolState((prev) => {
      const value = typeof next === "function" ? next(prev) : next;
      if (isInkTool(value)) lastInk.current = value;
      return value;
    });
  }, []);

  const onToolUsed = useCallback(() => {
    setToolState((prev) => {
      const next = toolAfterUse(prev);
      if (next !== prev) closeFlyouts.current?.();
      return next;
    });
  }, []);

  useEffect(() => {
    const onDown = (e: KeyboardEvent) => {
      if (e.key !== "Alt" || e.repeat || isEditableTarget(e.target) || beforeTemporaryInk.current !== null) return;
      beforeTemporaryInk.current = tool;
      closeFlyouts.current?.();
      setToolState(lastInk.current);
    };
    const restore = () => {
      const before = beforeTemporaryInk.current;
      if (before === null) return;
      beforeTemporaryInk.current = null;
      setTool(before);
    };
    const onUp = (e: KeyboardEvent) => {
      if (e.key === "Alt") restore();
    };
    window.addEventListener("keydown", onDown);
    window.addEventListener("keyup", onUp);
    window.addEventListener("blur", restore);
    return () => {
      window.removeEventListener("keydown", onDown);
      window.removeEventListener("keyup", onUp);
      window.removeEventListener("blur", restore);
    };
  }, [tool, setTool]);

  useEffect(() => {
    const onDown = (e: KeyboardEvent) => {
      if (e.code !== "Space" || e.repeat || isEditableTarget(e.target)) return;
      e.preventDefault();
      setSpaceHeld(true);
    };
    const onUp = (e: KeyboardEvent) => {
      if (e.code === "Space") setSpaceHeld(false);
    };
    const onBlur = () => setSpaceHeld(false);
    window.addEventListener("keydown", onDown);
    window.addEventListener("keyup", onUp);
    window.addEventListener("blur", onBlur);
    return () => {
      window.removeEventListener("keydown", onDown);
      window.removeEventListener("keyup", onUp);
      window.removeEventListener("blur", onBlur);
    };
  }, []);

  return { tool, setTool, onToolUsed, spaceHeld, navigating: tool === "hand" || spaceHeld };
}
