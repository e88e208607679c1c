// The keyboard page of the settings: every catalogue command with its chords, rebinding by pressing the new chord,
// conflicts with other commands, and resets. Every change is stored by the keymap store at once.

import { useEffect, useRef, useState } from "react";
import { requestConfirm } from "../../app/confirm";
import { holdOverlayEscape } from "../../app/overlays";
import {
  resetAllShortcutBindings,
  resetShortcutBinding,
  setShortcutBinding,
  setShortcutBindingReplacingConflicts,
} from "../keymapStore";
import { useT } from "../messages";
import { formatBinding, formatBindings, isFixedShortcut, type ShortcutBinding } from "../shortcutBindings";
import type { ShortcutCommand } from "../shortcuts";
import { SectionHeading, SettingsEmpty } from "./SettingsCard";
import { useEffectiveKeymap } from "../useEffectiveKeymap";
import { chordConflicts, filterShortcuts, recordStep } from "./shortcutRecording";

interface Conflict {
  id: string;
  binding: ShortcutBinding;
  others: string[];
}

export function KeyboardSettingsSection(props: { query: string }) {
  const t = useT();
  const keymap = useEffectiveKeymap();
  const [filter, setFilter] = useState("");
  const [recording, setRecording] = useState<string | null>(null);
  const [conflict, setConflict] = useState<Conflict | null>(null);
  const none = t("settings.keyboard.none");
  const query = filter.trim() !== "" ? filter : props.query;
  const groups = filterShortcuts(query, keymap, t, none);

  const stop = () => {
    setRecording(null);
    setConflict(null);
  };

  // While a command records, every key press belongs to the recorder: nothing else on the page sees it, and the
  // Escape that stops the recording must not also close the dialog.
  const live = useRef({ keymap, recording });
  live.current = { keymap, recording };
  useEffect(() => {
    if (recording === null) return;
    const release = holdOverlayEscape();
    const onKey = (e: KeyboardEvent) => {
      const id = live.current.recording;
      if (id === null) return;
      e.preventDefault();
      e.stopPropagation();
      const step = recordStep(e, isFixedShortcut(id));
      switch (step.kind) {
        case "ignore":
          return;
        case "stop":
          stop();
          return;
        case "unbind":
          setShortcutBinding(id, null);
          stop();
          return;
        case "apply": {
          const others = chordConflicts(id, step.binding, live.current.keymap);
          if (others.length === 0) {
            setShortcutBinding(id, step.binding);
            stop();
          } else {
            setConflict({ id, binding: step.binding, others });
          }
          return;
        }
      }
    };
    window.addEventListener("keydown", onKey, true);
    return () => {
      window.removeEventListener("keydown", onKey, true);
      release();
    };
  }, [recording]);

  const resetAll = async () => {
    // The question sits over the dialog; its Escape answers it and leaves the dialog open.
    const release = holdOverlayEscape();
    try {
      const confirmed = await requestConfirm({
        title: t("settings.keyboard.resetAll"),
        body: t("settings.keyboard.resetAllConfirm"),
        confirmLabel: t("settings.keyboard.resetAll"),
      });
      if (!confirmed) return;
      resetAllShortcutBindings();
      stop();
    } finally {
      release();
    }
  };

  return (
    <section className="nookpane-settings-section" data-settings-section="keyboard">
      <SectionHeading title={t("settings.keyboard.title")} description={t("settings.keyboard.desc")} />
      <div className="nookpane-settings-keyboard-tools">
        <input type="search" className="nookpane-field nookpane-settings-keyboard-filter" placeholder={t("settings.keyboard.filter")}
          aria-label={t("settings.keyboard.filter")} value={filter} onChange={(e) => setFilter(e.currentTarget.value)} />
        <button type="button" className="nookpane-btn" onClick={() => void resetAll()}>
          {t("settings.keyboard.resetAll")}
        </button>
      </div>
      {conflict ? (
        <div className="nookpane-settings-conflict" role="alert">
          <span>
            {t("settings.keyboard.conflict", {
              chord: formatBinding(conflict.binding),
              names: conflict.others.map((id) => t(`shortcut.${id}.label`)).join(", "),
            })}
          </span>
          <button type="button" className="nookpane-btn" onClick={stop}>
            {t("settings.cancel")}
          </button>
          <button type="button" className="nookpane-btn nookpane-btn-primary"
            onClick={() => {
              setShortcutBindingReplacingConflicts(conflict.id, conflict.binding, conflict.others);
              stop();
            }}>
            {t("settings.keyboard.replace")}
          </button>
        </div>
      ) : null}
      {groups.length === 0 ? <SettingsEmpty text={t("settings.keyboard.noMatch")} /> : null}
      {groups.map((group) => (
        <div key={group.category} className="nookpane-settings-keyboard-group">
          <h3 className="nookpane-settings-keyboard-heading">{t(`settings.keyboard.cat.${group.category}`)}</h3>
          {group.entries.map((command) => (
            <ShortcutRow key={command.id} command={command} label={formatBindings(keymap[command.id], none)}
              recording={recording === command.id}
              onRecord={() => {
                setConflict(null);
                setRecording(command.id);
              }}
              onReset={() => {
                resetShortcutBinding(command.id);
                if (recording === command.id) stop();
              }} />
          ))}
        </div>
      ))}
    </section>
  );
}

function ShortcutRow(props: {
  command: ShortcutCommand;
  label: string;
  recording: boolean;
  onRecord: () => void;
  onReset: () => void;
}) {
  const t = useT();
  const { id } = props.command;
  const fixed = isFixedShortcut(id);
  const description = t(`shortcut.${id}.description`) + (fixed ? ` ${t("settings.keyboard.fixed")}` : "");
  const chordClass = `nookpane-settings-chord${props.recording ? " recording" : ""}${fixed ? " fixed" : ""}`;
  return (
    <div className="nookpane-settings-card nookpane-settings-shortcut" data-shortcut-id={id}>
      <div className="nookpane-settings-card-text">
        <div className="nookpane-settings-card-title">{t(`shortcut.${id}.label`)}</div>
        <div className="nookpane-settings-card-desc">{description}</div>
      </div>
      <div className="nookpane-settings-card-control">
        <button type="button" className={chordClass} disabled={fixed}
          title={fixed ? t("settings.keyboard.fixedTitle") : t("settings.keyboard.rebindTitle")}
          onClick={fixed ? undefined : props.onRecord}>
          {props.recording ? t("settings.keyboard.pressKeys") : props.label}
        </button>
        {fixed ? null : (
          <button type="button" className="nookpane-btn nookpane-settings-reset" title={t("settings.keyboard.resetTitle")}
            onClick={props.onReset}>
            {t("settings.keyboard.reset")}
          </button>
        )}
      </div>
    </div>
  );
}
