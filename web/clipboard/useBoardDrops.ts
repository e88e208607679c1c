// The board's drop handling while the board is shown: the page's own drop events and, in the desktop program,
// the host's reports of drops from other programs. Both share one debounce and one Cancel.

import { useEffect, useRef } from "react";
import type { BoardEditor } from "../board";
import { arrangeInGrid } from "../board/ops/grid";
import { isDesktopShell, listen } from "../shell/bridge";
import { readFile, stat } from "../shell/fs";
import { NATIVE_DROP_EVENT } from "../shell/commands";
import { carriesAnything, isOverWorkspacePanel } from "../app/workspace/panelDrop";
import type { VideoImportRequest } from "../app/video/importChoice";
import type { SetToast } from "../app/Toast";
import { cancelUrlFetch } from "../ai/urlFetch";
import type { Translate } from "./clipboardActions";
import { createBoardDropHandlers } from "./boardDrop";
import { stageDroppedOsFile } from "./dropFiles";
import { dropImports } from "./dropProgress";
import { type DropBoard, dropGate } from "./dropImport";
import { createNativeDropHandler, nativeDropToWorld, type NativeDropPayload } from "./nativeDrop";
import { PIN_BOARD_REFERER } from "./pinBoard";

export interface BoardDropHookDeps {
  editor: BoardEditor;
  offerImport(request: VideoImportRequest): void;
  toast: SetToast | undefined;
  status?: (text: string) => void;
  t: Translate;
}

const canvasHostRect = () => document.querySelector(".nookpane-canvas-host")?.getBoundingClientRect() ?? { left: 0, top: 0 };

export function useBoardDrops(deps: BoardDropHookDeps): void {
  const latest = useRef(deps);
  latest.current = deps;
  useEffect(() => {
    const current = () => latest.current;
    const imports = dropImports(() => ({
      setToast: (text, options) => current().toast?.(text, options),
      setStatus: (text) => current().status?.(text),
      t: current().t,
      cancelFetch: cancelUrlFetch,
    }));
    // The hook lives only while a board is shown.
    const gate = dropGate(() => performance.now());
    const editor = () => current().editor;
    const board: DropBoard = {
      embedImage: async (bytes, name, at) => (await import("../canvas/media/imageImport")).embedImageBytes(editor(), bytes, name, at.x, at.y),
      addNestedBoard: async (path, at) => (await import("../canvas/media/nestedBoardThumb")).addNestedBoardWithThumb(editor(), path, at.x, at.y),
      addFileLink: async (path, at) => (await import("../canvas/media/fileLinks")).addFileLinkWithIcon(editor(), path, at.x, at.y),
      readFile,
      migrateLegacyBoardPath: async (path) => (await import("../board/fileHost")).migrateLegacyBoardPath(path),
      legacyRenameFailed: () => current().toast?.(current().t("file.legacyRenameFailed"), { tone: "error" }),
      arrange: (ids, at) => {
        const ed = editor();
        ed.transact(() => arrangeInGrid(ed, ids, at, "topLeft"));
        ed.setSelection(ids.filter((id) => ed.getNode(id)));
      },
      offerImport: (request) => current().offerImport(request),
      status: (text) => current().status?.(text),
    };
    // The page's own drop points are CSS pixels already.
    const toWorld = (clientX: number, clientY: number) => nativeDropToWorld(clientX, clientY, 1, canvasHostRect(), editor().getMeta().viewport);

    const dom = createBoardDropHandlers({
      gate,
      imports,
      board,
      toWorld,
      collect: async (dt, options) => (await import("./dropTransfer")).collectDroppedImages(dt, options),
      stage: stageDroppedOsFile,
    });
    const onDragOver = (event: DragEvent) => dom.onBoardDragOver(event);
    const onDrop = (event: DragEvent) => void dom.onBoardDrop(event);
    window.addEventListener("dragenter", onDragOver);
    window.addEventListener("dragover", onDragOver);
    window.addEventListener("drop", onDrop);

    let stop: (() => void) | null = null;
    let gone = false;
    if (isDesktopShell()) {
      const handle = createNativeDropHandler({
        gate,
        imports,
        board,
        web: async () => ({ ...(await import("./dropWebImages")), pinBoardRefererUrl: PIN_BOARD_REFERER }),
        fileSize: async (path) => (await stat(path)).size,
        toWorld: (x, y) => nativeDropToWorld(x, y, window.devicePixelRatio, canvasHostRect(), editor().getMeta().viewport),
        toScreen: (x, y) => {
          const ratio = window.devicePixelRatio > 0 ? window.devicePixelRatio : 1;
          return { x: x / ratio, y: y / ratio };
        },
      });
      listen<NativeDropPayload>(NATIVE_DROP_EVENT, (event) => {
        // The workspace panel takes the drops made on it; one that brought nothing is reported here.
        const p = event.payload;
        if (carriesAnything(p) && isOverWorkspacePanel(p.x, p.y, window.devicePixelRatio)) return;
        void handle(event.payload);
      })
        .then((unlisten) => (gone ? unlisten() : (stop = unlisten)))
        .catch((error: unknown) => console.warn("nookpane-native-drop listen failed:", error));
    }
    return () => {
      gone = true;
      stop?.();
      window.removeEventListener("dragenter", onDragOver);
      window.removeEventListener("dragover", onDragOver);
      window.removeEventListener("drop", onDrop);
    };
  }, []);
}
