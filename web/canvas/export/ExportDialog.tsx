// The export dialog: what to export, as what, how large and where, then the run with its progress and result.

import { useEffect, useMemo, useRef, useState } from "react";
import { worldBounds } from "../../board/geometry";
import type { BoardNode, Scene } from "../../board/types";
import { migrateStorageKey, pageStorage } from "../../settings/appSettings";
import { useDialogPresence, useT } from "../../settings/messages";
import { clampExportScale, EXPORT_BOUNDS_PAD, EXPORT_SCALES, exportPixelSize, scaleValue, type ExportScaleChoice } from "./budget";
import type { ImageSourceFn } from "./pictures";
import { runExport, type ExportIo, type ExportResult } from "./runExport";
import { exportTasks, type ExportScope } from "./tasks";

export const EXPORT_DIR_KEY = "nookpane.export.dir.v1";
const MAX_FAILURES_SHOWN = 6;

export interface ExportDialogProps {
  open: boolean;
  onClose(): void;
  boardName: string;
  getScene(): Scene;
  getSelection(): readonly string[];
  getImageSource?: ImageSourceFn;
  ensureAssets?(): Promise<void>;
  getVideoElement?(assetId: string): HTMLVideoElement | null | undefined;
  pickDir(): Promise<string | null>;
  io: ExportIo;
  onToast?(text: string): void;
}

export function readExportDir(): string {
  try {
    migrateStorageKey(EXPORT_DIR_KEY);
    return pageStorage()?.getItem(EXPORT_DIR_KEY) ?? "";
  } catch {
    return "";
  }
}

function storeExportDir(dir: string): void {
  try {
    pageStorage()?.setItem(EXPORT_DIR_KEY, dir);
  } catch {
    // The folder is still used for this export; it is only not remembered.
  }
}

const SCOPES: readonly [ExportScope, string][] = [
  ["selection", "pro.export.scope.selection"],
  ["selected-frames", "pro.export.scope.frames"],
  ["all-frames", "pro.export.scope.all"],
];

interface Progress {
  done: number;
  total: number;
  label: string;
}

export function ExportDialog(props: ExportDialogProps) {
  const t = useT();
  const { mounted, exiting } = useDialogPresence(props.open);
  const [scope, setScope] = useState<ExportScope>("selection");
  const [format, setFormat] = useState<"png" | "pdf">("png");
  const [scale, setScale] = useState<ExportScaleChoice>(1);
  const [dir, setDir] = useState("");
  const [result, setResult] = useState<ExportResult | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [progress, setProgress] = useState<Progress | null>(null);
  const cancelRef = useRef(false);
  const running = progress !== null;

  useEffect(() => {
    if (!props.open) return;
    setScope("selection");
    setFormat("png");
    setScale(1);
    setDir(readExportDir());
    setResult(null);
    setError(null);
    setProgress(null);
  }, [props.open]);

  // The tasks are worked out when the dialog opens and whenever the range changes.
  const plan = useMemo(() => {
    if (!props.open) return null;
    const scene = props.getScene();
    const { tasks } = exportTasks(scene, props.getSelection(), scope);
    const first = tasks[0];
    if (!first) return { count: 0, size: null, clamped: null };
    const byId = new Map(scene.nodes.map((n) => [n.id, n]));
    const nodes = first.nodeIds.map((id) => byId.get(id)).filter((n): n is BoardNode => !!n);
    const b = worldBounds(nodes);
    if (!b) return { count: tasks.length, size: null, clamped: null };
    const w = b.maxX - b.minX + EXPORT_BOUNDS_PAD;
    const h = b.maxY - b.minY + EXPORT_BOUNDS_PAD;
    const c = clampExportScale(w, h, scaleValue(scale));
    return { count: tasks.length, size: exportPixelSize(w, h, c.scale), clamped: c.clamped ? c.scale : null };
  }, [props.open, scope, scale]); // eslint-disable-line react-hooks/exhaustive-deps

  if (!mounted) return null;
  const selectionCount = props.getSelection().length;

  const browse = async () => {
    const picked = await props.pickDir();
    if (!picked) return;
    setDir(picked);
    storeExportDir(picked);
  };

  const start = async () => {
    if (running || !plan?.count) return;
    const folder = dir.trim();
    if (!folder) {
      setError(t("pro.export.dirMissing"));
      return;
    }
    setError(null);
    setResult(null);
    cancelRef.current = false;
    setProgress({ done: 0, total: plan.count, label: "" });
    try {
      if (props.ensureAssets) {
        setProgress({ done: 0, total: plan.count, label: "加载资产…" });
        await props.ensureAssets();
      }
      const r = await runExport({
        scene: props.getScene(),
        selection: props.getSelection(),
        scope,
        format,
        scale: scaleValue(scale),
        boardName: props.boardName,
        dir: folder,
        io: props.io,
        getImageSource: props.getImageSource,
        getVideoElement: props.getVideoElement,
        onProgress: (done, total, label) => setProgress({ done, total, label }),
        shouldCancel: () => cancelRef.current,
      });
      setResult(r);
      props.onToast?.(r.cancelled ? t("pro.export.cancelled", { done: r.files.length }) : t("pro.export.done", { count: r.files.length }));
    } catch (e) {
      setError(e instanceof Error ? e.message : String(e));
    } finally {
      setProgress(null);
    }
  };

  return (
    <div
      className={`nookpane-export-overlay${exiting ? " is-exiting" : ""}`}
      onPointerDown={(event) => {
        if (event.target === event.currentTarget && !running) props.onClose();
      }}
    >
      <div className="nookpane-export-dialog nookpane-modal" role="dialog" aria-modal="true" aria-labelledby="nookpane-export-title" data-export-dialog="">
        <div className="nookpane-export-head">
          <div id="nookpane-export-title" className="nookpane-modal-title">
            {t("pro.export.title")}
          </div>
          <div className="nookpane-export-board">{t("pro.export.subtitle", { board: props.boardName || t("pro.export.untitled") })}</div>
          <button type="button" className="nookpane-btn nookpane-export-close" disabled={running} onClick={props.onClose}>
            {t("pro.export.close")}
          </button>
        </div>
        <div className="nookpane-export-body">
          <div className="nookpane-export-options">
            <fieldset className="nookpane-export-group" disabled={running}>
              <legend>{t("pro.export.scope")}</legend>
              {SCOPES.map(([value, key]) => (
                <label key={value} className="nookpane-export-choice">
                  <input type="radio" name="nookpane-export-scope" value={value} checked={scope === value} onChange={() => setScope(value)} />
                  {t(key, { count: selectionCount })}
                </label>
              ))}
            </fieldset>
            <fieldset className="nookpane-export-group" disabled={running}>
              <legend>{t("pro.export.format")}</legend>
              {(["png", "pdf"] as const).map((value) => (
                <label key={value} className="nookpane-export-choice">
                  <input type="radio" name="nookpane-export-format" value={value} checked={format === value} onChange={() => setFormat(value)} />
                  {t(`pro.export.format.${value}`)}
                </label>
              ))}
              <div className="nookpane-export-hint">{t(format === "png" ? "pro.export.nameHint" : "pro.export.pdfHint")}</div>
            </fieldset>
            <fieldset className="nookpane-export-group" disabled={running}>
              <legend>{t("pro.export.scale")}</legend>
              <div className="nookpane-export-scales">
                {EXPORT_SCALES.map((value) => (
                  <button
                    key={value}
                    type="button"
                    className={`nookpane-btn nookpane-export-scale${scale === value ? " is-active" : ""}`}
                    aria-pressed={scale === value}
                    data-export-scale={value}
                    onClick={() => setScale(value)}
                  >
                    {t(value === "print" ? "pro.export.scale.print" : `pro.export.scale.x${value}`)}
                  </button>
                ))}
              </div>
            </fieldset>
            <fieldset className="nookpane-export-group" disabled={running}>
              <legend>{t("pro.export.output")}</legend>
              <div className="nookpane-export-dir">
                <input
                  type="text"
                  value={dir}
                  placeholder={t("pro.export.dirPlaceholder")}
                  spellCheck={false}
                  data-export-dir=""
                  onChange={(event) => setDir(event.target.value)}
                />
                <button type="button" className="nookpane-btn" onClick={() => void browse()}>
                  {t("pro.export.browse")}
                </button>
              </div>
            </fieldset>
          </div>
          <div className="nookpane-export-preview">
            <div className="nookpane-export-preview-title">{t("pro.export.preview")}</div>
            {plan && plan.count > 0 ? (
              <>
                <div data-export-count={plan.count}>{t("pro.export.statsCount", { count: plan.count })}</div>
                {plan.size ? <div>{t("pro.export.statsSize", { w: plan.size.width, h: plan.size.height })}</div> : null}
                {plan.clamped !== null ? <div className="nookpane-export-warning">{t("pro.export.clamped", { scale: plan.clamped.toFixed(1) })}</div> : null}
              </>
            ) : (
              <div>{t("pro.export.statsEmpty")}</div>
            )}
            {progress ? (
              <div className="nookpane-export-progress" role="status">
                <div className="nookpane-export-progress-track">
                  <div className="nookpane-export-progress-fill" style={{ width: `${progress.total ? (100 * progress.done) / progress.total : 0}%` }} />
                </div>
                <div>{t("pro.export.progress", { done: progress.done, total: progress.total, label: progress.label })}</div>
              </div>
            ) : null}
            {result ? (
              <div className="nookpane-export-result" data-export-result={result.files.length}>
                <div>{t(result.cancelled ? "pro.export.cancelled" : "pro.export.done", { count: result.files.length, done: result.files.length })}</div>
                {result.failures.slice(0, MAX_FAILURES_SHOWN).map((f, i) => (
                  <div key={i} className="nookpane-export-failure">
                    {f.name}: {f.reason}
                  </div>
                ))}
              </div>
            ) : null}
            {error ? (
              <div className="nookpane-export-error" role="alert">
                {error}
              </div>
            ) : null}
          </div>
        </div>
        <div className="nookpane-modal-actions">
          <span className="nookpane-export-foot">{t("pro.export.footNote")}</span>
          {running ? (
            <button type="button" className="nookpane-btn" onClick={() => (cancelRef.current = true)}>
              {t("pro.export.cancelRun")}
            </button>
          ) : null}
          <button type="button" className="nookpane-btn nookpane-btn-primary" data-export-start="" disabled={running || !plan?.count} onClick={() => void start()}>
            {t("pro.export.start")}
          </button>
        </div>
      </div>
    </div>
  );
}
