import { useEffect, useState } from "react";
import type { BoardEditor } from "../../board";

/**
 * A counter that follows the editor's changes at most once per animation frame: however many changes arrive
 * within a frame, the component that reads it renders once.
 */
export function useFrameTick(editor: BoardEditor): number {
  const [tick, setTick] = useState(0);
  useEffect(() => {
    let frame = 0;
    const unsubscribe = editor.subscribe(() => {
      if (frame) return;
      frame = requestAnimationFrame(() => {
        frame = 0;
        setTick((t) => t + 1);
      });
    });
    return () => {
      unsubscribe();
      if (frame) cancelAnimationFrame(frame);
    };
  }, [editor]);
  return tick;
}
