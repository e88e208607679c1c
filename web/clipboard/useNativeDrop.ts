// The board's side of drops from other programs: listens for the host's drop event while the board is shown.

import { useEffect, useRef } from "react";
import type { BoardEditor } from "../board";
import { lastSegment } from "../board/kinds/paths";
import { isDesktopShell, listen } from "../shell/bridge";
import { isOverWorkspacePanel } from "../app/workspace/panelDrop";
import type { VideoImportRequest } from "../app/video/importChoice";
import type { SetToast } from "../app/Toast";
import { cancelUrlFetch } from "../ai/urlFetch";
import type { ClipboardActions, Translate } from "./clipboardActions";
import { dropImports } from "./dropProgress";
import { createNativeDropHandler, nativeDropToWorld, type NativeDropPayload } from "./nativeDrop";

export const NATIVE_DROP_EVENT = "nookpane-native-drop";

export interface NativeDropHookDeps {
  editor: BoardEditor;
  clipboard: ClipboardActions | undefined;
  offerImport(request: VideoImportRequest): void;
  toast: SetToast | undefined;
  status?: (text: string) => void;
  t: Translate;
}

export function useNativeDrop(deps: NativeDropHookDeps): void {
  const latest = useRef(deps);
  latest.current = deps;
  useEffect(() => {
    if (!isDesktopShell()) return;
    const current = () => latest.current;
    const imports = dropImports(() => ({
      setToast: (text, options) => current().toast?.(text, options),
      setStatus: (text) => current().status?.(text),
      t: current().t,
      cancelFetch: cancelUrlFetch,
    }));
    const handle = createNativeDropHandler({
      now: () => performance.now(),
      placePaths: async (paths, at) => (await current().clipboard?.handleDropPaths(paths, at)) ?? 0,
      offerImport: (kind, paths, at) => {
        const host = document.querySelector(".nookpane-canvas-host")?.getBoundingClientRect();
        const v = current().editor.getMeta().viewport;
        const screen = { x: (host?.left ?? 0) + at.x * v.zoom + v.x, y: (host?.top ?? 0) + at.y * v.zoom + v.y };
        current().offerImport({ items: paths.map((path) => ({ name: lastSegment(path), path })), kind, world: at, screen });
      },
      startImport: () => imports.start(),
      loadUrl: async (url, all, options) => {
        const web = await import("./dropWebImages");
        const referer = web.pinBoardReferer(all) ?? web.dropReferer(all, "") ?? undefined;
        return web.loadDroppedUrlAsImage(url, referer, options);
      },
      placeImage: async (image, at) => {
        const { editor } = current();
        const { embedImageBytes } = await import("../canvas/media/imageImport");
        editor.setSelection([await embedImageBytes(editor, image.bytes, image.name, at.x, at.y)]);
      },
      toWorld: (x, y) => {
        const host = document.querySelector(".nookpane-canvas-host")?.getBoundingClientRect() ?? { left: 0, top: 0 };
        return nativeDropToWorld(x, y, window.devicePixelRatio, host, current().editor.getMeta().viewport);
      },
      unsupported: () => current().toast?.(current().t("clipboard.dropUnsupported")),
    });
    let stop: (() => void) | null = null;
    let gone = false;
    listen<NativeDropPayload>(NATIVE_DROP_EVENT, (event) => {
      // The workspace panel takes the drops made on it.
      if (isOverWorkspacePanel(event.payload.x, event.payload.y, window.devicePixelRatio)) return;
      void handle(event.payload).catch((error: unknown) => console.warn("native drop failed:", error));
    })
      .then((unlisten) => (gone ? unlisten() : (stop = unlisten)))
      .catch((error: unknown) => console.warn("nookpane-native-drop listen failed:", error));
    return () => {
      gone = true;
      stop?.();
    };
  }, []);
}
