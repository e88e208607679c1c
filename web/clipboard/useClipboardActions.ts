import { useRef, useState } from "react";
import { createClipboardActions, type ClipboardActions, type ClipboardDeps } from "./clipboardActions";

/** One set of clipboard actions for the window's life; each call reads the latest `deps`. */
export function useClipboardActions(deps: ClipboardDeps): ClipboardActions {
  const latest = useRef(deps);
  latest.current = deps;
  const [actions] = useState(() =>
    createClipboardActions({
      get editor() {
        return latest.current.editor;
      },
      setStatus: (text) => latest.current.setStatus(text),
      setToast: (text, options) => latest.current.setToast(text, options),
      getDoc: () => latest.current.getDoc(),
      ensureLazyAssets: (ids) => latest.current.ensureLazyAssets?.(ids) ?? Promise.resolve(),
      t: (key, params) => latest.current.t(key, params),
    }),
  );
  return actions;
}
