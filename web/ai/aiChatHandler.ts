// The application root's way to ask the model: the settings in effect are resolved afresh for every question, and
// the status line says which side's settings asked and which model answered.

import { chatCompletionsStream, errorText } from "./chatClient";
import type { AiScope, AiSettings } from "./settings";
import type { AiChatHandler } from "./useAskAi";

export interface AiChatDeps {
  resolve: () => { scope: AiScope; settings: AiSettings };
  setStatus: (text: string) => void;
  t: (key: string, params?: Record<string, string>) => string;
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
