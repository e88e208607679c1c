// The board shell's web-card layer: cards placed in the canvas host's coordinates, links opened in the system
// browser, and the wheel over a card zooming the board at the pointer.

import { type RefObject, useCallback } from "react";
import type { BoardEditor } from "../../board";
import { nodeScreenRect } from "../../canvas/spatial/handles";
import { WebCardLayer } from "../../canvas/webCards/WebCardLayer";
import { openUrl } from "../../shell/opener";
import { wheelZoomAt } from "./input";

export function useWebCardLayer(editor: BoardEditor, hostRef: RefObject<HTMLDivElement | null>, navigating: boolean) {
  const screenRectFor = useCallback(
    (id: string) => {
      const node = editor.getNode(id);
      return node ? nodeScreenRect(node, editor.getMeta().viewport) : null;
    },
    [editor],
  );
  const onOpenLink = useCallback(
    (address: string) => void openUrl(address).catch((error: unknown) => console.warn("[nookpane] opening a link failed", error)),
    [],
  );
  const onZoomAt = useCallback(
    (clientX: number, clientY: number, deltaY: number) => {
      const box = hostRef.current?.getBoundingClientRect();
      const v = editor.getMeta().viewport;
      editor.setViewport(wheelZoomAt(v, clientX - (box?.left ?? 0), clientY - (box?.top ?? 0), deltaY));
    },
    [editor, hostRef],
  );
  return <WebCardLayer editor={editor} screenRectFor={screenRectFor} onOpenLink={onOpenLink} onZoomAt={onZoomAt} navigating={navigating} />;
}
