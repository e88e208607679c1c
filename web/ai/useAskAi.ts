// Ask AI in the board shell: one question at a time, its answer note filled in as the answer streams (at most one
// board change per 80 ms, in an animation frame), and what the floating buttons beside a selected note offer.

import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import type { BoardEditor } from "../board";
import { nodeWorldBounds } from "../board/geometry";
import { isAiAnswer } from "../board/kinds/registry";
import { updateNodeProps } from "../board/ops/selection";
import type { AiMeta } from "../board/types";
import type { ScreenRect } from "../canvas/overlays";
import { useT } from "../settings/messages";
import { aiMetaOf, answerNoteStyle, createAnswerNote, createNextQuestion, finishAnswerNote, resolveTextFormat, toggleAnswerTextFormat, type AnswerTextFormat } from "./answerNotes";
import { parseFinalAnswer, parseStreamingAnswer } from "./answerText";
import { buildAskContext, buildAskPrompt } from "./askContext";
import { errorText, type ChatResult } from "./chatClient";

export type AiChatHandler = (request: { system: string; user: string; onDelta: (text: string) => void }) => Promise<ChatResult>;

export interface UseAskAiOptions {
  editor: BoardEditor;
  /** Changes whenever the editor changed. */
  tick: number;
  onAiChat?: AiChatHandler;
  maxContextChars?: number;
  editingId: string | null;
  commitEdit: () => void;
  beginEdit: (id: string) => void;
}

interface Reveal {
  answerId: string;
  summary: string;
  body: string;
  aiMeta: AiMeta;
}

const REVEAL_INTERVAL_MS = 80;

/** Applies the latest reveal at most once per interval, in the frame after it; `cancel` drops what is pending. */
function revealScheduler(apply: (r: Reveal) => void) {
  let pending: Reveal | null = null;
  let timer: ReturnType<typeof setTimeout> | 0 = 0;
  let frame = 0;
  return {
    push(r: Reveal) {
      pending = r;
      if (timer || frame) return;
      timer = setTimeout(() => {
        timer = 0;
        frame = requestAnimationFrame(() => {
          frame = 0;
          const next = pending;
          pending = null;
          if (next) apply(next);
        });
      }, REVEAL_INTERVAL_MS);
    },
    cancel() {
      if (timer) clearTimeout(timer);
      if (frame) cancelAnimationFrame(frame);
      timer = 0;
      frame = 0;
      pending = null;
    },
  };
}

const isNoteKind = (type: string | undefined) => type === "sticky" || type === "text";

export function useAskAi(o: UseAskAiOptions) {
  const { editor, tick, onAiChat } = o;
  const t = useT();
  const [askBusyId, setAskBusyId] = useState<string | null>(null);
  const [askError, setAskError] = useState<string | null>(null);
  const busy = useRef(false);
  const latest = useRef(o);
  latest.current = o;

  const [reveal] = useState(() =>
    revealScheduler((r) => {
      const node = editor.getNode(r.answerId);
      if (!node) return;
      const aiMeta = { ...aiMetaOf(node), ...r.aiMeta, summary: r.summary, fullText: r.body, revealing: true };
      updateNodeProps(editor, r.answerId, { text: r.body, aiMeta }, { live: true });
    }),
  );
  useEffect(() => () => reveal.cancel(), [reveal]);

  const runAskAi = useCallback(
    async (askId: string) => {
      const { onAiChat: chat, editingId, commitEdit } = latest.current;
      if (!chat || busy.current) return;
      if (editingId === askId) commitEdit();
      const ask = editor.getNode(askId);
      if (!ask || !isNoteKind(ask.type) || isAiAnswer(ask)) return;
      busy.current = true;
      updateNodeProps(editor, askId, { ...answerNoteStyle });
      setAskBusyId(askId);
      setAskError(null);
      try {
        const created = createAnswerNote(editor, askId, "", "…", { summary: t("ask.generating") });
        if (!created) {
          setAskError(t("ask.createCardFailed"));
          return;
        }
        const { answerId, aiMeta } = created;
        const prompt = buildAskPrompt(buildAskContext(editor.getScene(), askId, latest.current.maxContextChars));
        let answer = "";
        try {
          const result = await chat({
            ...prompt,
            onDelta: (piece) => {
              answer += piece;
              const p = parseStreamingAnswer(answer);
              reveal.push({ answerId, summary: p.summary, body: p.body, aiMeta });
            },
          });
          const p = parseFinalAnswer(result.text || answer);
          reveal.cancel();
          finishAnswerNote(editor, answerId, p.body, {
            ...aiMeta,
            model: result.model || aiMeta.model,
            summary: p.summary,
            fullText: p.body,
            revealing: false,
          });
        } catch (error) {
          const text = errorText(error);
          setAskError(text);
          reveal.cancel();
          updateNodeProps(editor, answerId, { text, aiMeta: { ...aiMeta, summary: t("ask.failed"), fullText: text, revealing: false } });
        }
      } finally {
        busy.current = false;
        setAskBusyId(null);
      }
    },
    [editor, reveal, t],
  );

  const placeNextQuestion = useCallback(
    (answerId: string) => {
      const id = createNextQuestion(editor, answerId);
      if (id) latest.current.beginEdit(id);
    },
    [editor],
  );

  const onToggleFormat = useCallback((id: string) => toggleAnswerTextFormat(editor, id), [editor]);

  const fabs = useMemo(() => {
    const ids = editor.getSelection();
    const node = ids.length === 1 ? editor.getNode(ids[0]) : undefined;
    if (!node || !isNoteKind(node.type)) return null;
    const b = nodeWorldBounds(node);
    const v = editor.getMeta().viewport;
    const edgeRect: ScreenRect = { x: b.x * v.zoom + v.x - 1, y: b.y * v.zoom + v.y - 1, w: b.w * v.zoom + 2, h: b.h * v.zoom + 2 };
    const answer = isAiAnswer(node);
    const meta = aiMetaOf(node);
    return {
      edgeRect,
      askFabNodeId: onAiChat && !answer ? node.id : null,
      nextFabNodeId: answer ? node.id : null,
      answerRevealing: answer && meta.revealing === true,
      answerTextFormat: (answer ? resolveTextFormat(meta.textFormat, true) : "markdown") as AnswerTextFormat,
    };
  }, [editor, tick, onAiChat]); // eslint-disable-line react-hooks/exhaustive-deps

  return {
    askBusy: askBusyId !== null,
    askBusyId,
    askError,
    toggleAnswerTextFormat: onToggleFormat,
    runAskAi,
    placeNextQuestion,
    edgeRect: fabs?.edgeRect ?? null,
    askFabNodeId: fabs?.askFabNodeId ?? null,
    nextFabNodeId: fabs?.nextFabNodeId ?? null,
    answerRevealing: fabs?.answerRevealing ?? false,
    answerTextFormat: fabs?.answerTextFormat ?? "markdown",
  };
}
