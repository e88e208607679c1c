// Transcripts of agent runs placed on the board.

import { Container, Graphics } from "pixi.js";
import type { BoardNode } from "../../board/types";
import { drawCharBlocks } from "../charBlocksGraphic";
import { type BuildContext, LABEL, labelled, nodeH, nodeW, num, str } from "./common";
import type { NodeKindView } from "./kind";
import { fontStack, plainText } from "./textObjects";

interface Step {
  kind?: unknown;
  title?: unknown;
  body?: unknown;
}

const MAX_STEP_TEXT = 3500;

/** The step text of the card body. */
export function agentRunText(props: Record<string, unknown>): string {
  const steps = Array.isArray(props.steps) ? (props.steps.filter((x) => x && typeof x === "object") as Step[]) : [];
  const total = num(props.totalSteps, steps.length);
  const parts = steps.map((s) => {
    const title = str(s.title);
    let head: string;
    switch (s.kind) {
      case "user":
        head = "你：";
        break;
      case "message":
        head = "Agent：";
        break;
      case "tool":
        head = `▸ ${title}`;
        break;
      case "error":
        head = `错误：${title}`;
        break;
      default:
        head = `· ${title}`;
    }
    const body = str(s.body);
    return body ? `${head}\n${body}` : head;
  });
  let text = parts.join("\n\n");
  if (props.truncated === true || steps.length < total) text += `\n\n……（共 ${total} 步，卡片显示前 ${steps.length} 步）`;
  if (text.length > MAX_STEP_TEXT) text = `${text.slice(0, MAX_STEP_TEXT)}\n……`;
  return text;
}

export function agentRunMeta(props: Record<string, unknown>): string {
  const steps = Array.isArray(props.steps) ? props.steps.length : 0;
  const total = num(props.totalSteps, steps);
  let line = str(props.agent) || "Agent";
  const session = str(props.sessionId).replace(/^session-/, "").slice(0, 8);
  if (session) line += ` · ${session}`;
  if (total !== 0) line += ` · ${steps}/${total} 步`;
  return line;
}

function card(node: BoardNode): Graphics {
  return labelled(new Graphics().roundRect(0, 0, nodeW(node), nodeH(node), 10).fill(0xffffff).stroke({ width: 1.5, color: 0xd0d7e2 }), LABEL.bg);
}

function buildFull(node: BoardNode, _root: Container, body: Container | null, ctx: BuildContext): void {
  if (!body) return;
  const w = nodeW(node);
  const h = nodeH(node);
  body.addChild(card(node));
  const A = Math.min(52, h);
  const head = labelled(new Graphics(), LABEL.agentHead);
  head.roundRect(0, 0, w, A, 10).fill(0xf4f5f7);
  head.rect(0, Math.max(0, A - 10), w, Math.min(10, A)).fill(0xf4f5f7);
  body.addChild(head);
  const title = plainText(str(node.props.title) || "Agent run", { fontFamily: fontStack("Segoe UI"), fontSize: 15, fontWeight: "600", fill: 0x172b4d, wordWrap: true, wordWrapWidth: Math.max(8, w - 24) }, ctx.resolution, LABEL.agentTitle);
  title.position.set(12, 8);
  body.addChild(title);
  const meta = plainText(agentRunMeta(node.props), { fontFamily: fontStack(undefined), fontSize: 11, fill: 0x6b778c }, ctx.resolution);
  meta.position.set(12, Math.max(10, A - 20));
  body.addChild(meta);
  const R = h - A - 12;
  if (R <= 4) return;
  const mask = new Graphics().rect(8, A + 6, Math.max(8, w - 16), R).fill(0xffffff);
  const text = plainText(agentRunText(node.props), { fontFamily: fontStack("Segoe UI"), fontSize: 12, fill: 0x3a3a3a, lineHeight: 16, wordWrap: true, wordWrapWidth: Math.max(8, w - 24), breakWords: true }, ctx.resolution, LABEL.agentBody);
  text.position.set(12, A + 8);
  text.mask = mask;
  body.addChild(mask, text);
}

function buildSimplified(node: BoardNode, _root: Container, body: Container | null, ctx: BuildContext): void {
  if (!body) return;
  body.addChild(card(node));
  body.addChild(drawCharBlocks(str(node.props.title) || "Agent run", { x: 12, y: 12, wrapWidth: Math.max(8, nodeW(node) - 24), maxHeight: nodeH(node) - 24, fontSize: 15, bold: true, color: 0x172b4d, mode: ctx.level === 2 ? "row" : "char" }));
}

export const agentRunView: NodeKindView = { hasBody: true, buildFull, buildSimplified, rebuildOnResize: true };
