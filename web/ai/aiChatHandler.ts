// The application root's way to ask the model: the settings in effect are resolved afresh for every question, and
// the status line says which side's settings asked and which model answered.

import { useMemo, useRef } from "react";
import type { BoardEditor } from "../board";
import { chatCompletionsStream, errorText } from "./chatClient";
import { resolveAiSettings, type AiScope, type AiSettings } from "./settings";
import type { AiChatHandler } from "./useAskAi";

type Translate = (key: string, params?: Record<string, string>) => string;

export interface AiChatDeps {
  resolve: () => { scope: AiScope; settings: AiSettings };
  setStatus: (text: string) => void;
  t: Translate;
}

export function createAiChatHandler(deps: AiChatDeps): AiChatHandler {
  return async ({ system, user, onDelta }) => {
    const { scope, settings } = deps.resolve();
    deps.setStatus(deps.t("status.askingAi", { scope: deps.t(scope === "file" ? "status.aiScopeFile" : "status.aiScopeApp") }));
    try {
      const result = await chatCompletionsStream(
        [
          { role: "system", content: system },
          { role: "user", content: user },
        ],
        { settings, onDelta },
      );
      deps.setStatus(deps.t("status.aiWritten", { model: result.model }));
      return result;
    } catch (error) {
      deps.setStatus(errorText(error));
      throw error;
    }
  };
}

export interface AiChatInputs {
  editor: BoardEditor;
  /** The stored settings as they are now (the key included). */
  settings: () => { activeScope: AiScope; app: AiSettings };
  boardShown: boolean;
  boardPath: string | null;
  setStatus: (text: string) => void;
  t: Translate;
}

/** The root's chat handler and the context limit of the settings in effect. */
export function useAiChat(inputs: AiChatInputs): { onAiChat: AiChatHandler; maxContextChars: number } {
  const latest = useRef(inputs);
  latest.current = inputs;
  const resolve = () => {
    const { editor, settings, boardShown, boardPath } = latest.current;
    const s = settings();
    return resolveAiSettings({ preferredScope: s.activeScope, boardOpen: boardShown, boardPath, app: s.app, file: editor.getMeta().settings });
  };
  const onAiChat = useMemo(
    () => createAiChatHandler({ resolve, setStatus: (text) => latest.current.setStatus(text), t: (key, params) => latest.current.t(key, params) }),
    [], // eslint-disable-line react-hooks/exhaustive-deps
  );
  return { onAiChat, maxContextChars: resolve().settings.maxContextChars };
}
