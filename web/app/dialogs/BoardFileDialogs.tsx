// The small modal questions around board files. Plain components: the application root decides when each shows
// and wires its buttons to the document session.

import { useEffect, useRef } from "react";
import type { ReactNode } from "react";
import { useT } from "../../settings/messages";

interface ModalButton {
  label: string;
  onClick: () => void;
  attrs?: Record<string, string>;
}

/** Backdrop, titled dialog, body and a row of buttons; the last button is the main one. */
function BoardFileModal(props: { titleId: string; title: string; body: ReactNode; buttons: ModalButton[] }) {
  const last = props.buttons.length - 1;
  return (
    <div className="nookpane-modal-backdrop" role="presentation">
      <div className="nookpane-modal" role="dialog" aria-modal="true" aria-labelledby={props.titleId}>
        <div id={props.titleId} className="nookpane-modal-title">
          {props.title}
        </div>
        <p className="nookpane-modal-body">{props.body}</p>
        <div className="nookpane-modal-actions">
          {props.buttons.map((button, index) => (
            <button
              key={index}
              type="button"
              className={index === last ? "nookpane-btn nookpane-btn-primary" : "nookpane-btn"}
              onClick={button.onClick}
              {...button.attrs}
            >
              {button.label}
            </button>
          ))}
        </div>
      </div>
    </div>
  );
}

/** The {file} of a dialog body: the label, else "Untitled". */
function useFileName(fileLabel: string): string {
  const t = useT();
  return fileLabel || t("dialog.untitled");
}

export interface UnsavedDialogProps {
  fileLabel: string;
  title?: string;
  body?: string;
  onSave: () => void;
  onDiscard: () => void;
  onCancel: () => void;
}

export function UnsavedDialog(props: UnsavedDialogProps) {
  const t = useT();
  const file = useFileName(props.fileLabel);
  const cancel = useRef(props.onCancel);
  cancel.current = props.onCancel;

  // Escape answers this dialog before any other handler of the window can act on it.
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "Escape") return;
      event.preventDefault();
      event.stopImmediatePropagation();
      cancel.current();
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, []);

  return (
    <BoardFileModal
      titleId="nookpane-unsaved-title"
      title={props.title ?? t("dialog.unsaved.title")}
      body={props.body ?? t("dialog.unsaved.body", { file })}
      buttons={[
        { label: t("dialog.dontSave"), onClick: props.onDiscard, attrs: { "data-unsaved-action": "discard" } },
        { label: t("dialog.cancel"), onClick: props.onCancel, attrs: { "data-unsaved-action": "cancel" } },
        { label: t("dialog.save"), onClick: props.onSave, attrs: { "data-unsaved-action": "save" } },
      ]}
    />
  );
}

export interface RenameConfirmDialogProps {
  oldName: string;
  newName: string;
  onConfirm: () => void;
  onCancel: () => void;
}

export function RenameConfirmDialog(props: RenameConfirmDialogProps) {
  const t = useT();
  return (
    <BoardFileModal
      titleId="nookpane-rename-title"
      title={t("start.renameTitle")}
      body={t("start.renameBody", { old: props.oldName, new: props.newName })}
      buttons={[
        { label: t("start.renameCancel"), onClick: props.onCancel },
        { label: t("start.renameConfirm"), onClick: props.onConfirm },
      ]}
    />
  );
}

export interface RecoveryDialogProps {
  fileLabel: string;
  when: string;
  onRestore: () => void;
  onDiscard: () => void;
}

export function RecoveryDialog(props: RecoveryDialogProps) {
  const t = useT();
  const file = useFileName(props.fileLabel);
  return (
    <BoardFileModal
      titleId="nookpane-recovery-title"
      title={t("dialog.recovery.title")}
      body={t("dialog.recovery.body", { file, when: props.when })}
      buttons={[
        { label: t("dialog.recovery.discard"), onClick: props.onDiscard },
        { label: t("dialog.recovery.restore"), onClick: props.onRestore },
      ]}
    />
  );
}

export interface DiskChangedDialogProps {
  fileLabel: string;
  onReload: () => void;
  onKeep: () => void;
  onSaveAs: () => void;
}

export function DiskChangedDialog(props: DiskChangedDialogProps) {
  const t = useT();
  const file = useFileName(props.fileLabel);
  return (
    <BoardFileModal
      titleId="nookpane-disk-changed-title"
      title={t("dialog.diskChanged.title")}
      body={t("dialog.diskChanged.body", { file })}
      buttons={[
        { label: t("dialog.keepEditing"), onClick: props.onKeep },
        { label: t("dialog.saveAsEllipsis"), onClick: props.onSaveAs },
        { label: t("dialog.reload"), onClick: props.onReload },
      ]}
    />
  );
}
