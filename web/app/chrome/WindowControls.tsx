import { useEffect, useState } from "react";
import { isDesktopShell, listen, WINDOW_RESIZED, type UnlistenFn } from "../../shell/bridge";
import { close, isMaximized, minimize, toggleMaximize } from "../../shell/window";
import { useT } from "../../settings/messages";
import { windowRequest } from "./windowCaption";

export interface WindowApi {
  inShell(): boolean;
  isMaximized(): Promise<boolean>;
  onResized(handler: () => void): Promise<UnlistenFn>;
  minimize(): Promise<unknown>;
  toggleMaximize(): Promise<unknown>;
  close(): Promise<unknown>;
}

const shellWindowApi: WindowApi = {
  inShell: isDesktopShell,
  isMaximized,
  onResized: (handler) => listen(WINDOW_RESIZED, handler),
  minimize,
  toggleMaximize,
  close,
};

/** Whether the window is maximised, read at mount and after every resize; nothing is kept past unmount. */
export function useMaximized(api: WindowApi): boolean {
  const [maximized, setMaximized] = useState(false);
  useEffect(() => {
    if (!api.inShell()) return;
    let live = true;
    let unlisten: UnlistenFn | null = null;
    const query = () =>
      api.isMaximized().then(
        (value) => live && setMaximized(value),
        (error: unknown) => console.warn("nookpane window:", error),
      );
    void query();
    api.onResized(() => void query()).then(
      (stop) => (live ? (unlisten = stop) : stop()),
      (error: unknown) => console.warn("nookpane window:", error),
    );
    return () => {
      live = false;
      unlisten?.();
    };
  }, [api]);
  return maximized;
}

const glyph = { width: 12, height: 12, viewBox: "0 0 12 12", fill: "none", stroke: "currentColor", strokeWidth: 1.25 } as const;

export function WindowControls({ api = shellWindowApi }: { api?: WindowApi }) {
  const t = useT();
  const maximized = useMaximized(api);
  if (!api.inShell()) return null;
  const maxLabel = t(maximized ? "window.restore" : "window.maximize");
  return (
    <div className="nookpane-window-controls">
      <button type="button" className="nookpane-win-btn" title={t("window.minimize")} aria-label={t("window.minimize")}
        onClick={() => windowRequest(api.minimize)}>
        <svg {...glyph} aria-hidden="true"><path d="M2 6h8" /></svg>
      </button>
      <button type="button" className="nookpane-win-btn" title={maxLabel} aria-label={maxLabel}
        onClick={() => windowRequest(api.toggleMaximize)}>
        <svg {...glyph} aria-hidden="true">
          {maximized ? <><rect x="2" y="4" width="6" height="6" /><path d="M4 4V2h6v6H8" /></> : <rect x="2" y="2" width="8" height="8" />}
        </svg>
      </button>
      <button type="button" className="nookpane-win-btn nookpane-win-btn-close" title={t("window.close")} aria-label={t("window.close")}
        onClick={() => windowRequest(api.close)}>
        <svg {...glyph} aria-hidden="true"><path d="M2.5 2.5l7 7M9.5 2.5l-7 7" /></svg>
      </button>
    </div>
  );
}
