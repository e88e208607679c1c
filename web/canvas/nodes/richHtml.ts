// The rich HTML that sticky notes, text boxes and answer notes show.

import type { BoardNode } from "../../board/types";
import { isDefaultTextColor } from "../contentColors";
import { isAiAnswer, textEditOf } from "../../board/kinds/registry";
import { markdownToHtml } from "../../ai/answerText";
import { runsOf, runsToHtml, textToHtml } from "./textObjects";

function aiMetaOf(node: BoardNode): Record<string, unknown> {
  const m = node.props.aiMeta;
  return m && typeof m === "object" ? (m as Record<string, unknown>) : {};
}

export function answerTextFormat(node: BoardNode): "markdown" | "plain" {
  return aiMetaOf(node).textFormat === "plain" ? "plain" : "markdown";
}

/** An answer note's Markdown as HTML, or null when the note is not an answer shown as Markdown. */
export function answerHtml(node: BoardNode): string | null {
  if (!isAiAnswer(node) || answerTextFormat(node) !== "markdown") return null;
  return markdownToHtml(typeof node.props.text === "string" ? node.props.text : "");
}

export function richHtmlOf(node: BoardNode, textColour: string): string {
  if (textEditOf(node)?.form !== "rich") return " ";
  const text = typeof node.props.text === "string" ? node.props.text : "";
  if (isAiAnswer(node)) {
    const meta = aiMetaOf(node);
    if (meta.revealing) return textToHtml(text) || " ";
    const md = answerHtml(node);
    if (md !== null) return md || " ";
  }
  const runs = runsOf(node);
  const joined = runs.map((r) => r.text).join("");
  const html = runs.length > 0 && joined === text ? runsToHtml(runs, textColour, isDefaultTextColor) : textToHtml(text);
  return html.length > 0 ? html : " ";
}
