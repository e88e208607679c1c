// The version-history bar over the board: turning history on, browsing versions with a slider or their ticks,
// continuing from one, deleting one, and the stored asset versions with their cleanup.

import { useState } from "react";
import { useT } from "../../settings/messages";
import type { HistoryAssetRow } from "../shell/historyPreview";

export interface HistoryBarProps {
  open: boolean;
  enabled: boolean;
  snapshots: { seq: number; createdAt: string; basedOn: number | null }[];
  previewSeq: number | null;
  baseSeq: number | null;
  usage: { bytes: number; count: number };
  assets: HistoryAssetRow[];
  onClose(): void;
  onEnable(): void;
  onPreview(seq: number): void;
  onLatest(): void;
  onEditFrom(seq: number): void;
  onDelete(seq: number): void;
  onCleanup(): void;
}

const KiB = 1024;
const MiB = KiB * 1024;
const GiB = MiB * 1024;

/** Sizes as the bar shows them: GB with two decimals, MB with one, whole KB, else bytes. */
export function formatHistoryBytes(bytes: number): string {
  if (bytes >= GiB) return `${(bytes / GiB).toFixed(2)} GB`;
  if (bytes >= MiB) return `${(bytes / MiB).toFixed(1)} MB`;
  if (bytes >= KiB) return `${Math.floor(bytes / KiB)} KB`;
  return `${bytes} B`;
}

function localTime(iso: string): string {
  const at = new Date(iso);
  return Number.isNaN(at.getTime()) ? iso : at.toLocaleString();
}

export function HistoryBar(props: HistoryBarProps) {
  const t = useT();
  const [assetsOpen, setAssetsOpen] = useState(false);
  if (!props.open) return null;

  const close = (
    <button type="button" className="nookpane-history-close" aria-label={t("history.close")} title={t("history.close")} onClick={props.onClose}>
      ×
    </button>
  );
  const title = <div className="nookpane-history-title">{t("history.title")}</div>;
  if (!props.enabled) {
    return (
      <div className="nookpane-history-bar" role="region" aria-label={t("history.title")} data-history="off">
        <div className="nookpane-history-head">{title}{close}</div>
        <p className="nookpane-history-hint">{t("history.enableHint")}</p>
        <button type="button" className="nookpane-btn nookpane-btn-primary" onClick={props.onEnable}>
          {t("history.enable")}
        </button>
      </div>
    );
  }
  if (props.snapshots.length === 0) {
    return (
      <div className="nookpane-history-bar" role="region" aria-label={t("history.title")} data-history="empty">
        <div className="nookpane-history-head">{title}{close}</div>
        <p className="nookpane-history-hint">{t("history.empty")}</p>
      </div>
    );
  }

  const { snapshots, previewSeq } = props;
  const shownIndex = previewSeq === null ? snapshots.length - 1 : Math.max(0, snapshots.findIndex((s) => s.seq === previewSeq));
  return (
    <div className="nookpane-history-bar" role="region" aria-label={t("history.title")} data-history="on">
      <div className="nookpane-history-head">
        {title}
        {previewSeq !== null ? <span className="nookpane-history-badge">{t("history.preview", { seq: previewSeq })}</span> : null}
        {props.baseSeq !== null ? <span className="nookpane-history-badge">{t("history.basedOn", { seq: props.baseSeq })}</span> : null}
        <span className="nookpane-history-usage">
          {t("history.usage", { bytes: formatHistoryBytes(props.usage.bytes), count: props.usage.count })}
        </span>
        {close}
      </div>
      <input
        type="range"
        className="nookpane-history-slider"
        min={1}
        max={snapshots.length}
        value={shownIndex + 1}
        aria-label={t("history.slider")}
        title={t("history.slider")}
        onChange={(event) => props.onPreview(snapshots[Number(event.currentTarget.value) - 1].seq)}
      />
      <div className="nookpane-history-ticks">
        {snapshots.map((s, i) => (
          <button
            key={s.seq}
            type="button"
            className={`nookpane-history-tick${i === shownIndex && previewSeq !== null ? " is-active" : ""}`}
            title={`v${s.seq} · ${localTime(s.createdAt)}`}
            onClick={() => props.onPreview(s.seq)}
          >
            v{s.seq}
          </button>
        ))}
      </div>
      <div className="nookpane-history-actions">
        <button type="button" className="nookpane-btn" onClick={props.onLatest}>
          {t("history.latest")}
        </button>
        {previewSeq !== null ? (
          <>
            <button type="button" className="nookpane-btn" data-history-action="edit-from" onClick={() => props.onEditFrom(previewSeq)}>
              {t("history.editFrom", { seq: previewSeq })}
            </button>
            <button type="button" className="nookpane-btn" data-history-action="delete" onClick={() => props.onDelete(previewSeq)}>
              {t("history.delete")}
            </button>
          </>
        ) : null}
        <button type="button" className="nookpane-btn" aria-expanded={assetsOpen} onClick={() => setAssetsOpen(!assetsOpen)}>
          {t("history.assets")}
        </button>
      </div>
      {assetsOpen ? (
        <div className="nookpane-history-assets">
          {props.assets.length === 0 ? (
            <p className="nookpane-history-hint">{t("history.noAssets")}</p>
          ) : (
            <ul>
              {props.assets.map((a, i) => (
                <li key={i}>
                  <span>{a.id + a.ext}</span> <span>{formatHistoryBytes(a.bytes)}</span>{" "}
                  <span>
                    {a.refs.length > 0
                      ? a.refs.map((seq) => `v${seq}`).join(" · ")
                      : t("history.unreferenced", { count: 1, bytes: formatHistoryBytes(a.bytes) })}
                  </span>
                </li>
              ))}
            </ul>
          )}
          <button type="button" className="nookpane-btn" data-history-action="cleanup" onClick={props.onCleanup}>
            {t("history.cleanup")}
          </button>
        </div>
      ) : null}
    </div>
  );
}
