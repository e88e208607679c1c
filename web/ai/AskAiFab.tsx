// The floating buttons beside a selected note: ask, and for an answer the next question and its text format.

import { useRef } from "react";
import type { ScreenRect } from "../canvas/overlays";
import { useDialogPresence, useT } from "../settings/messages";
import type { useAskAi } from "./useAskAi";

export interface AskAiFabProps {
  show: boolean;
  screenRect: ScreenRect | null;
  label?: string;
  title?: string;
  busy?: boolean;
  error?: string | null;
  wide?: boolean;
  offsetY?: number;
  onAsk: () => void;
  onMouseEnter?: () => void;
  onMouseLeave?: () => void;
}

export function AskAiFab(props: AskAiFabProps) {
  const t = useT();
  const lastRect = useRef<ScreenRect | null>(null);
  if (props.show && props.screenRect) lastRect.current = props.screenRect;
  const { mounted, exiting } = useDialogPresence(props.show && !!props.screenRect);
  const rect = lastRect.current;
  if (!mounted || !rect) return null;
  const top = rect.y + rect.h / 2 - 14 - 4 + (props.offsetY ?? 0);
  return (
    <div
      className={`nookpane-ask-ai-fab-wrap${exiting ? " is-exiting" : ""}`}
      style={{ left: rect.x + rect.w + 8, top }}
      onPointerDown={(e) => e.stopPropagation()}
      onMouseEnter={props.onMouseEnter}
      onMouseLeave={props.onMouseLeave}
    >
      <button
        type="button"
        className={`nookpane-ask-ai-fab${props.wide ? " nookpane-ask-ai-fab-wide" : ""}`}
        title={props.title ?? t("ask.askTitle")}
        disabled={props.busy || exiting}
        onClick={props.onAsk}
      >
        {props.busy ? "…" : (props.label ?? "AI")}
      </button>
      {props.error ? <div className="nookpane-ask-ai-fab-error">{props.error}</div> : null}
    </div>
  );
}

/** The three buttons the board shell shows for the selected note. */
export function AskAiButtons(props: { ask: ReturnType<typeof useAskAi>; hidden?: boolean }) {
  const t = useT();
  const { ask } = props;
  const rect = props.hidden ? null : ask.edgeRect;
  const askId = ask.askFabNodeId;
  const nextId = ask.nextFabNodeId;
  return (
    <>
      <AskAiFab show={!!askId} screenRect={rect} busy={ask.askBusy} error={ask.askError} onAsk={() => askId && void ask.runAskAi(askId)} />
      <AskAiFab show={!!nextId} screenRect={rect} label={t("ask.nextQuestion")} title={t("ask.nextQuestionTitle")} wide
        busy={ask.answerRevealing} offsetY={-18} onAsk={() => nextId && ask.placeNextQuestion(nextId)} />
      <AskAiFab show={!!nextId} screenRect={rect} label={t(ask.answerTextFormat === "markdown" ? "ask.md" : "ask.plain")}
        title={t("ask.toggleFormatTitle")} wide offsetY={18} onAsk={() => nextId && ask.toggleAnswerTextFormat(nextId)} />
    </>
  );
}
