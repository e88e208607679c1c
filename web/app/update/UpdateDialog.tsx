// The offer of a newer version: its notes, the download's progress, and installing it or, for a portable
// copy, the release page. While the download or installation runs, nothing closes it.

import { useDialogPresence, useT } from "../../settings/messages";
import { useEscapeToClose } from "../dialogs/useEscapeToClose";
import { formatByteSize } from "./byteSize";
import type { DownloadProgress, Updater } from "./useUpdater";

export interface UpdateDialogProps extends Pick<Updater, "open" | "info" | "portable" | "phase" | "progress" | "error"> {
  onClose: () => void;
  onInstall: () => void;
  onOpenPage: () => void;
}

function percentOf(progress: DownloadProgress | null): number | null {
  if (!progress || progress.total == null || !(progress.total > 0)) return null;
  return Math.min(100, Math.round((progress.downloaded / progress.total) * 100));
}

export function UpdateDialog(props: UpdateDialogProps) {
  const t = useT();
  const presence = useDialogPresence(props.open);
  const { open, info, phase, progress, onClose } = props;
  const busy = phase === "downloading" || phase === "installing";
  useEscapeToClose(open && !busy, onClose);

  if (!presence.mounted || !info) return null;
  const exiting = presence.exiting ? " is-exiting" : "";
  const percent = percentOf(progress);
  const received = progress?.downloaded ?? 0;
  return (
    <div className={`nookpane-modal-backdrop nookpane-update-backdrop${exiting}`} role="presentation"
      onMouseDown={(e) => {
        if (e.target === e.currentTarget && !busy) onClose();
      }}>
      <div className={`nookpane-modal nookpane-update-dialog${exiting}`} role="dialog" aria-modal="true" aria-label={t("update.title")}>
        <div className="nookpane-update-head">
          <div className="nookpane-update-title">{t("update.title")}</div>
          <div className="nookpane-update-versions">
            v{info.currentVersion} <span className="nookpane-update-arrow">→</span> <b>v{info.version}</b>
          </div>
        </div>
        {info.notes ? (
          <div className="nookpane-update-notes" data-update-notes="true">
            {info.notes}
          </div>
        ) : null}
        {phase === "downloading" ? (
          <div className="nookpane-update-progress" aria-live="polite">
            <div className="nookpane-update-progress-label">
              <span>{t("update.downloading")}</span>
              <span>{percent != null ? `${percent}%` : formatByteSize(received)}</span>
            </div>
            <div className="nookpane-update-progress-track">
              <div className={`nookpane-update-progress-fill${percent == null ? " is-indeterminate" : ""}`}
                style={percent != null ? { width: `${percent}%` } : undefined} />
            </div>
            {progress?.total != null && progress.total > 0 ? (
              <div className="nookpane-update-progress-size">
                {formatByteSize(received)} / {formatByteSize(progress.total)}
              </div>
            ) : null}
          </div>
        ) : null}
        {phase === "installing" ? (
          <div className="nookpane-update-installing" aria-live="polite">
            {t("update.installing")}
          </div>
        ) : null}
        {phase === "error" ? (
          <div className="nookpane-update-error" role="alert">
            {t("update.error", { message: props.error ?? "" })}
          </div>
        ) : null}
        {phase === "idle" && props.portable ? <p className="nookpane-update-hint">{t("update.portableHint")}</p> : null}
        {busy ? null : (
          <div className="nookpane-modal-actions nookpane-update-actions">
            <button type="button" className="nookpane-btn" onClick={onClose}>
              {t("update.later")}
            </button>
            {phase === "error" ? (
              <button type="button" className="nookpane-btn nookpane-btn-primary" onClick={props.onInstall}>
                {t("update.retry")}
              </button>
            ) : props.portable ? (
              <button type="button" className="nookpane-btn nookpane-btn-primary" onClick={props.onOpenPage}>
                {t("update.openPage")}
              </button>
            ) : (
              <button type="button" className="nookpane-btn nookpane-btn-primary" onClick={props.onInstall}>
                {t("update.install")}
              </button>
            )}
          </div>
        )}
      </div>
    </div>
  );
}
