// The settings dialog as the application root mounts it: the props worked out from the stored settings, the open
// board and the window, and the callbacks that store each change.

import { useMemo, useState } from "react";
import {
  AI_PRESETS,
  fileAiSettings,
  resolveAiSettings,
  sanitizeAiSettings,
  toBoardAiSettings,
  type AiSettingsDraft,
} from "../ai/settings";
import type { BoardEditor } from "../board";
import type { ContentPalette } from "../board/palette";
import type { BoardAiSettings } from "../board/types";
import { apiKeyRemembered, type AppSettings } from "../settings/appSettings";
import { SettingsDialog } from "../settings/dialog/SettingsDialog";
import { useLocale } from "../settings/messages";
import type { SettingsChange } from "./settingsChanges";
import type { UpdateCheck } from "./update/useUpdater";

export interface AppSettingsDialogProps {
  settings: AppSettings;
  changeSettings: (change: SettingsChange) => void;
  editor: BoardEditor;
  /** A board is shown (not the start screen); its path when it has been saved. */
  boardShown: boolean;
  boardPath: string | null;
  contentPalette: ContentPalette;
  alwaysOnTop: boolean;
  onToggleAlwaysOnTop: () => void;
  version: string;
  update: UpdateCheck;
  setStatus: (text: string) => void;
  onClose: () => void;
}

const sameBoardSettings = (a: BoardAiSettings | undefined, b: BoardAiSettings) =>
  a?.baseUrl === b.baseUrl && a?.model === b.model && a?.maxContextChars === b.maxContextChars;

export function AppSettingsDialog(props: AppSettingsDialogProps) {
  const { settings, changeSettings, editor } = props;
  const { t, setLocale } = useLocale();
  // Only forces a new render after the board's background changed here.
  const [, setBackgroundRevision] = useState(0);
  const boardSettings = editor.getMeta().settings;
  const app = settings.app;
  // Kept while neither the board's nor the application's fields change, so a render of the root does not throw
  // away what is being typed on the AI page.
  const boardSettingsText = JSON.stringify(boardSettings ?? null);
  const fileFields = useMemo(() => fileAiSettings(boardSettings, app.apiKey, app), [boardSettingsText, app]); // eslint-disable-line react-hooks/exhaustive-deps
  const fileScopeAvailable = props.boardShown && !!props.boardPath;
  const effective = resolveAiSettings({
    preferredScope: settings.activeScope,
    boardOpen: props.boardShown,
    boardPath: props.boardPath,
    app,
    file: boardSettings,
  });

  const onSave = (draft: AiSettingsDraft) => {
    props.onClose();
    props.setStatus(t(draft.preferredScope === "file" ? "status.settingsUpdatedFile" : "status.settingsSavedApp"));
    changeSettings({ kind: "ai", activeScope: draft.preferredScope, app: sanitizeAiSettings(draft.appFields) });
    if (props.boardShown) {
      const next = toBoardAiSettings(draft.fileFields);
      // Writing what the board already holds would only mark it changed.
      if (!sameBoardSettings(editor.getMeta().settings, next)) editor.setMeta({ settings: next });
    }
  };

  return (
    <SettingsDialog
      preferredScope={settings.activeScope}
      effectiveScope={effective.scope}
      fileScopeAvailable={fileScopeAvailable}
      appFields={app}
      fileFields={fileFields}
      presets={AI_PRESETS}
      keyRemembered={apiKeyRemembered()}
      alwaysOnTop={props.alwaysOnTop}
      onToggleAlwaysOnTop={props.onToggleAlwaysOnTop}
      topBarAutoHide={settings.topBarAutoHide}
      onToggleTopBarAutoHide={() => changeSettings({ kind: "topBarAutoHide", value: !settings.topBarAutoHide })}
      lodCharPct={settings.lodCharPct}
      lodRowPct={settings.lodRowPct}
      onLodChange={(charPct, rowPct) => changeSettings({ kind: "lod", charPct, rowPct })}
      currentVersion={props.version}
      latestVersion={props.update.latestVersion}
      checkingUpdate={props.update.checking}
      onCheckUpdate={props.update.checkNow}
      locale={settings.locale}
      onLocaleChange={setLocale}
      theme={settings.theme}
      onThemeChange={(theme) => changeSettings({ kind: "theme", theme })}
      background={editor.getBackground()}
      onBackgroundChange={(background) => {
        editor.setBackground(background);
        setBackgroundRevision((n) => n + 1);
      }}
      contentPalette={props.contentPalette}
      slotOverrides={settings.contentSlotOverrides ?? {}}
      onSlotColor={(slot, color) => changeSettings({ kind: "slotColor", slot, color })}
      onSlotRestore={(slot) => changeSettings({ kind: "slotRestore", slot })}
      onCancel={props.onClose}
      onSave={onSave}
    />
  );
}
