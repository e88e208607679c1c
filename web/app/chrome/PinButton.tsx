import { useT } from "../../settings/messages";

/** A push pin; pinned, the same pin broken by a slash: the "unpin" picture. */
export function IconPin({ pinned = false }: { pinned?: boolean }) {
  return (
    <svg width={16} height={16} viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth={1.5}
      strokeLinecap="round" strokeLinejoin="round" aria-hidden="true">
      {pinned ? (
        <>
          <path d="M9 4h6M10 4v5l-3 4h4M14 13h3l-3-4V4" />
          <path d="M9 19l-4 4" />
          <path d="M3 3l18 18" />
        </>
      ) : (
        <>
          <path d="M9 4h6M10 4v5l-3 4h10l-3-4V4" />
          <path d="M12 13l-6 8" />
        </>
      )}
    </svg>
  );
}

/** The top bar's always-on-top button. */
export function PinButton({ pinned, onToggle }: { pinned: boolean; onToggle: () => void }) {
  const t = useT();
  const label = t(pinned ? "topbar.alwaysOnTopOn" : "topbar.alwaysOnTop");
  return (
    <button type="button" className={`nookpane-win-btn nookpane-topbar-pin${pinned ? " active" : ""}`} title={label}
      aria-label={label} aria-pressed={pinned} onClick={onToggle}>
      <IconPin pinned={pinned} />
    </button>
  );
}
