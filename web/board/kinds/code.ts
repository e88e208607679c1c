import { finiteOr } from "../geometry";
import type { CodeProps } from "../types";
import { atLeast, type KindModule, noAssets, PLAIN_TEXT_EDIT } from "./kind";

export const CODE_SIZE = { width: 384, height: 192 };

export const codeKind: KindModule<"code"> = {
  type: "code",
  idPrefix: "code",
  rotatable: true,
  answerNote: null,
  hasText: false,
  textEdit: () => PLAIN_TEXT_EDIT,
  kanban: null,
  toolbarSections: { text: null, appearance: { fill: false, border: false, opacity: false, media: false }, content: false, arrange: true, common: true },
  zBand: "node",
  assetIds: noAssets,
  absent: { text: "", showLineNumbers: true, wrap: false, theme: "dark" },
  sizeLimits: (_node, w, h) => atLeast(160, 96, w, h),
};

export function newCodeProps(
  text: string,
  opts: { language?: string; fontSize?: number; theme?: "dark" | "light" } = {},
): CodeProps {
  return {
    text,
    language: opts.language || "text",
    fontSize: finiteOr(opts.fontSize, 13),
    showLineNumbers: true,
    wrap: false,
    theme: opts.theme === "light" ? "light" : "dark",
  };
}
